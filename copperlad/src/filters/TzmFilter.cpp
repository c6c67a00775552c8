#include "filters/TzmFilter.hpp"

#include "filters/Saturation.hpp"
#include "filters/TzmStep.hpp"

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace tzm {

const Constants kBritishNew = {0.155f, 1.f,        4.f,   1.0819659f, 1.708f,     5.f,
                               23.44f, 1.0416667f, 0.48f, 0.25f,      13.723654f, 4.688f};
const Constants kBritish = {0.155f, 1.f,  4.f,   1.0819659f, 1.708f,     3.105f,
                            23.44f, 2.5f, 0.25f, 0.25f,      13.723654f, 7.549114f};
const Constants kGermanNew = {0.296f, 3.7f, 6.7f, 0.60954726f, 3.031f,    8.5f,
                              17.88f, 2.f,  1.f,  0.14925374f, 5.899043f, 2.1035292f};
const Constants kGerman = kGermanNew;

namespace {

using namespace steps;

State<0> stateOf(const TzmFilter& f) {
    return {f.dcCoef,   f.s1,           f.s2,  f.couplingState, f.dcLevel,   f.highpass,
            f.bandpass, f.diodeVoltage, f.sum, f.ratioHigh,     f.ratioBand, f.diodeCurrent};
}

void setState(TzmFilter& f, const State<0>& s) {
    f.dcCoef = s.dcCoef;
    f.s1 = s.s1;
    f.s2 = s.s2;
    f.couplingState = s.couplingState;
    f.dcLevel = s.dcLevel;
    f.highpass = s.highpass;
    f.bandpass = s.bandpass;
    f.diodeVoltage = s.diodeVoltage;
    f.sum = s.sum;
    f.ratioHigh = s.ratioHigh;
    f.ratioBand = s.ratioBand;
    f.diodeCurrent = s.diodeCurrent;
}

}  // namespace

float tanhRatio(float t) {
    bool inside;
    return steps::tanhRatio(t, inside);
}

float tanhApprox(float t) {
    bool inside;
    const float ratio = steps::tanhRatio(t, inside);
    return tanhFromRatio(t, ratio, inside);
}

Outputs3 TzmFilter::process(float x, float g, const H1Coeffs& h, float k) {
    const Voicing<0> c = voicingOf<float>(*constants);
    const Params<0> p = paramsOf(c, g, k, h.b0, h.b1, h.a1);
    State<0> st = stateOf(*this);
    Outputs3 out;
    step(c, st, p, x, out.lowpass, out.bandpass, out.highpass);
    setState(*this, st);
    return out;
}

void TzmFilter::processSample(const float (&x)[4], float g, const H1Coeffs& h, float k, Outputs3 (&out)[4]) {
    // The voicing, the controls and the state are copied in once: the outputs' stores could
    // otherwise reach them, and each step would load them again.
    const Voicing<0> c = voicingOf<float>(*constants);
    const Params<0> p = paramsOf(c, g, k, h.b0, h.b1, h.a1);
    State<0> st = stateOf(*this);
    for (int t = 0; t < 4; ++t) step(c, st, p, x[t], out[t].lowpass, out[t].bandpass, out[t].highpass);
    setState(*this, st);
}

void TzmFilter::reset() {
    s1 = s2 = couplingState = dcLevel = highpass = bandpass = diodeVoltage = sum = 0.f;
    ratioHigh = ratioBand = 1.f;
    diodeCurrent = 0.f;
}

void TzmFilter::setConstants(const Constants* c) {
    if (c == constants) return;
    constants = c;
    ratioHigh = tanhRatio(c->scale * highpass);
    ratioBand = tanhRatio(c->scale * bandpass);
}

bool TzmFilter::finite() const {
    for (float v : {s1, s2, couplingState, dcLevel, highpass, bandpass, diodeVoltage, sum})
        if (!std::isfinite(v)) return false;
    return true;
}

__m128 Channel::lowpassLevels(const LaneResults& r) {
    const auto mag = [](__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.f), v); };
    const __m128 sum = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(mag(r.lowpass[0]), mag(r.lowpass[1])), mag(r.lowpass[2])), mag(r.lowpass[3]));
    return _mm_mul_ps(_mm_set1_ps(0.25f), sum);
}

void Channel::track(float level) {
    envelope += envelopeCoef_ * (level - envelope);
}

void Channel::clearStarted(int mask) {
    // An output that starts is down-sampled from silence; the others keep their history.
    const int started = mask & ~lastMask_;
    lastMask_ = mask;
    if (!started) return;
    const auto lane = [started](int o) { return (started & (1 << o)) ? -1 : 0; };
    const __m128 lanes =
        _mm_castsi128_ps(_mm_setr_epi32(lane(LOWPASS), lane(BANDPASS), lane(HIGHPASS), lane(MIX)));
    clearHistory(lanes);
    down_.dcLevel = _mm_andnot_ps(lanes, down_.dcLevel);
}

/** The mix output at the 4x rate of each lane, (1 - mix) lowpass + mix hpGain highpass. The
 * smoothed mix knob settles on a denormal when it is turned to 0, and every product with a
 * denormal is slow: there the sum is the lowpass itself wherever the highpass term is below half
 * its last bit, and so it is taken as such. Lanes past the N channels count as such too: their
 * values are never read. */
template <int N>
__m128 Channel::mixOf(__m128 lowpass, __m128 highpass, float mix, float hpGain) {
    const auto blend = [&] {
        return _mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.f - mix), lowpass),
                          _mm_mul_ps(_mm_set1_ps(mix * hpGain), highpass));
    };
    // mix < 2^-126 makes 1 - mix exactly 1, and with |hpGain| <= 1 and |highpass| <= 16 the term
    // is below 2^-122, under half the last bit of any lowpass of at least 2^-97.
    if (!(mix < std::numeric_limits<float>::min() && hpGain <= 1.f)) return blend();
    const __m128 sign = _mm_set1_ps(-0.f);
    const __m128 idle = _mm_castsi128_ps(_mm_setr_epi32(0, N > 1 ? 0 : -1, N > 2 ? 0 : -1, N > 3 ? 0 : -1));
    const __m128 plain =
        _mm_or_ps(idle, _mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, highpass), _mm_set1_ps(16.f)),
                                   _mm_cmpge_ps(_mm_andnot_ps(sign, lowpass), _mm_set1_ps(0x1p-97f))));
    if (steps::all(plain)) return lowpass;
    return zazivi::simd::select(plain, lowpass, blend());
}

namespace {

/** One halfband stage of N channels. The taps are symmetric, so each weight multiplies the sum
 * of its two values, the newest pair first; each channel's sum is its own chain of additions, and
 * the channels' steps alternate so that none waits on its last. */
template <int N, int M>
[[gnu::always_inline]] inline void decimate(const copperlad::HalfbandKernel<M>& weights,
                                            const copperlad::HalfbandLaneKernel<M>& k,
                                            Decimator::Stage<M>* const (&stages)[N], const __m128* first,
                                            const __m128* second, __m128 (&out)[N]) {
    __m128 centre[N];
    const __m128* history[N];
    for (int c = 0; c < N; ++c) {
        const typename Decimator::Stage<M>::Taps taps = stages[c]->push(first[c], second[c]);
        history[c] = taps.newest;
        centre[c] = taps.centre;
    }
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    // The same sums, each weight a lane of a few vectors held in registers (a product by one lane
    // of a register is the product by that weight in every lane), the histories walked from both
    // ends by loads that step their own pointers, and each step's product and addition in one
    // multiply-accumulate, which rounds the product before it adds, as the two operations do.
    // Two channels at a time: more would not keep their pointers in registers.
    (void)k;
    float32x4_t w[M / 8];
    for (int i = 0; i < M / 8; ++i) w[i] = copperlad::weightsAt(weights.even, i);
    const float32x4_t centreWeight = vld1q_dup_f32(&weights.centre);
    const int backwards = -static_cast<int>(sizeof(__m128));
    for (int c0 = 0; c0 < N; c0 += 2) {
        constexpr int P = N < 2 ? N : 2;
        const int pairs = N - c0 < P ? N - c0 : P;
        const __m128* front[P];
        const __m128* back[P];
        float32x4_t sum[P];
        for (int c = 0; c < P; ++c) {
            front[c] = history[c0 + (c < pairs ? c : 0)];
            back[c] = front[c] + (M - 1);
        }
        const auto pairSum = [&](int c) {
            const float32x4_t newer = copperlad::loadForward(front[c]);
            return vaddq_f32(newer, copperlad::loadStepping(back[c], backwards));
        };
        for (int c = 0; c < P; ++c) sum[c] = vmulq_lane_f32(pairSum(c), copperlad::weightHalf<0>(w), 0);
        [&]<int... J>(std::integer_sequence<int, J...>) {
            const auto tap = [&]<int L>(std::integral_constant<int, L>) {
                for (int c = 0; c < P; ++c)
                    sum[c] = vmlaq_lane_f32(sum[c], pairSum(c), copperlad::weightHalf<L>(w), L % 2);
            };
            (tap(std::integral_constant<int, J + 1>{}), ...);
        }
        (std::make_integer_sequence<int, M / 2 - 1>{});
        for (int c = 0; c < pairs; ++c) out[c0 + c] = vmlaq_f32(sum[c], centreWeight, centre[c0 + c]);
    }
#else
    (void)weights;
    __m128 s[N];
    for (int c = 0; c < N; ++c) s[c] = _mm_mul_ps(k.even[0], _mm_add_ps(history[c][0], history[c][M - 1]));
#pragma GCC unroll 12
    for (int j = 1; j < M / 2; ++j) {
        const __m128 tap = k.even[j];
        for (int c = 0; c < N; ++c)
            s[c] = _mm_add_ps(s[c], _mm_mul_ps(tap, _mm_add_ps(history[c][j], history[c][M - 1 - j])));
    }
    for (int c = 0; c < N; ++c) out[c] = _mm_add_ps(s[c], _mm_mul_ps(k.centre, centre[c]));
#endif
}

}  // namespace

template <int N>
void Channel::finishGroup(const Finishing* group, const LaneResults& r, float mix, float gain, float hpGain) {
    // Each step's four outputs, one channel per lane, turned into one vector per channel with the
    // outputs in its lanes.
    __m128 x[4][4];
    for (int t = 0; t < 4; ++t) {
        x[t][0] = r.lowpass[t];
        x[t][1] = r.bandpass[t];
        x[t][2] = r.highpass[t];
        x[t][3] = mixOf<N>(r.lowpass[t], r.highpass[t], mix, hpGain);
        _MM_TRANSPOSE4_PS(x[t][0], x[t][1], x[t][2], x[t][3]);
    }
    Decimator::Stage<8>* inner[N];
    Decimator::Stage<24>* outer[N];
    for (int c = 0; c < N; ++c) {
        Channel& ch = *group[c].channel;
        // With the same outputs patched as the last time nothing starts.
        if (group[c].mask != ch.lastMask_) ch.clearStarted(group[c].mask);
        inner[c] = &ch.down_.inner;
        outer[c] = &ch.down_.outer;
    }
    __m128 c0[N], c1[N], v[N];
    decimate<N>(copperlad::kInnerKernel, copperlad::kInnerLaneKernel, inner, x[0], x[1], c0);
    decimate<N>(copperlad::kInnerKernel, copperlad::kInnerLaneKernel, inner, x[2], x[3], c1);
    decimate<N>(copperlad::kOuterKernel, copperlad::kOuterLaneKernel, outer, c0, c1, v);
    const float highpassGain = gain * hpGain;
    const __m128 gains = _mm_setr_ps(gain, gain, highpassGain, gain);
    for (int c = 0; c < N; ++c) {
        Channel& ch = *group[c].channel;
        const __m128 w = _mm_sub_ps(v[c], ch.down_.dcLevel);
        ch.down_.dcLevel = _mm_add_ps(ch.down_.dcLevel, _mm_mul_ps(_mm_set1_ps(ch.dcCoef_), w));
        const __m128 scaled = _mm_mul_ps(w, gains);
        Results& out = *group[c].out;
        const int mask = group[c].mask;
        // Within +-8 the limiter passes a value as it is (a NaN is not within). The lanes' product
        // is the scalar one except where that is denormal, which four-lane arithmetic flushes to
        // 0 on some targets: a channel with such a value, or with a 0 where w is not 0, goes the
        // scalar way.
        const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.f), scaled);
        const __m128 normal =
            _mm_or_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::min())),
                      _mm_cmpeq_ps(w, _mm_setzero_ps()));
        const __m128 within = _mm_and_ps(normal, _mm_cmple_ps(magnitude, _mm_set1_ps(8.f)));
        if (steps::all(within)) {
            const __m128i bits = _mm_setr_epi32(1 << LOWPASS, 1 << BANDPASS, 1 << HIGHPASS, 1 << MIX);
            const __m128i patched = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(mask), bits), bits);
            _mm_storeu_ps(out.data(), _mm_and_ps(_mm_castsi128_ps(patched), scaled));
            continue;
        }
        alignas(16) float ws[NUM_OUTPUTS];
        _mm_store_ps(ws, w);
        for (int o = 0; o < NUM_OUTPUTS; ++o)
            out[o] =
                mask & (1 << o) ? copperlad::softLimit(ws[o] * (o == HIGHPASS ? highpassGain : gain)) : 0.f;
    }
}

void Channel::finish(std::span<const Finishing> group, const LaneResults& r, float mix, float gain,
                     float hpGain) {
    switch (group.size()) {
        case 1:
            return finishGroup<1>(group.data(), r, mix, gain, hpGain);
        case 2:
            return finishGroup<2>(group.data(), r, mix, gain, hpGain);
        case 3:
            return finishGroup<3>(group.data(), r, mix, gain, hpGain);
        case 4:
            return finishGroup<4>(group.data(), r, mix, gain, hpGain);
        default:
            break;
    }
}

void Channel::clearHistory(__m128 lanes) {
    down_.inner.clear(lanes);
    down_.outer.clear(lanes);
}

void Channel::reset() {
    filter.reset();
    clearHistory(_mm_castsi128_ps(_mm_set1_epi32(-1)));
    down_.dcLevel = _mm_setzero_ps();
    envelope = 0.f;
}

void Channel::setSampleRate(float fs) {
    filter.dcCoef = 34.55752f / fs;
    dcCoef_ = 1.f - std::exp(-50.265484f / fs);
    envelopeCoef_ = 1.f - std::exp(-200.f / fs);
    clearHistory(_mm_castsi128_ps(_mm_set1_epi32(-1)));
}

}  // namespace tzm
