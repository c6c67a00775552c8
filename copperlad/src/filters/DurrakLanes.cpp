#include "filters/DurrakLanes.hpp"

#include "filters/LaneOps.hpp"

namespace durrak {

namespace {

using namespace lanes;

constexpr float kInvNegativeRail = 1.0752689f;  // 1 / 0.93

/** (t t + 27) / (9 t t + 27), the secant gain of T. */
V rationalGain(V t) {
    return divExact(add(mul(t, t), set(27.f)), add(mul(mul(set(9.f), t), t), set(27.f)));
}

V T(V x) {
    return divExact(mul(x, add(mul(x, x), set(27.f))), add(mul(mul(set(9.f), x), x), set(27.f)));
}

V secantGain(V x) {
    // Each branch is computed only where a lane takes it.
    const V zero = _mm_setzero_ps();
    const V inner = rationalGain(select(ge(x, zero), x, mul(set(kInvNegativeRail), x)));
    const V isInner = _mm_and_ps(le(x, set(3.f)), ge(x, set(-2.79f)));
    if (all(isInner)) return inner;
    const V outerTop = add(set(1.f), mul(set(0.05f), sub(x, set(3.f))));
    const V outerBottom = add(set(-0.93f), mul(set(0.05f), add(x, set(2.79f))));
    const V outer = divExact(select(gt(x, set(3.f)), outerTop, outerBottom), x);
    return select(isInner, inner, outer);
}

V saturate(V x) {
    const V zero = _mm_setzero_ps();
    const V positive = ge(x, zero);
    const V t = T(select(positive, x, mul(set(kInvNegativeRail), x)));
    const V inner = select(positive, t, mul(set(0.93f), t));
    const V top = add(set(1.f), mul(set(0.05f), sub(x, set(3.f))));
    const V bottom = add(set(-0.93f), mul(set(0.05f), add(x, set(2.79f))));
    return select(gt(x, set(3.f)), top, select(ge(x, set(-2.79f)), inner, bottom));
}

V limitState(V s) {
    const V a = absOf(s);
    const V within = le(a, set(3.4f));
    if (all(within)) return s;
    const V e = mul(sub(a, set(3.4f)), set(1.666667f));
    const V y = add(set(3.4f), divExact(mul(set(0.5999999f), e), add(e, set(1.f))));
    return select(within, s, select(lt(s, _mm_setzero_ps()), neg(y), y));
}

V guarded(V p) {
    return select(lt(p, set(-0.95f)), set(0.05f), add(set(1.f), p));
}

struct State {
    V limit, band, low, gainBand, gainLow, bias, leak;
};

constexpr float DurrakFilter::*kFields[] = {
    &DurrakFilter::limit,   &DurrakFilter::band, &DurrakFilter::low, &DurrakFilter::gainBand,
    &DurrakFilter::gainLow, &DurrakFilter::bias, &DurrakFilter::leak};
static_assert(sizeof(State) == sizeof(kFields) / sizeof(kFields[0]) * sizeof(V));

State load(const std::array<DurrakFilter*, 4>& f) {
    State s;
    V* v = &s.limit;
    for (auto field : kFields) *v++ = _mm_setr_ps(f[0]->*field, f[1]->*field, f[2]->*field, f[3]->*field);
    return s;
}

void store(const std::array<DurrakFilter*, 4>& f, const State& s) {
    const V* v = &s.limit;
    alignas(16) float x[4];
    for (auto field : kFields) {
        _mm_store_ps(x, *v++);
        for (int i = 0; i < 4; ++i) f[i]->*field = x[i];
    }
}

void updateStates(State& s, V b, V l, V u) {
    V nb = sub(mul(set(2.f), b), s.band);
    V nl = sub(mul(set(2.f), l), s.low);
    const V au = absOf(u);
    const V f =
        select(le(au, set(8.f)), sub(set(1.f), mul(mul(s.leak, set(0.125f)), au)), sub(set(1.f), s.leak));
    const V leaking = gt(s.leak, _mm_setzero_ps());
    nb = select(leaking, mul(nb, f), nb);
    nl = select(leaking, mul(nl, f), nl);
    s.band = limitState(nb);
    s.low = limitState(nl);
}

struct Step {
    V low, band, high;
};

Step stepNew(State& s, V xi, V g, V res) {
    const V z1 = s.band, z2 = s.low;
    const V g1 = mul(g, s.gainBand), g2 = mul(g, s.gainLow);
    const V u = add(mul(set(1.2f), xi), s.bias);
    const V a0 = add(z2, u);
    const V sz1 = secantGain(z1);

    const V r1 = add(res, mul(set(8.f), s.limit));
    const V h = add(a0, mul(r1, z1));
    const V a = mul(g1, secantGain(h));
    const V k = add(r1, mul(g2, sz1));
    const V y1 = divExact(sub(z1, mul(a, a0)), guarded(mul(k, a)));

    const V ay = absOf(y1);
    s.limit = select(gt(ay, set(0.5f)), sub(set(1.f), divExact(set(0.5f), ay)), _mm_setzero_ps());
    const V r2 = add(res, mul(set(8.f), s.limit));

    const V kc = add(r2, mul(g2, sz1));
    const V h2 = add(a0, mul(kc, y1));
    const V s2 = secantGain(h2);
    const V a2 = mul(g1, s2);
    const V sy = secantGain(y1);
    const V k2 = add(r2, mul(g2, sy));
    const V b = divExact(sub(z1, mul(a2, a0)), guarded(mul(k2, a2)));
    const V l = add(z2, mul(mul(g2, sy), b));
    const V q = add(add(l, u), mul(r2, b));

    updateStates(s, b, l, u);
    return {l, b, mul(neg(s2), q)};
}

Step stepClassic(State& s, V xi, V g, V res) {
    const V z1 = s.band, z2 = s.low;
    const V g1 = mul(g, s.gainBand), g2 = mul(g, s.gainLow);
    const V u = add(mul(set(1.2f), xi), s.bias);
    const V a0 = add(z2, u);

    const V h = add(a0, mul(res, z1));
    const V a = mul(g1, secantGain(h));
    const V k = add(res, mul(g2, secantGain(z1)));
    const V y1 = divExact(sub(z1, mul(a, a0)), guarded(mul(k, a)));

    const V h2 = add(a0, mul(k, y1));
    const V a2 = mul(g1, secantGain(h2));
    const V sy = secantGain(y1);
    const V k2 = add(res, mul(g2, sy));
    const V b = divExact(sub(z1, mul(a2, a0)), guarded(mul(k2, a2)));
    const V l = add(z2, mul(mul(g2, sy), b));
    const V q = add(add(l, u), mul(res, b));

    updateStates(s, b, l, u);
    return {l, b, neg(saturate(q))};
}

}  // namespace

template <bool New>
void processLanes(const std::array<DurrakFilter*, 4>& filters, const std::array<LaneInput, 4>& in, int n,
                  std::array<std::array<Outputs3, 4>, 4>& out) {
    State s = load(filters);
    const V g = _mm_setr_ps(in[0].g, in[1].g, in[2].g, in[3].g);
    const V res = _mm_setr_ps(in[0].res, in[1].res, in[2].res, in[3].res);
    for (int t = 0; t < n; ++t) {
        const V x = _mm_setr_ps(in[0].x[t], in[1].x[t], in[2].x[t], in[3].x[t]);
        const Step r = New ? stepNew(s, x, g, res) : stepClassic(s, x, g, res);
        alignas(16) float l[4], b[4], h[4];
        _mm_store_ps(l, r.low);
        _mm_store_ps(b, r.band);
        _mm_store_ps(h, r.high);
        for (int i = 0; i < 4; ++i) out[i][t] = {l[i], b[i], h[i]};
    }
    store(filters, s);
}

template void processLanes<true>(const std::array<DurrakFilter*, 4>&, const std::array<LaneInput, 4>&, int,
                                 std::array<std::array<Outputs3, 4>, 4>&);
template void processLanes<false>(const std::array<DurrakFilter*, 4>&, const std::array<LaneInput, 4>&, int,
                                  std::array<std::array<Outputs3, 4>, 4>&);

}  // namespace durrak

namespace durrak {

namespace {

/** Four decimator sums, lane i over ring i, the taps in the order DecimRing::evaluate takes them. */
template <int N>
V evaluateFour(const std::array<const DecimRing<N>*, 4>& r, const std::array<float, N>& taps) {
    std::array<const float*, 4> newest;
    for (int i = 0; i < 4; ++i) newest[i] = r[i]->ring.data() + r[i]->pos;
    V sum = _mm_setzero_ps();
    int k = 0;
    for (; k + 4 <= N; k += 4) {
        V t0 = _mm_loadu_ps(newest[0] + k);
        V t1 = _mm_loadu_ps(newest[1] + k);
        V t2 = _mm_loadu_ps(newest[2] + k);
        V t3 = _mm_loadu_ps(newest[3] + k);
        _MM_TRANSPOSE4_PS(t0, t1, t2, t3);
        sum = add(sum, mul(set(taps[k]), t0));
        sum = add(sum, mul(set(taps[k + 1]), t1));
        sum = add(sum, mul(set(taps[k + 2]), t2));
        sum = add(sum, mul(set(taps[k + 3]), t3));
    }
    for (; k < N; ++k)
        sum =
            add(sum, mul(set(taps[k]), _mm_setr_ps(newest[0][k], newest[1][k], newest[2][k], newest[3][k])));
    return sum;
}

template <int N>
V evaluateFour(const std::array<Side*, 4>& sides, DecimRing<N> Side::*ring,
               const std::array<float, N>& taps) {
    return evaluateFour<N>({&(sides[0]->*ring), &(sides[1]->*ring), &(sides[2]->*ring), &(sides[3]->*ring)},
                           taps);
}

/** The 9-tap decimators' sums of four sides into their 13-tap decimators. */
void cascadeFour(const std::array<Side*, 4>& sides) {
    constexpr DecimRing<9> Side::*from[3] = {&Side::lp9, &Side::bp9, &Side::hp9};
    constexpr DecimRing<13> Side::*to[3] = {&Side::lp13, &Side::bp13, &Side::hp13};
    for (int m = 0; m < 3; ++m) {
        alignas(16) float v[4];
        _mm_store_ps(v, evaluateFour<9>(sides, from[m], kDecim9Taps));
        for (int i = 0; i < 4; ++i) (sides[i]->*to[m]).push(v[i]);
    }
}

}  // namespace

void decimateFour(const std::array<Side*, 4>& sides, int oversample,
                  const std::array<const std::array<Outputs3, 4>*, 4>& outputs, unsigned used,
                  std::array<Outputs3, 4>& decimated) {
    const bool four = oversample == 4;
    const int n = four ? 4 : 2;
    for (int t = 0; t < n; ++t) {
        for (int i = 0; i < 4; ++i) pushOversampled(*sides[i], (*outputs[i])[t], four);
        if (four && t % 2 == 1) cascadeFour(sides);
    }
    alignas(16) float v[3][4] = {};
    if (used & kLowOutput) _mm_store_ps(v[0], evaluateFour<13>(sides, &Side::lp13, kDecim13Taps));
    if (used & kBandOutput) _mm_store_ps(v[1], evaluateFour<13>(sides, &Side::bp13, kDecim13Taps));
    if (used & kHighOutput) _mm_store_ps(v[2], evaluateFour<13>(sides, &Side::hp13, kDecim13Taps));
    for (int i = 0; i < 4; ++i) decimated[i] = {v[0][i], v[1][i], v[2][i]};
}

}  // namespace durrak
