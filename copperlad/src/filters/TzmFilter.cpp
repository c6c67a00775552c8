#include "filters/TzmFilter.hpp"

#include "filters/Saturation.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>

namespace tzm {

const Constants kBritishNew = {0.155f, 1.f,        4.f,   1.0819659f, 1.708f,     5.f,
                               23.44f, 1.0416667f, 0.48f, 0.25f,      13.723654f, 4.688f};
const Constants kBritish = {0.155f, 1.f,  4.f,   1.0819659f, 1.708f,     3.105f,
                            23.44f, 2.5f, 0.25f, 0.25f,      13.723654f, 7.549114f};
const Constants kGermanNew = {0.296f, 3.7f, 6.7f, 0.60954726f, 3.031f,    8.5f,
                              17.88f, 2.f,  1.f,  0.14925374f, 5.899043f, 2.1035292f};
const Constants kGerman = kGermanNew;

namespace {

float tanhPoly(float w) {
    return 1.f +
           w * (-0.29040682f +
                w * (0.083306044f +
                     w * (-0.017556319f + w * (0.0023326103f + w * (-0.00016927836f + w * 5.0602503e-6f)))));
}

struct Amplifier {
    float value, slope;
};

/** The summing amplifier and its slope; beyond +-3 of the tanh argument it sits on a rail. Called
 * three or four times a step: inline, it keeps its values in registers. */
[[gnu::always_inline]] inline Amplifier amplifier(const Constants& c, float z) {
    const float arg = z > 0.f ? c.slopePositive * z : c.slopeNegative * z;
    const float rail = z > 0.f ? c.railNegative : c.railPositive;
    if (std::fabs(arg) > 3.f) return {-rail * (arg > 0.f ? 1.f : -1.f), 0.f};
    const float th = arg * tanhPoly(arg * arg);
    return {-rail * th, c.amplifierGain * (th * th - 1.f)};
}

float exp2Poly(float f) {
    return 1.f + f * (0.6931472f +
                      f * (0.2402265f +
                           f * (0.05550411f + f * (0.009618129f + f * (0.0013333558f + f * 0.0001540353f)))));
}

/** 2^x by the polynomial of its fraction, for any x; the steps take exp2Both, and this only where
 * that does not hold, so it stays out of their code. */
[[gnu::noinline]] float exp2Approx(float x) {
    const float n = std::floor(x);
    const float p = exp2Poly(x - n);
    // p * 2^n: exact either way, but the library call costs more than the rest of the function, so
    // the power is built from its bits wherever it is a normal float.
    if (n >= -126.f && n <= 127.f) return p * std::bit_cast<float>(static_cast<uint32_t>(int(n) + 127) << 23);
    return std::ldexp(p, static_cast<int>(n));
}

/** exp2Approx(x) and exp2Approx(-x) for |x| < 64, side by side in lanes: the same operations on
 * each, all on normal floats there. x + 1.5 2^23 leaves x rounded to an integer r in the last bits
 * of the sum, and taking it off again gives r as a float; x - r is exact and within +-0.5, and where
 * it is below zero floor(x) is r - 1 and x - floor(x) rounds the same value as (x - r) + 1. The
 * same fraction and power as through floor, in fewer dependent steps than its conversions. */
[[gnu::always_inline]] inline void exp2Both(float x, float& up, float& down) {
    const __m128 shift = _mm_set1_ps(0x1.8p23f), one = _mm_set1_ps(1.f);
    const __m128 v = _mm_xor_ps(_mm_set1_ps(x), _mm_setr_ps(0.f, -0.f, 0.f, 0.f));
    const __m128 shifted = _mm_add_ps(v, shift);
    const __m128 fromNearest = _mm_sub_ps(v, _mm_sub_ps(shifted, shift));
    const __m128 below = _mm_cmplt_ps(fromNearest, _mm_setzero_ps());
    // Adding 0 where x - r is not below zero changes no bits of the polynomial's result.
    const __m128 f = _mm_add_ps(fromNearest, _mm_and_ps(below, one));
    const __m128i n = _mm_add_epi32(_mm_sub_epi32(_mm_castps_si128(shifted), _mm_castps_si128(shift)),
                                    _mm_castps_si128(below));  // below is -1 where true
    const __m128 r = exp2Lanes(f, n);
    up = _mm_cvtss_f32(r);
    down = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1)));
}

struct Diode {
    float current, conductance;
};

[[gnu::always_inline]] inline Diode diodePair(float u) {
    if (u > 1.3587811f) return {7.271068e8f, 1.6053509e10f};
    float a = u < -1.3587811f ? -30.f : 22.078611f * u;
    if (std::fabs(a) < 0.5f) {
        const float a2 = a * a;
        const float sinh = a * (1.f + a2 * (1.f / 6.f + a2 / 120.f));
        const float cosh = 1.f + a2 * (0.5f + a2 / 24.f);
        return {1.3608e-4f * sinh, 1.f + 0.0030044573f * cosh};
    }
    const float x = a * 1.4426950f;
    float ep, em;
    if (std::fabs(x) < 64.f) {
        exp2Both(x, ep, em);
    } else {
        ep = exp2Approx(x);
        em = exp2Approx(-a * 1.4426950f);
    }
    return {6.804e-5f * (ep - em), 1.f + 0.0015022287f * (ep + em)};
}

float Q(float x) {
    return x * (x * x + 27.f) / (9.f * x * x + 27.f);
}

/** Soft saturation of an integrator update near the rails (knee 0.3 V). */
float railSaturate(float w, float railPositive, float railNegative) {
    const float top = railPositive - 0.3f;
    const float bottom = 0.3f - railNegative;
    if (w > top) {
        const float e = w - top;
        return e > 0.90000004f ? railPositive : top + 0.3f * Q(e / 0.3f);
    }
    if (w < bottom) {
        const float e = bottom - w;
        return e > 0.90000004f ? -railNegative : bottom - 0.3f * Q(e / 0.3f);
    }
    return w;
}

}  // namespace

float tanhApprox(float t) {
    if (t > 3.f) return 1.f;
    if (t < -3.f) return -1.f;
    return t * tanhPoly(t * t);
}

float tanhRatio(float t) {
    return std::fabs(t) <= 3.f ? tanhPoly(t * t) : 1.f / std::fabs(t);
}

namespace {

/** tanhApprox(t) from t and its tanhRatio: inside +-3 that ratio is the very polynomial the
 * approximation multiplies by t, so it is not evaluated twice. */
float tanhFromRatio(float t, float ratio) {
    return t > 3.f ? 1.f : (t < -3.f ? -1.f : t * ratio);
}

}  // namespace

/** A filter's state, held in registers over a sample's steps. */
struct StepState {
    float dcCoef, s1, s2, couplingState, dcLevel, highpass, bandpass, diodeVoltage, sum, ratioHigh, ratioBand,
        diodeCurrent;
};

namespace {

/** The controls of a host sample's steps and the products of them each step would otherwise make
 * again: lowpassWeight g and k + lowpassWeight g. */
struct StepControls {
    float g, k;
    H1Coeffs h;
    float P1g, kPlusP1g;
};

StepControls controlsOf(const Constants& c, float g, const H1Coeffs& h, float k) {
    const float P1g = c.lowpassWeight * g;
    return {g, k, h, P1g, k + P1g};
}

[[gnu::always_inline]] inline Outputs3 step(StepState& st, const Constants& c, const StepControls& p,
                                            float x) {
    const float S = c.scale, P1 = c.lowpassWeight, P9 = c.nodeScale;
    const float g = p.g, k = p.k;
    const H1Coeffs& h = p.h;

    const float hp = x - st.dcLevel;
    st.dcLevel += st.dcCoef * hp;

    const float G = std::fabs(st.diodeVoltage) > 0.2f ? 1.f + st.diodeCurrent / st.diodeVoltage : 1.f;
    const float z0 = st.sum;
    const Amplifier a0 = amplifier(c, z0);

    // Predictor from the ratios and diode conductance of the last step.
    const float rB = st.ratioBand, rH = st.ratioHigh;
    const float s1 = st.s1, s2 = st.s2, couplingState = st.couplingState;
    const float B = hp + k * rB * s1 + P1 * (s2 + rB * g * s1) + G * (couplingState + h.b0 * s1);
    const float Jp = P9 * a0.slope * (1.f + g * rH * (k * rB + p.P1g * rB + h.b0 * G));
    const float dp = Jp > 0.95f ? 0.05f : 1.f - Jp;
    float y = (a0.value + a0.slope * (P9 * B - z0)) / dp;

    // The nodes for the guess y, with the tanh ratios of the highpass (rY) and bandpass (rM).
    float m = 0.f, u = 0.f, l = 0.f, z = 0.f, rY = 1.f, rM = 1.f;
    Diode d{};
    auto evaluate = [&]() {
        rY = tanhRatio(S * y);
        m = s1 + g * y * rY;
        u = couplingState + h.b0 * m;
        rM = tanhRatio(S * m);
        l = s2 + g * m * rM;
        d = diodePair(u);
        z = P9 * (y + hp + u + k * m * rM + P1 * l + d.current);
    };
    for (int iteration = 0; iteration < 2; ++iteration) {
        evaluate();
        const Amplifier a = amplifier(c, z);
        const float e = y - a.value;
        const float ty = tanhFromRatio(S * y, rY), tm = tanhFromRatio(S * m, rM);
        const float J = P9 * a.slope *
                        (1.f + g * (1.f - ty * ty) * ((1.f - tm * tm) * p.kPlusP1g + h.b0 * d.conductance));
        const float dn = J > 0.75f ? 0.25f : 1.f - J;
        const float step = e / dn;
        y -= std::clamp(step, -2.f, 2.f);
        if (iteration == 0 && step > -0.5f && step < 0.5f) break;
    }
    y = std::clamp(y, -c.railNegative, c.railPositive);
    evaluate();

    st.s1 = railSaturate(2.f * m - s1, c.railPositive, c.railNegative);
    st.s2 = railSaturate(2.f * l - s2, c.railPositive, c.railNegative);
    st.couplingState = h.b1 * m - h.a1 * u;
    st.highpass = y;
    st.bandpass = m;
    st.diodeVoltage = u;
    st.sum = z;
    st.ratioHigh = rY;
    st.ratioBand = rM;
    st.diodeCurrent = d.current;
    return {l, m, y};
}

}  // namespace

StepState TzmFilter::state() const {
    return {dcCoef,   s1,           s2,  couplingState, dcLevel,   highpass,
            bandpass, diodeVoltage, sum, ratioHigh,     ratioBand, diodeCurrent};
}

void TzmFilter::setState(const StepState& s) {
    dcCoef = s.dcCoef;
    s1 = s.s1;
    s2 = s.s2;
    couplingState = s.couplingState;
    dcLevel = s.dcLevel;
    highpass = s.highpass;
    bandpass = s.bandpass;
    diodeVoltage = s.diodeVoltage;
    sum = s.sum;
    ratioHigh = s.ratioHigh;
    ratioBand = s.ratioBand;
    diodeCurrent = s.diodeCurrent;
}

Outputs3 TzmFilter::process(float x, float g, const H1Coeffs& h, float k) {
    const Constants c = *constants;
    StepState st = state();
    const Outputs3 out = step(st, c, controlsOf(c, g, h, k), x);
    setState(st);
    return out;
}

void TzmFilter::processSample(const float (&x)[4], float g, const H1Coeffs& h, float k, Outputs3 (&out)[4]) {
    // The voicing, the controls and the state are copied in once: the outputs' stores could
    // otherwise reach them, and each step would load them again.
    const Constants c = *constants;
    const StepControls p = controlsOf(c, g, h, k);
    StepState st = state();
    for (int t = 0; t < 4; ++t) out[t] = step(st, c, p, x[t]);
    setState(st);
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
    if (_mm_movemask_ps(plain) == 0xF) return lowpass;
    return zazivi::simd::select(plain, lowpass, blend());
}

namespace {

/** One halfband stage of N channels. The taps are symmetric, so each weight multiplies the sum
 * of its two values, the newest pair first; each channel's sum is its own chain of additions, and
 * the channels' steps alternate so that none waits on its last. */
template <int N, int M>
[[gnu::always_inline]] inline void decimate(const copperlad::HalfbandLaneKernel<M>& k,
                                            Decimator::Stage<M>* const (&stages)[N], const __m128* first,
                                            const __m128* second, __m128 (&out)[N]) {
    __m128 s[N], centre[N];
    const __m128* history[N];
    for (int c = 0; c < N; ++c) {
        const typename Decimator::Stage<M>::Taps taps = stages[c]->push(first[c], second[c]);
        history[c] = taps.newest;
        centre[c] = taps.centre;
    }
    for (int c = 0; c < N; ++c) s[c] = _mm_mul_ps(k.even[0], _mm_add_ps(history[c][0], history[c][M - 1]));
#pragma GCC unroll 12
    for (int j = 1; j < M / 2; ++j) {
        const __m128 tap = k.even[j];
        for (int c = 0; c < N; ++c)
            s[c] = _mm_add_ps(s[c], _mm_mul_ps(tap, _mm_add_ps(history[c][j], history[c][M - 1 - j])));
    }
    for (int c = 0; c < N; ++c) out[c] = _mm_add_ps(s[c], _mm_mul_ps(k.centre, centre[c]));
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
    decimate<N>(copperlad::kInnerLaneKernel, inner, x[0], x[1], c0);
    decimate<N>(copperlad::kInnerLaneKernel, inner, x[2], x[3], c1);
    decimate<N>(copperlad::kOuterLaneKernel, outer, c0, c1, v);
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
        if (_mm_movemask_ps(within) == 0xF) {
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
