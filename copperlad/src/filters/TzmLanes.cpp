#include "filters/TzmLanes.hpp"

#include "filters/LaneOps.hpp"

#include <cstddef>
#include <iterator>

namespace tzm {

namespace {

using namespace lanes;

// The step's helpers are small and called a few times each per step: as calls they pass their
// vectors through memory, which costs more than their arithmetic.
#define TZM_INLINE [[gnu::always_inline]] inline

TZM_INLINE V tanhPoly(V w) {
    V p = mul(w, set(5.0602503e-6f));
    p = mul(w, add(set(-0.00016927836f), p));
    p = mul(w, add(set(0.0023326103f), p));
    p = mul(w, add(set(-0.017556319f), p));
    p = mul(w, add(set(0.083306044f), p));
    p = mul(w, add(set(-0.29040682f), p));
    return add(set(1.f), p);
}

/** tanh(t) from t and its tanhRatio: inside +-3 that ratio is the very polynomial the
 * approximation multiplies by t, so it is not evaluated twice. */
TZM_INLINE V tanhFromRatio(V t, V ratio) {
    return select(gt(t, set(3.f)), set(1.f), select(lt(t, set(-3.f)), set(-1.f), mul(t, ratio)));
}

TZM_INLINE V tanhRatio(V t) {
    // Each branch is computed only where a lane takes it.
    const V a = absOf(t);
    const V inside = _mm_cmple_ps(a, set(3.f));
    if (all(inside)) return tanhPoly(mul(t, t));
    return select(inside, tanhPoly(mul(t, t)), divExact(set(1.f), a));
}

/** A voicing's constants in every lane, made once for a group's steps: read from the voicing
 * itself they would be loaded and spread again at every use, since the step's stores could reach
 * them. */
struct Voicing {
    V scale, lowpassWeight, nodeScale, amplifierGain;
    V slopePositive, slopeNegative;
    V upperRail, lowerRail;  // railPositive and -railNegative, the bounds of the nodes
    V upperRailNegated;      // -railPositive, where the amplifier sits below zero
    V kneeTop, kneeBottom;   // where the integrators' soft saturation begins
};

Voicing voicingOf(const Constants& c) {
    return {set(c.scale),         set(c.lowpassWeight),       set(c.nodeScale),          set(c.amplifierGain),
            set(c.slopePositive), set(c.slopeNegative),       set(c.railPositive),       set(-c.railNegative),
            set(-c.railPositive), set(c.railPositive - 0.3f), set(0.3f - c.railNegative)};
}

struct Amplifier {
    V value, slope;
};

TZM_INLINE Amplifier amplifier(const Voicing& c, V z) {
    // Both slopes' products are taken and the one that applies chosen: the multiplication then
    // waits only on z, not on the comparison and the choice of slope.
    const V positive = gt(z, _mm_setzero_ps());
    const V arg = select(positive, mul(c.slopePositive, z), mul(c.slopeNegative, z));
    const V rail = select(positive, c.lowerRail, c.upperRailNegated);
    const V th = mul(arg, tanhPoly(mul(arg, arg)));
    const V onRail = gt(absOf(arg), set(3.f));
    const V sign = select(gt(arg, _mm_setzero_ps()), set(1.f), set(-1.f));
    return {select(onRail, mul(rail, sign), mul(rail, th)),
            select(onRail, _mm_setzero_ps(), mul(c.amplifierGain, sub(mul(th, th), set(1.f))))};
}

/** 2^x for |x| well inside the exponent range, as the scalar form computes it there. */
TZM_INLINE V exp2Approx(V x) {
    const __m128i t = _mm_cvttps_epi32(x);
    const V tf = _mm_cvtepi32_ps(t);
    const V above = gt(tf, x);
    const V n = select(above, sub(tf, set(1.f)), tf);
    const __m128i ni = _mm_add_epi32(t, _mm_castps_si128(above));  // above is -1 where true
    const V f = sub(x, n);
    V p = mul(f, set(0.0001540353f));
    p = mul(f, add(set(0.0013333558f), p));
    p = mul(f, add(set(0.009618129f), p));
    p = mul(f, add(set(0.05550411f), p));
    p = mul(f, add(set(0.2402265f), p));
    p = mul(f, add(set(0.6931472f), p));
    p = add(set(1.f), p);
    return mul(p, _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(ni, _mm_set1_epi32(127)), 23)));
}

struct Diode {
    V current, conductance;
};

TZM_INLINE Diode diodePair(V u) {
    const V a = select(lt(u, set(-1.3587811f)), set(-30.f), mul(set(22.078611f), u));
    const V small = lt(absOf(a), set(0.5f));
    V current = _mm_setzero_ps(), conductance = _mm_setzero_ps();
    if (!all(small)) {
        // Beyond the clamp at -30 both exponentials stay normal floats.
        const V ep = exp2Approx(mul(a, set(1.4426950f)));
        const V em = exp2Approx(mul(neg(a), set(1.4426950f)));
        current = mul(set(6.804e-5f), sub(ep, em));
        conductance = add(set(1.f), mul(set(0.0015022287f), add(ep, em)));
    }
    if (!none(small)) {
        const V a2 = mul(a, a);
        const V sinh = mul(a, add(set(1.f), mul(a2, add(set(1.f / 6.f), divExact(a2, set(120.f))))));
        const V cosh = add(set(1.f), mul(a2, add(set(0.5f), divExact(a2, set(24.f)))));
        current = select(small, mul(set(1.3608e-4f), sinh), current);
        conductance = select(small, add(set(1.f), mul(set(0.0030044573f), cosh)), conductance);
    }
    const V big = gt(u, set(1.3587811f));
    current = select(big, set(7.271068e8f), current);
    conductance = select(big, set(1.6053509e10f), conductance);
    return {current, conductance};
}

/** std::clamp(v, lo, hi) for bounds lo <= hi that are not NaN, in two operations: min(hi, v) is
 * hi < v ? hi : v, and max(lo, w) is lo > w ? lo : w, which takes lo exactly where v < lo (there
 * w is v) and passes a NaN v through as the comparisons fail. */
TZM_INLINE V clampBetween(V v, V lo, V hi) {
    return _mm_max_ps(lo, _mm_min_ps(hi, v));
}

TZM_INLINE V Q(V x) {
    return divExact(mul(x, add(mul(x, x), set(27.f))), add(mul(mul(set(9.f), x), x), set(27.f)));
}

TZM_INLINE V railSaturate(V w, const Voicing& c) {
    const V top = c.kneeTop;
    const V bottom = c.kneeBottom;
    const V high = gt(w, top), low = lt(w, bottom);
    // A lane is near one rail at most, and each knee costs two divisions: each is worked out only
    // where some lane is past it.
    const V knee = set(0.90000004f);
    V out = w;
    if (!none(high)) {
        const V eTop = sub(w, top);
        const V upper =
            select(gt(eTop, knee), c.upperRail, add(top, mul(set(0.3f), Q(divExact(eTop, set(0.3f))))));
        out = select(high, upper, out);
    }
    if (!none(low)) {
        const V eBottom = sub(bottom, w);
        const V lower = select(gt(eBottom, knee), c.lowerRail,
                               sub(bottom, mul(set(0.3f), Q(divExact(eBottom, set(0.3f))))));
        out = select(low, lower, out);
    }
    return out;
}

/** The state of four filters, one per lane. */
struct State {
    V dcCoef, s1, s2, couplingState, dcLevel, highpass, bandpass, diodeVoltage, sum, ratioHigh, ratioBand,
        diodeCurrent;
};

// A filter's state fields lie one after another in State's order, so four filters' states are read
// and written as three blocks of four fields each, turned between filters and fields by transposes.
constexpr size_t kStateOffsets[] = {
    offsetof(TzmFilter, dcCoef),        offsetof(TzmFilter, s1),           offsetof(TzmFilter, s2),
    offsetof(TzmFilter, couplingState), offsetof(TzmFilter, dcLevel),      offsetof(TzmFilter, highpass),
    offsetof(TzmFilter, bandpass),      offsetof(TzmFilter, diodeVoltage), offsetof(TzmFilter, sum),
    offsetof(TzmFilter, ratioHigh),     offsetof(TzmFilter, ratioBand),    offsetof(TzmFilter, diodeCurrent)};
constexpr bool stateIsContiguous() {
    for (size_t i = 0; i < std::size(kStateOffsets); ++i)
        if (kStateOffsets[i] != kStateOffsets[0] + i * sizeof(float)) return false;
    return true;
}
static_assert(stateIsContiguous() && sizeof(State) == std::size(kStateOffsets) * sizeof(V));

float* stateOf(TzmFilter* f) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(f) + kStateOffsets[0]);
}

State load(const std::array<TzmFilter*, 4>& f) {
    State s;
    V* v = &s.dcCoef;
    for (int block = 0; block < 3; ++block) {
        V r0 = _mm_loadu_ps(stateOf(f[0]) + 4 * block), r1 = _mm_loadu_ps(stateOf(f[1]) + 4 * block);
        V r2 = _mm_loadu_ps(stateOf(f[2]) + 4 * block), r3 = _mm_loadu_ps(stateOf(f[3]) + 4 * block);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        v[4 * block] = r0;
        v[4 * block + 1] = r1;
        v[4 * block + 2] = r2;
        v[4 * block + 3] = r3;
    }
    return s;
}

void store(const std::array<TzmFilter*, 4>& f, const State& s) {
    const V* v = &s.dcCoef;
    for (int block = 0; block < 3; ++block) {
        V r0 = v[4 * block], r1 = v[4 * block + 1], r2 = v[4 * block + 2], r3 = v[4 * block + 3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_storeu_ps(stateOf(f[0]) + 4 * block, r0);
        _mm_storeu_ps(stateOf(f[1]) + 4 * block, r1);
        _mm_storeu_ps(stateOf(f[2]) + 4 * block, r2);
        _mm_storeu_ps(stateOf(f[3]) + 4 * block, r3);
    }
}

/** A group's controls for its four steps, and the products of them the steps use. */
struct Params {
    V g, k, b0, b1, a1;
    V P1g;       // lowpassWeight g
    V kPlusP1g;  // k + lowpassWeight g
};

/** The nodes of the circuit for a guess y of the highpass node. */
struct Nodes {
    V m, u, l, z, ratioHigh, ratioBand;
    Diode d;
};

TZM_INLINE Nodes evaluate(const Voicing& c, const State& s, const Params& p, V hp, V y) {
    Nodes n;
    const V S = c.scale;
    n.ratioHigh = tanhRatio(mul(S, y));
    n.m = add(s.s1, mul(mul(p.g, y), n.ratioHigh));
    n.u = add(s.couplingState, mul(p.b0, n.m));
    n.ratioBand = tanhRatio(mul(S, n.m));
    n.l = add(s.s2, mul(mul(p.g, n.m), n.ratioBand));
    n.d = diodePair(n.u);
    const V inner =
        add(add(add(add(add(y, hp), n.u), mul(mul(p.k, n.m), n.ratioBand)), mul(c.lowpassWeight, n.l)),
            n.d.current);
    n.z = mul(c.nodeScale, inner);
    return n;
}

/** One damped Newton step on y; `step` is what it moved before the clamp. */
TZM_INLINE V newtonStep(const Voicing& c, const Params& p, const Nodes& n, V y, V& step) {
    const Amplifier a = amplifier(c, n.z);
    const V e = sub(y, a.value);
    const V S = c.scale;
    const V ty = tanhFromRatio(mul(S, y), n.ratioHigh), tm = tanhFromRatio(mul(S, n.m), n.ratioBand);
    const V one = set(1.f);
    const V inner = add(mul(sub(one, mul(tm, tm)), p.kPlusP1g), mul(p.b0, n.d.conductance));
    const V J = mul(mul(c.nodeScale, a.slope), add(one, mul(mul(p.g, sub(one, mul(ty, ty))), inner)));
    // J > 0.75 ? 0.25 : 1 - J. For J in (0.75, 2] the difference is exact and below 0.25, beyond
    // it is below -1, and elsewhere it rounds to 0.25 or more: the larger of 0.25 and 1 - J is the
    // same value, and a NaN J, the second operand, passes through.
    const V dn = _mm_max_ps(set(0.25f), sub(one, J));
    step = divExact(e, dn);
    return sub(y, clampBetween(step, set(-2.f), set(2.f)));
}

TZM_INLINE V predict(const Voicing& c, const State& s, const Params& p, V hp, Amplifier& a0) {
    const V P1 = c.lowpassWeight, P9 = c.nodeScale, one = set(1.f);
    const V G =
        select(gt(absOf(s.diodeVoltage), set(0.2f)), add(one, divExact(s.diodeCurrent, s.diodeVoltage)), one);
    a0 = amplifier(c, s.sum);
    const V rB = s.ratioBand, rH = s.ratioHigh;
    const V B = add(add(add(hp, mul(mul(p.k, rB), s.s1)), mul(P1, add(s.s2, mul(mul(rB, p.g), s.s1)))),
                    mul(G, add(s.couplingState, mul(p.b0, s.s1))));
    const V Jp = mul(mul(P9, a0.slope),
                     add(one, mul(mul(p.g, rH), add(add(mul(p.k, rB), mul(p.P1g, rB)), mul(p.b0, G)))));
    const V dp = select(gt(Jp, set(0.95f)), set(0.05f), sub(one, Jp));
    return divExact(add(a0.value, mul(a0.slope, sub(mul(P9, B), s.sum))), dp);
}

/** One step at the 4x rate of N groups of four filters, each lane as TzmFilter::process computes
 * it. A step is one long chain of dependent operations: the groups' chains are independent, and
 * taking each phase for every group in turn lets the processor work on one while it waits on
 * another. */
template <int N>
TZM_INLINE void steps(const Voicing* const (&cs)[N], State* const (&ss)[N], const Params* const (&ps)[N],
                      const V (&x)[N], V (&l)[N], V (&m)[N], V (&h)[N]) {
    V hp[N], y[N], y0[N], step0[N];
    for (int g = 0; g < N; ++g) {
        hp[g] = sub(x[g], ss[g]->dcLevel);
        ss[g]->dcLevel = add(ss[g]->dcLevel, mul(ss[g]->dcCoef, hp[g]));
        Amplifier a0;
        y[g] = predict(*cs[g], *ss[g], *ps[g], hp[g], a0);
    }
    for (int g = 0; g < N; ++g)
        y0[g] = newtonStep(*cs[g], *ps[g], evaluate(*cs[g], *ss[g], *ps[g], hp[g], y[g]), y[g], step0[g]);
    for (int g = 0; g < N; ++g) {
        const Voicing& c = *cs[g];
        // A small first step ends the iteration; the second is taken only where it was not.
        const V settled = _mm_and_ps(gt(step0[g], set(-0.5f)), lt(step0[g], set(0.5f)));
        y[g] = y0[g];
        V step1;
        if (!all(settled))
            y[g] = select(settled, y0[g],
                          newtonStep(c, *ps[g], evaluate(c, *ss[g], *ps[g], hp[g], y0[g]), y0[g], step1));
        y[g] = clampBetween(y[g], c.lowerRail, c.upperRail);
    }
    for (int g = 0; g < N; ++g) {
        const Voicing& c = *cs[g];
        State& s = *ss[g];
        const Nodes n = evaluate(c, s, *ps[g], hp[g], y[g]);
        s.s1 = railSaturate(sub(mul(set(2.f), n.m), s.s1), c);
        s.s2 = railSaturate(sub(mul(set(2.f), n.l), s.s2), c);
        s.couplingState = sub(mul(ps[g]->b1, n.m), mul(ps[g]->a1, n.u));
        s.highpass = y[g];
        s.bandpass = n.m;
        s.diodeVoltage = n.u;
        s.sum = n.z;
        s.ratioHigh = n.ratioHigh;
        s.ratioBand = n.ratioBand;
        s.diodeCurrent = n.d.current;
        l[g] = n.l;
        m[g] = n.m;
        h[g] = y[g];
    }
}

Params paramsOf(const std::array<LaneInput, 4>& in, const Voicing& c) {
    Params p;
    p.g = _mm_setr_ps(in[0].g, in[1].g, in[2].g, in[3].g);
    p.k = _mm_setr_ps(in[0].k, in[1].k, in[2].k, in[3].k);
    p.b0 = _mm_setr_ps(in[0].h.b0, in[1].h.b0, in[2].h.b0, in[3].h.b0);
    p.b1 = _mm_setr_ps(in[0].h.b1, in[1].h.b1, in[2].h.b1, in[3].h.b1);
    p.a1 = _mm_setr_ps(in[0].h.a1, in[1].h.a1, in[2].h.a1, in[3].h.a1);
    p.P1g = mul(c.lowpassWeight, p.g);
    p.kPlusP1g = add(p.k, p.P1g);
    return p;
}

void putOut(V l, V m, V h, int t, LaneResults& out) {
    out.lowpass[t] = l;
    out.bandpass[t] = m;
    out.highpass[t] = h;
}

V inputOf(const std::array<LaneInput, 4>& in, int t) {
    return _mm_setr_ps(in[0].x[t], in[1].x[t], in[2].x[t], in[3].x[t]);
}

/** N groups over their four samples each. */
template <int N>
void runGroups(LaneGroup* const (&groups)[N]) {
    State s[N];
    Params p[N];
    Voicing c[N];
    const Voicing* cs[N];
    State* ss[N];
    const Params* ps[N];
    for (int g = 0; g < N; ++g) {
        s[g] = load(groups[g]->filters);
        c[g] = voicingOf(*groups[g]->filters[0]->constants);
        p[g] = paramsOf(groups[g]->in, c[g]);
        cs[g] = &c[g];
        ss[g] = &s[g];
        ps[g] = &p[g];
    }
    for (int t = 0; t < 4; ++t) {
        V x[N], l[N], m[N], h[N];
        for (int g = 0; g < N; ++g) x[g] = inputOf(groups[g]->in, t);
        steps<N>(cs, ss, ps, x, l, m, h);
        for (int g = 0; g < N; ++g) putOut(l[g], m[g], h[g], t, groups[g]->out);
    }
    for (int g = 0; g < N; ++g) store(groups[g]->filters, s[g]);
}

}  // namespace

void processLanes(const std::array<TzmFilter*, 4>& filters, const std::array<LaneInput, 4>& in,
                  std::array<std::array<Outputs3, 4>, 4>& out) {
    LaneGroup group{filters, in, {}};
    processLanes(std::span(&group, 1));
    alignas(16) float l[4], m[4], h[4];
    for (int t = 0; t < 4; ++t) {
        _mm_store_ps(l, group.out.lowpass[t]);
        _mm_store_ps(m, group.out.bandpass[t]);
        _mm_store_ps(h, group.out.highpass[t]);
        for (int i = 0; i < 4; ++i) out[i][t] = {l[i], m[i], h[i]};
    }
}

void processLanes(std::span<LaneGroup> groups) {
    size_t g = 0;
    for (; g + 2 <= groups.size(); g += 2) runGroups<2>({&groups[g], &groups[g + 1]});
    if (g < groups.size()) runGroups<1>({&groups[g]});
}

}  // namespace tzm

#undef TZM_INLINE
