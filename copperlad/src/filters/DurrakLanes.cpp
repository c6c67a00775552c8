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

/** Four decimator sums of output m, lane i over side i's rings, the taps in the order
 * DecimRings::evaluate takes them. The m newest samples come from registers: they were pushed just
 * now, and reading them back from the rings would wait for the stores. */
template <int N>
V evaluateFour(const std::array<Side*, 4>& sides, DecimRings<N> Side::*rings, int output,
               const std::array<float, N>& taps, const V* newest, int m) {
    std::array<const float*, 4> ring;
    for (int i = 0; i < 4; ++i) ring[i] = (sides[i]->*rings).newest(output);
    V sum = _mm_setzero_ps();
    int k = 0;
    for (; k < m; ++k) sum = add(sum, mul(set(taps[k]), newest[k]));
    for (; k + 4 <= N; k += 4) {
        V t0 = _mm_loadu_ps(ring[0] + k);
        V t1 = _mm_loadu_ps(ring[1] + k);
        V t2 = _mm_loadu_ps(ring[2] + k);
        V t3 = _mm_loadu_ps(ring[3] + k);
        _MM_TRANSPOSE4_PS(t0, t1, t2, t3);
        sum = add(sum, mul(set(taps[k]), t0));
        sum = add(sum, mul(set(taps[k + 1]), t1));
        sum = add(sum, mul(set(taps[k + 2]), t2));
        sum = add(sum, mul(set(taps[k + 3]), t3));
    }
    for (; k < N; ++k)
        sum = add(sum, mul(set(taps[k]), _mm_setr_ps(ring[0][k], ring[1][k], ring[2][k], ring[3][k])));
    return sum;
}

/** The decimated outputs of four sides, lane i side i; those a mix does not read are 0. */
struct Decimated {
    V low, band, high;
};

/** The filter's results of steps [from, to) into each side's rings. */
template <int N>
void pushSteps(const std::array<Side*, 4>& sides, DecimRings<N> Side::*rings, const LaneGroup& group,
               int from, int to) {
    for (int t = from; t < to; ++t)
        for (int i = 0; i < 4; ++i)
            (sides[i]->*rings).push(group.out[t].low[i], group.out[t].band[i], group.out[t].high[i]);
}

/** The three outputs' values, one per lane, into each side's rings. */
template <int N>
void pushFour(const std::array<Side*, 4>& sides, DecimRings<N> Side::*rings, const V (&v)[3]) {
    alignas(16) float x[3][4];
    for (int c = 0; c < 3; ++c) _mm_store_ps(x[c], v[c]);
    for (int i = 0; i < 4; ++i) (sides[i]->*rings).push(x[0][i], x[1][i], x[2][i]);
}

/** The steps' results through the decimators: at 2x into the 13-tap ones; at 4x into the 9-tap
 * ones, which feed the 13-tap ones every second step. */
Decimated decimate(const std::array<Side*, 4>& sides, int oversample, const LaneGroup& group, unsigned used) {
    constexpr std::array<float, 4> LaneOutputs::*kResults[3] = {&LaneOutputs::low, &LaneOutputs::band,
                                                                &LaneOutputs::high};
    const int n = oversample == 4 ? 4 : 2;
    V x[3][4];  // per output, newest first
    for (int c = 0; c < 3; ++c)
        for (int t = 0; t < n; ++t) x[c][n - 1 - t] = _mm_load_ps((group.out[t].*kResults[c]).data());
    V into13[3][2];  // per output, newest first
    if (n == 2) {
        pushSteps(sides, &Side::rings13, group, 0, 2);
        for (int c = 0; c < 3; ++c) {
            into13[c][0] = x[c][0];
            into13[c][1] = x[c][1];
        }
    } else {
        V first[3], second[3];
        pushSteps(sides, &Side::rings9, group, 0, 2);
        for (int c = 0; c < 3; ++c)
            first[c] = evaluateFour<9>(sides, &Side::rings9, c, kDecim9Taps, x[c] + 2, 2);
        pushSteps(sides, &Side::rings9, group, 2, 4);
        for (int c = 0; c < 3; ++c)
            second[c] = evaluateFour<9>(sides, &Side::rings9, c, kDecim9Taps, x[c], 4);
        pushFour(sides, &Side::rings13, first);
        pushFour(sides, &Side::rings13, second);
        for (int c = 0; c < 3; ++c) {
            into13[c][0] = second[c];
            into13[c][1] = first[c];
        }
    }
    constexpr unsigned kUsed[3] = {kLowOutput, kBandOutput, kHighOutput};
    V out[3];
    for (int c = 0; c < 3; ++c)
        out[c] = (used & kUsed[c]) ? evaluateFour<13>(sides, &Side::rings13, c, kDecim13Taps, into13[c], 2)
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

template <bool New>
void finishFour(const std::array<Side*, 4>& sides, int oversample, const LaneGroup& results,
                std::span<const float, 4> outGain, std::span<const float, 4> finalGain, const TapMix& mix,
                std::span<float, 4> y) {
    const Decimated d = decimate(sides, oversample, results, mixOutputs<New>(mix));
    const F r =
        shapeFour<New>(sides, d, F{{_mm_loadu_ps(outGain.data())}}, F{{_mm_loadu_ps(finalGain.data())}}, mix);
    _mm_storeu_ps(y.data(), r.v[0]);
}

template void finishFour<true>(const std::array<Side*, 4>&, int, const LaneGroup&, std::span<const float, 4>,
                               std::span<const float, 4>, const TapMix&, std::span<float, 4>);
template void finishFour<false>(const std::array<Side*, 4>&, int, const LaneGroup&, std::span<const float, 4>,
                                std::span<const float, 4>, const TapMix&, std::span<float, 4>);

}  // namespace durrak

#undef DURRAK_INLINE
