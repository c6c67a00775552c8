#include "filters/DurrakLanes.hpp"

#include "filters/LaneOps.hpp"

namespace durrak {

namespace {

using namespace lanes;

// Several groups of four filters are stepped together: a step is one long chain of dependent
// divisions, and the other groups' steps fill the time the processor would spend waiting on it.
// W<N> holds N groups' lanes; every operation applies the same IEEE operation to each lane, so the
// expressions below read as the one-filter code and give its bits.
#define DURRAK_INLINE [[gnu::always_inline]] inline

template <int N>
struct W {
    V v[N];
};

template <int N, class Op>
DURRAK_INLINE W<N> each(W<N> a, W<N> b, Op op) {
    W<N> r;
    for (int g = 0; g < N; ++g) r.v[g] = op(a.v[g], b.v[g]);
    return r;
}
template <int N>
DURRAK_INLINE W<N> splat(float x) {
    W<N> r;
    for (V& v : r.v) v = set(x);
    return r;
}
template <int N>
DURRAK_INLINE W<N> operator+(W<N> a, W<N> b) {
    return each(a, b, [](V x, V y) { return add(x, y); });
}
template <int N>
DURRAK_INLINE W<N> operator-(W<N> a, W<N> b) {
    return each(a, b, [](V x, V y) { return sub(x, y); });
}
template <int N>
DURRAK_INLINE W<N> operator*(W<N> a, W<N> b) {
    return each(a, b, [](V x, V y) { return mul(x, y); });
}
template <int N>
DURRAK_INLINE W<N> operator/(W<N> a, W<N> b) {
    return each(a, b, [](V x, V y) { return divExact(x, y); });
}
template <int N>
DURRAK_INLINE W<N> operator+(float a, W<N> b) {
    return splat<N>(a) + b;
}
template <int N>
DURRAK_INLINE W<N> operator+(W<N> a, float b) {
    return a + splat<N>(b);
}
template <int N>
DURRAK_INLINE W<N> operator-(float a, W<N> b) {
    return splat<N>(a) - b;
}
template <int N>
DURRAK_INLINE W<N> operator-(W<N> a, float b) {
    return a - splat<N>(b);
}
template <int N>
DURRAK_INLINE W<N> operator*(float a, W<N> b) {
    return splat<N>(a) * b;
}
template <int N>
DURRAK_INLINE W<N> operator*(W<N> a, float b) {
    return a * splat<N>(b);
}
template <int N>
DURRAK_INLINE W<N> operator/(float a, W<N> b) {
    return splat<N>(a) / b;
}
template <int N>
DURRAK_INLINE W<N> operator-(W<N> a) {
    W<N> r;
    for (int g = 0; g < N; ++g) r.v[g] = neg(a.v[g]);
    return r;
}
template <int N>
DURRAK_INLINE W<N> operator&(W<N> a, W<N> b) {
    return each(a, b, [](V x, V y) { return _mm_and_ps(x, y); });
}
template <int N>
DURRAK_INLINE W<N> operator>(W<N> a, float b) {
    return each(a, splat<N>(b), [](V x, V y) { return gt(x, y); });
}
template <int N>
DURRAK_INLINE W<N> operator>=(W<N> a, float b) {
    return each(a, splat<N>(b), [](V x, V y) { return ge(x, y); });
}
template <int N>
DURRAK_INLINE W<N> operator<(W<N> a, float b) {
    return each(a, splat<N>(b), [](V x, V y) { return lt(x, y); });
}
template <int N>
DURRAK_INLINE W<N> operator<=(W<N> a, float b) {
    return each(a, splat<N>(b), [](V x, V y) { return le(x, y); });
}
template <int N>
DURRAK_INLINE W<N> fabsOf(W<N> a) {
    W<N> r;
    for (int g = 0; g < N; ++g) r.v[g] = absOf(a.v[g]);
    return r;
}
/** a where mask, else b. */
template <int N>
DURRAK_INLINE W<N> pick(W<N> mask, W<N> a, W<N> b) {
    W<N> r;
    for (int g = 0; g < N; ++g) r.v[g] = select(mask.v[g], a.v[g], b.v[g]);
    return r;
}
template <int N>
DURRAK_INLINE bool allOf(W<N> mask) {
    V m = mask.v[0];
    for (int g = 1; g < N; ++g) m = _mm_and_ps(m, mask.v[g]);
    return all(m);
}

constexpr float kInvNegativeRail = 1.0752689f;  // 1 / 0.93

/** (t t + 27) / (9 t t + 27), the secant gain of T. */
template <int N>
DURRAK_INLINE W<N> rationalGain(W<N> t) {
    return (t * t + 27.f) / (9.f * t * t + 27.f);
}

template <int N>
DURRAK_INLINE W<N> T(W<N> x) {
    return x * (x * x + 27.f) / (9.f * x * x + 27.f);
}

template <int N>
DURRAK_INLINE W<N> secantGain(W<N> x) {
    // Each branch is computed only where a lane takes it.
    const W<N> inner = rationalGain(pick(x >= 0.f, x, kInvNegativeRail * x));
    const W<N> isInner = (x <= 3.f) & (x >= -2.79f);
    if (allOf(isInner)) return inner;
    const W<N> outerTop = 1.f + 0.05f * (x - 3.f);
    const W<N> outerBottom = -0.93f + 0.05f * (x + 2.79f);
    const W<N> outer = pick(x > 3.f, outerTop, outerBottom) / x;
    return pick(isInner, inner, outer);
}

template <int N>
DURRAK_INLINE W<N> saturate(W<N> x) {
    const W<N> positive = x >= 0.f;
    const W<N> t = T(pick(positive, x, kInvNegativeRail * x));
    const W<N> inner = pick(positive, t, 0.93f * t);
    const W<N> top = 1.f + 0.05f * (x - 3.f);
    const W<N> bottom = -0.93f + 0.05f * (x + 2.79f);
    return pick(x > 3.f, top, pick(x >= -2.79f, inner, bottom));
}

template <int N>
DURRAK_INLINE W<N> limitState(W<N> s) {
    const W<N> a = fabsOf(s);
    const W<N> within = a <= 3.4f;
    if (allOf(within)) return s;
    const W<N> e = (a - 3.4f) * 1.666667f;
    const W<N> y = 3.4f + 0.5999999f * e / (e + 1.f);
    return pick(within, s, pick(s < 0.f, -y, y));
}

template <int N>
DURRAK_INLINE W<N> guarded(W<N> p) {
    return pick(p < -0.95f, splat<N>(0.05f), 1.f + p);
}

template <int N>
struct State {
    W<N> limit, band, low, gainBand, gainLow, bias, leak;
};

constexpr float DurrakFilter::*kFields[] = {
    &DurrakFilter::limit,   &DurrakFilter::band, &DurrakFilter::low, &DurrakFilter::gainBand,
    &DurrakFilter::gainLow, &DurrakFilter::bias, &DurrakFilter::leak};
static_assert(sizeof(State<1>) == sizeof(kFields) / sizeof(kFields[0]) * sizeof(V));
// The fields a step writes come first; the rest are controls it only reads, not stored back.
constexpr int kSteppedFields = 3;

template <int N>
State<N> load(const std::array<LaneGroup*, N>& groups) {
    State<N> s;
    W<N>* w = &s.limit;
    for (auto field : kFields) {
        for (int g = 0; g < N; ++g) {
            const auto& f = groups[g]->filters;
            w->v[g] = _mm_setr_ps(f[0]->*field, f[1]->*field, f[2]->*field, f[3]->*field);
        }
        ++w;
    }
    return s;
}

template <int N>
void store(const std::array<LaneGroup*, N>& groups, const State<N>& s) {
    const W<N>* w = &s.limit;
    alignas(16) float x[4];
    for (int k = 0; k < kSteppedFields; ++k) {
        const auto field = kFields[k];
        for (int g = 0; g < N; ++g) {
            _mm_store_ps(x, w->v[g]);
            for (int i = 0; i < 4; ++i) groups[g]->filters[i]->*field = x[i];
        }
        ++w;
    }
}

template <int N>
DURRAK_INLINE void updateStates(State<N>& s, W<N> b, W<N> l, W<N> u) {
    W<N> nb = 2.f * b - s.band;
    W<N> nl = 2.f * l - s.low;
    const W<N> au = fabsOf(u);
    const W<N> f = pick(au <= 8.f, 1.f - s.leak * 0.125f * au, 1.f - s.leak);
    const W<N> leaking = s.leak > 0.f;
    nb = pick(leaking, nb * f, nb);
    nl = pick(leaking, nl * f, nl);
    s.band = limitState(nb);
    s.low = limitState(nl);
}

template <int N>
struct Step {
    W<N> low, band, high;
};

template <int N>
DURRAK_INLINE Step<N> stepNew(State<N>& s, W<N> xi, W<N> g, W<N> res) {
    const W<N> z1 = s.band, z2 = s.low;
    const W<N> g1 = g * s.gainBand, g2 = g * s.gainLow;
    const W<N> u = 1.2f * xi + s.bias;
    const W<N> a0 = z2 + u;
    const W<N> sz1 = secantGain(z1);

    const W<N> r1 = res + 8.f * s.limit;
    const W<N> h = a0 + r1 * z1;
    const W<N> a = g1 * secantGain(h);
    const W<N> k = r1 + g2 * sz1;
    const W<N> y1 = (z1 - a * a0) / guarded(k * a);

    const W<N> ay = fabsOf(y1);
    s.limit = pick(ay > 0.5f, 1.f - 0.5f / ay, splat<N>(0.f));
    const W<N> r2 = res + 8.f * s.limit;

    const W<N> kc = r2 + g2 * sz1;
    const W<N> h2 = a0 + kc * y1;
    const W<N> s2 = secantGain(h2);
    const W<N> a2 = g1 * s2;
    const W<N> sy = secantGain(y1);
    const W<N> k2 = r2 + g2 * sy;
    const W<N> b = (z1 - a2 * a0) / guarded(k2 * a2);
    const W<N> l = z2 + g2 * sy * b;
    const W<N> q = l + u + r2 * b;

    updateStates(s, b, l, u);
    return {l, b, -s2 * q};
}

template <int N>
DURRAK_INLINE Step<N> stepClassic(State<N>& s, W<N> xi, W<N> g, W<N> res) {
    const W<N> z1 = s.band, z2 = s.low;
    const W<N> g1 = g * s.gainBand, g2 = g * s.gainLow;
    const W<N> u = 1.2f * xi + s.bias;
    const W<N> a0 = z2 + u;

    const W<N> h = a0 + res * z1;
    const W<N> a = g1 * secantGain(h);
    const W<N> k = res + g2 * secantGain(z1);
    const W<N> y1 = (z1 - a * a0) / guarded(k * a);

    const W<N> h2 = a0 + k * y1;
    const W<N> a2 = g1 * secantGain(h2);
    const W<N> sy = secantGain(y1);
    const W<N> k2 = res + g2 * sy;
    const W<N> b = (z1 - a2 * a0) / guarded(k2 * a2);
    const W<N> l = z2 + g2 * sy * b;
    const W<N> q = l + u + res * b;

    updateStates(s, b, l, u);
    return {l, b, -saturate(q)};
}

template <bool New, int N>
void runGroups(const std::array<LaneGroup*, N>& groups, int n) {
    State<N> s = load<N>(groups);
    W<N> g, res;
    for (int j = 0; j < N; ++j) {
        const auto& in = groups[j]->in;
        g.v[j] = _mm_setr_ps(in[0].g, in[1].g, in[2].g, in[3].g);
        res.v[j] = _mm_setr_ps(in[0].res, in[1].res, in[2].res, in[3].res);
    }
    for (int t = 0; t < n; ++t) {
        W<N> x;
        for (int j = 0; j < N; ++j) x.v[j] = groups[j]->xs[t];
        const Step<N> r = New ? stepNew(s, x, g, res) : stepClassic(s, x, g, res);
        for (int j = 0; j < N; ++j) {
            LaneOutputs& o = groups[j]->out[t];
            _mm_store_ps(o.low.data(), r.low.v[j]);
            _mm_store_ps(o.band.data(), r.band.v[j]);
            _mm_store_ps(o.high.data(), r.high.v[j]);
        }
    }
    store<N>(groups, s);
}

}  // namespace

template <bool New>
void processLanes(std::span<LaneGroup> groups, int n) {
    size_t g = 0;
    for (; g + 2 <= groups.size(); g += 2) runGroups<New, 2>({&groups[g], &groups[g + 1]}, n);
    if (g < groups.size()) runGroups<New, 1>({&groups[g]}, n);
}

template void processLanes<true>(std::span<LaneGroup>, int);
template void processLanes<false>(std::span<LaneGroup>, int);

}  // namespace durrak

namespace durrak {

namespace {

/** Four decimator sums of output m over the held rings, the taps in the order
 * DecimRings::evaluate takes them. The m newest samples come from registers: they were pushed just
 * now, and reading them back from the rings would wait for the stores. */
template <int N>
V evaluateHeld(const HeldRings::Rings<N>& rings, int output, const std::array<float, N>& taps,
               const V* newest, int m) {
    const V* ring = rings.newest(output);
    V sum = _mm_setzero_ps();
    int k = 0;
    for (; k < m; ++k) sum = add(sum, mul(set(taps[k]), newest[k]));
    for (; k < N; ++k) sum = add(sum, mul(set(taps[k]), ring[k]));
    return sum;
}

/** The decimated outputs of four sides, lane i side i; those a mix does not read are 0. */
struct Decimated {
    V low, band, high;
};

/** The filter's results of steps [from, to) into the held rings. */
template <int N>
void pushSteps(HeldRings::Rings<N>& rings, const LaneGroup& group, int from, int to) {
    for (int t = from; t < to; ++t)
        rings.push(_mm_load_ps(group.out[t].low.data()), _mm_load_ps(group.out[t].band.data()),
                   _mm_load_ps(group.out[t].high.data()));
}

/** The steps' results through the decimators: at 2x into the 13-tap ones; at 4x into the 9-tap
 * ones, which feed the 13-tap ones every second step. */
Decimated decimate(HeldRings& held, int oversample, const LaneGroup& group, unsigned used) {
    constexpr std::array<float, 4> LaneOutputs::*kResults[3] = {&LaneOutputs::low, &LaneOutputs::band,
                                                                &LaneOutputs::high};
    const int n = oversample == 4 ? 4 : 2;
    V x[3][4];  // per output, newest first
    for (int c = 0; c < 3; ++c)
        for (int t = 0; t < n; ++t) x[c][n - 1 - t] = _mm_load_ps((group.out[t].*kResults[c]).data());
    V into13[3][2];  // per output, newest first
    if (n == 2) {
        pushSteps(held.rings13, group, 0, 2);
        for (int c = 0; c < 3; ++c) {
            into13[c][0] = x[c][0];
            into13[c][1] = x[c][1];
        }
    } else {
        V first[3], second[3];
        pushSteps(held.rings9, group, 0, 2);
        for (int c = 0; c < 3; ++c) first[c] = evaluateHeld<9>(held.rings9, c, kDecim9Taps, x[c] + 2, 2);
        pushSteps(held.rings9, group, 2, 4);
        for (int c = 0; c < 3; ++c) second[c] = evaluateHeld<9>(held.rings9, c, kDecim9Taps, x[c], 4);
        held.rings13.push(first[0], first[1], first[2]);
        held.rings13.push(second[0], second[1], second[2]);
        for (int c = 0; c < 3; ++c) {
            into13[c][0] = second[c];
            into13[c][1] = first[c];
        }
    }
    constexpr unsigned kUsed[3] = {kLowOutput, kBandOutput, kHighOutput};
    V out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = (used & kUsed[c]) ? evaluateHeld<13>(held.rings13, c, kDecim13Taps, into13[c], 2)
                                   : _mm_setzero_ps();
    return {out[0], out[1], out[2]};
}

using F = W<1>;

F gather(const std::array<Side*, 4>& s, float Side::*field) {
    return {{_mm_setr_ps(s[0]->*field, s[1]->*field, s[2]->*field, s[3]->*field)}};
}

void scatter(const std::array<Side*, 4>& s, float Side::*field, F v) {
    alignas(16) float x[4];
    _mm_store_ps(x, v.v[0]);
    for (int i = 0; i < 4; ++i) s[i]->*field = x[i];
}

F equal(F a, F b) {
    return {{_mm_cmpeq_ps(a.v[0], b.v[0])}};
}

/** The amp drive of four sides on their DC-blocked outputs: levels stepped toward their targets, a
 * level back at 1 switching its side's drive off, the driven output bent toward a soft clip. */
F ampDrive(const std::array<Side*, 4>& sides, F y) {
    int activeBits = 0;
    for (int i = 0; i < 4; ++i) activeBits |= sides[i]->ampActive ? 1 << i : 0;
    if (activeBits == 0) return y;
    const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
    const F active{{_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(activeBits), bit), bit))}};

    const F level = gather(sides, &Side::ampLevel);
    const F target = gather(sides, &Side::ampTarget);
    const F coef = gather(sides, &Side::ampCoef);
    const F toOne = equal(target, splat<1>(1.f));
    F delta = (level - 1.f) * coef;
    delta = pick(delta < 1e-06f, splat<1>(1e-06f), delta);
    const F fallen = level - delta;
    const F settled = toOne & (fallen <= 1.f);
    const F stepped = pick(toOne, pick(settled, splat<1>(1.f), fallen), level + (target - level) * coef);
    const F next = pick(active, stepped, level);
    scatter(sides, &Side::ampLevel, next);
    const int settledBits = _mm_movemask_ps(_mm_and_ps(active.v[0], settled.v[0]));
    for (int i = 0; i < 4; ++i)
        if (settledBits & (1 << i)) sides[i]->ampActive = false;

    const V scale = _mm_andnot_ps(settled.v[0], active.v[0]);
    if (none(scale)) return y;
    const F driven = y * next;
    F m = (next - 1.f) * gather(sides, &Side::ampSat);
    m = pick(m < 0.f, splat<1>(0.f), pick(m > 1.f, splat<1>(1.f), m));
    const F sat = pick(driven < -72.f, splat<1>(-24.f),
                       pick(driven > 72.f, splat<1>(24.f), 24.f * T(driven * 0.041666668f)));
    return pick(F{{scale}}, driven + m * (sat - driven), y);
}

template <bool New>
F shapeFour(const std::array<Side*, 4>& sides, const Decimated& decimated, F outGain, F finalGain,
            const TapMix& mix) {
    const F t = tapMixValue<New>(mix, F{{decimated.low}}, F{{decimated.band}}, F{{decimated.high}});

    // The filter's low output is inverted; the inverted one-pole highpass restores the polarity.
    const F dc = gather(sides, &Side::dcState);
    const F v = dc + outGain * t;
    scatter(sides, &Side::dcState, dc - gather(sides, &Side::dcCoef) * v);
    const F y = ampDrive(sides, -v);

    if constexpr (New) {
        (void)finalGain;
        return pick(y < -30.f, splat<1>(-10.f), pick(y > 30.f, splat<1>(10.f), 10.f * T(y * 0.1f)));
    } else {
        const F g = y * finalGain;
        return pick(g < -27.f, splat<1>(-9.f), pick(g > 27.f, splat<1>(9.f), 9.f * T(g * 0.11111111f)));
    }
}

}  // namespace

void HeldRings::take(const std::array<Side*, 4>& sides) {
    release();
    for (Side* s : sides) s->releaseRings();
    sides_ = sides;
    transfer<true>(rings13, &Side::rings13);
    transfer<true>(rings9, &Side::rings9);
    for (Side* s : sides) s->ringsHeldBy = this;
    holding_ = true;
}

void HeldRings::release() {
    if (!holding_) return;
    transfer<false>(rings13, &Side::rings13);
    transfer<false>(rings9, &Side::rings9);
    for (Side* s : sides_) s->ringsHeldBy = nullptr;
    holding_ = false;
}

template <bool ToLanes, int N>
void HeldRings::transfer(Rings<N>& lanes, DecimRings<N> Side::*rings) {
    // Both copies of a ring start at position 0, newest first: the same samples back from the
    // newest as before.
    for (int m = 0; m < 3; ++m) {
        if (ToLanes) {
            const std::array<const float*, 4> from = {
                (sides_[0]->*rings).newest(m), (sides_[1]->*rings).newest(m), (sides_[2]->*rings).newest(m),
                (sides_[3]->*rings).newest(m)};
            for (int k = 0; k < N; ++k)
                lanes.ring[m][k] = lanes.ring[m][k + N] =
                    _mm_setr_ps(from[0][k], from[1][k], from[2][k], from[3][k]);
        } else {
            const __m128* from = lanes.newest(m);
            for (int i = 0; i < 4; ++i) {
                std::array<float, 2 * N>& to = (sides_[i]->*rings).ring[m];
                for (int k = 0; k < N; ++k) to[k] = to[k + N] = zazivi::simd::lane(from[k], i);
            }
        }
    }
    if (ToLanes) {
        lanes.pos = 0;
    } else {
        for (Side* s : sides_) (s->*rings).pos = 0;
    }
}

template <bool New>
void finishFour(HeldRings& held, const std::array<Side*, 4>& sides, int oversample, const LaneGroup& results,
                std::span<const float, 4> outGain, std::span<const float, 4> finalGain, const TapMix& mix,
                std::span<float, 4> y) {
    held.hold(sides);
    const Decimated d = decimate(held, oversample, results, mixOutputs<New>(mix));
    const F r =
        shapeFour<New>(sides, d, F{{_mm_loadu_ps(outGain.data())}}, F{{_mm_loadu_ps(finalGain.data())}}, mix);
    _mm_storeu_ps(y.data(), r.v[0]);
}

template void finishFour<true>(HeldRings&, const std::array<Side*, 4>&, int, const LaneGroup&,
                               std::span<const float, 4>, std::span<const float, 4>, const TapMix&,
                               std::span<float, 4>);
template void finishFour<false>(HeldRings&, const std::array<Side*, 4>&, int, const LaneGroup&,
                                std::span<const float, 4>, std::span<const float, 4>, const TapMix&,
                                std::span<float, 4>);

}  // namespace durrak

#undef DURRAK_INLINE
