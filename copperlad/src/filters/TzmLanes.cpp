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

/** Two lane groups' values. The step is written once for V (one group) and V2 (two groups): for V2
 * every operation is taken for the first group and then the second, so the two groups' chains of
 * dependent operations advance side by side, each one's operations where the other's wait, rather
 * than one group's whole phase after the other's. A test of "every lane" or "no lane" asks it of
 * both groups together; each group then takes the same values as alone, since a branch taken
 * where a group alone would skip it only computes values that its selects discard. */
using V2 = Groups<2>;

template <class T>
TZM_INLINE T k(float x);
template <>
TZM_INLINE V k<V>(float x) {
    return set(x);
}
template <>
TZM_INLINE V2 k<V2>(float x) {
    return {set(x), set(x)};
}

template <class T>
TZM_INLINE T tanhPoly(T w) {
    T p = mul(w, k<T>(5.0602503e-6f));
    p = mul(w, add(k<T>(-0.00016927836f), p));
    p = mul(w, add(k<T>(0.0023326103f), p));
    p = mul(w, add(k<T>(-0.017556319f), p));
    p = mul(w, add(k<T>(0.083306044f), p));
    p = mul(w, add(k<T>(-0.29040682f), p));
    return add(k<T>(1.f), p);
}

/** tanh(t) from t and its tanhRatio: inside +-3 that ratio is the very polynomial the
 * approximation multiplies by t, so it is not evaluated twice. */
template <class T>
TZM_INLINE T tanhFromRatio(T t, T ratio) {
    // Where no lane is past +-3 the choices would all fall on the product.
    const T product = mul(t, ratio);
    const T past = gt(absOf(t), k<T>(3.f));
    if (none(past)) return product;
    // Past +-3 the value is 1 with the sign of t.
    return select(past, orOf(k<T>(1.f), andOf(t, k<T>(-0.f))), product);
}

/** tanhRatio(t); `inside` tells whether every lane is within +-3, where tanhFromRatio is the
 * product alone. */
template <class T>
TZM_INLINE T tanhRatio(T t, bool& inside) {
    // Each branch is computed only where a lane takes it.
    const T a = absOf(t);
    const T within = le(a, k<T>(3.f));
    inside = all(within);
    if (inside) return tanhPoly(mul(t, t));
    return select(within, tanhPoly(mul(t, t)), divExact(k<T>(1.f), a));
}

/** tanhFromRatio(t, ratio) where `inside` is what tanhRatio(t) told: within +-3 in every lane (and
 * so no NaN) the value is the product itself. */
template <class T>
TZM_INLINE T tanhFromRatio(T t, T ratio, bool inside) {
    return inside ? mul(t, ratio) : tanhFromRatio(t, ratio);
}

/** A voicing's constants in every lane, made once for a group's steps: read from the voicing
 * itself they would be loaded and spread again at every use, since the step's stores could reach
 * them. */
template <int N>
struct Voicing {
    using T = Lanes<N>;
    T scale, lowpassWeight, nodeScale, amplifierGain;
    T slopePositive, slopeNegative;
    T upperRail, lowerRail;  // railPositive and -railNegative, the bounds of the nodes
    T upperRailNegated;      // -railPositive, where the amplifier sits below zero
    T kneeTop, kneeBottom;   // where the integrators' soft saturation begins
};

TZM_INLINE Voicing<1> voicingOf(const Constants& c) {
    return {set(c.scale),         set(c.lowpassWeight),       set(c.nodeScale),          set(c.amplifierGain),
            set(c.slopePositive), set(c.slopeNegative),       set(c.railPositive),       set(-c.railNegative),
            set(-c.railPositive), set(c.railPositive - 0.3f), set(0.3f - c.railNegative)};
}

/** Two groups' structs of V fields as one struct of V2 fields, and back. */
template <template <int> class S>
TZM_INLINE S<2> pair(const S<1>& a, const S<1>& b) {
    constexpr size_t n = sizeof(S<1>) / sizeof(V);
    static_assert(sizeof(S<2>) == n * sizeof(V2));
    S<2> out;
    const V* va = reinterpret_cast<const V*>(&a);
    const V* vb = reinterpret_cast<const V*>(&b);
    V2* vo = reinterpret_cast<V2*>(&out);
    for (size_t i = 0; i < n; ++i) vo[i] = {va[i], vb[i]};
    return out;
}

template <template <int> class S>
TZM_INLINE void unpair(const S<2>& in, S<1>& a, S<1>& b) {
    constexpr size_t n = sizeof(S<1>) / sizeof(V);
    const V2* vi = reinterpret_cast<const V2*>(&in);
    V* va = reinterpret_cast<V*>(&a);
    V* vb = reinterpret_cast<V*>(&b);
    for (size_t i = 0; i < n; ++i) {
        va[i] = vi[i].v[0];
        vb[i] = vi[i].v[1];
    }
}

template <int N>
struct Amplifier {
    using T = Lanes<N>;
    T value, slope;
};

template <class T>
TZM_INLINE Amplifier<groupsOf<T>> amplifier(const Voicing<groupsOf<T>>& c, T z) {
    // Both slopes' products are taken and the one that applies chosen: the multiplication then
    // waits only on z, not on the comparison and the choice of slope.
    const T zero = k<T>(0.f);
    const T positive = gt(z, zero);
    const T arg = select(positive, mul(c.slopePositive, z), mul(c.slopeNegative, z));
    const T rail = select(positive, c.lowerRail, c.upperRailNegated);
    const T th = mul(arg, tanhPoly(mul(arg, arg)));
    const T value = mul(rail, th), slope = mul(c.amplifierGain, sub(mul(th, th), k<T>(1.f)));
    // Off the rails in every lane, the choices below would all fall on these; so they would for
    // a NaN, which the test sends the long way.
    if (all(le(absOf(arg), k<T>(3.f)))) return {value, slope};
    // On a rail the value is the rail times the sign of arg, 1 or -1 there (|arg| > 3): the rail
    // with its sign flipped where arg's is set, exactly what the product with -1 does.
    const T onRail = gt(absOf(arg), k<T>(3.f));
    const T railed = xorOf(rail, andOf(arg, k<T>(-0.f)));
    return {select(onRail, railed, value), andNotOf(onRail, slope)};
}

/** 2^x and 2^-x for |x| well inside the exponent range, as the scalar form computes them there.
 * x + 1.5 2^23 holds x rounded to an integer r in its last bits, and x - r is exact and within
 * +-0.5; where it is below zero floor(x) is r - 1 and x - floor(x) rounds the same value as
 * (x - r) + 1. For -x the rounding is -r (ties go to even either way) and the difference is
 * -(x - r), so the second power needs no rounding of its own. Adding 0 where a difference is not
 * below zero changes no bits of the polynomial's result. */
TZM_INLINE void exp2Pair(V x, V& up, V& down) {
    const V shift = set(0x1.8p23f), one = set(1.f), zero = _mm_setzero_ps();
    const V shifted = add(x, shift);
    const V fromNearest = sub(x, sub(shifted, shift));
    const __m128i nearest = _mm_sub_epi32(_mm_castps_si128(shifted), _mm_castps_si128(shift));
    const V below = lt(fromNearest, zero), above = gt(fromNearest, zero);
    // below and above are -1 where true.
    up = exp2Lanes(add(fromNearest, andOf(below, one)), _mm_add_epi32(nearest, _mm_castps_si128(below)));
    down = exp2Lanes(add(neg(fromNearest), andOf(above, one)),
                     _mm_add_epi32(_mm_sub_epi32(_mm_setzero_si128(), nearest), _mm_castps_si128(above)));
}

TZM_INLINE void exp2Pair(V2 x, V2& up, V2& down) {
    exp2Pair(x.v[0], up.v[0], down.v[0]);
    exp2Pair(x.v[1], up.v[1], down.v[1]);
}

template <int N>
struct Diode {
    using T = Lanes<N>;
    T current, conductance;
};

/** The diode pair's current and conductance by the series of sinh and cosh, for |a| < 0.5. */
template <class T>
TZM_INLINE Diode<groupsOf<T>> smallDiode(T a) {
    const T a2 = mul(a, a);
    const T sinh = mul(a, add(k<T>(1.f), mul(a2, add(k<T>(1.f / 6.f), divExact(a2, k<T>(120.f))))));
    const T cosh = add(k<T>(1.f), mul(a2, add(k<T>(0.5f), divExact(a2, k<T>(24.f)))));
    return {mul(k<T>(1.3608e-4f), sinh), add(k<T>(1.f), mul(k<T>(0.0030044573f), cosh))};
}

template <class T>
TZM_INLINE Diode<groupsOf<T>> diodePair(T u) {
    // Each choice below is made only where some lane takes its other side: where none does, the
    // choice would give the value it passes on.
    // One comparison of the magnitude tells whether every lane is inside +-1.3587811; a NaN is
    // not, and goes the long way, where it is neither below nor above and so takes the same values.
    const bool inRange = all(le(absOf(u), k<T>(1.3587811f)));
    const T below = lt(u, k<T>(-1.3587811f)), big = gt(u, k<T>(1.3587811f));
    const T scaled = mul(k<T>(22.078611f), u);
    const T a = inRange ? scaled : select(below, k<T>(-30.f), scaled);
    const T small = lt(absOf(a), k<T>(0.5f));
    if (all(small) && inRange) return smallDiode(a);
    T current = k<T>(0.f), conductance = k<T>(0.f);
    if (!all(small)) {
        // Beyond the clamp at -30 both exponentials stay normal floats.
        // -a 1.4426950 is -(a 1.4426950) exactly.
        T ep, em;
        exp2Pair(mul(a, k<T>(1.4426950f)), ep, em);
        current = mul(k<T>(6.804e-5f), sub(ep, em));
        conductance = add(k<T>(1.f), mul(k<T>(0.0015022287f), add(ep, em)));
    }
    if (!none(small)) {
        const Diode<groupsOf<T>> d = smallDiode(a);
        current = select(small, d.current, current);
        conductance = select(small, d.conductance, conductance);
    }
    if (!inRange) {
        current = select(big, k<T>(7.271068e8f), current);
        conductance = select(big, k<T>(1.6053509e10f), conductance);
    }
    return {current, conductance};
}

/** std::clamp(v, lo, hi) for bounds lo <= hi that are not NaN, in two operations: min(hi, v) is
 * hi < v ? hi : v, and max(lo, w) is lo > w ? lo : w, which takes lo exactly where v < lo (there
 * w is v) and passes a NaN v through as the comparisons fail. */
template <class T>
TZM_INLINE T clampBetween(T v, T lo, T hi) {
    return maxOf(lo, minOf(hi, v));
}

template <class T>
TZM_INLINE T Q(T x) {
    return divExact(mul(x, add(mul(x, x), k<T>(27.f))), add(mul(mul(k<T>(9.f), x), x), k<T>(27.f)));
}

template <class T>
TZM_INLINE T railSaturate(T w, const Voicing<groupsOf<T>>& c) {
    const T top = c.kneeTop;
    const T bottom = c.kneeBottom;
    const T high = gt(w, top), low = lt(w, bottom);
    // A lane is near one rail at most, and each knee costs two divisions: each is worked out only
    // where some lane is past it.
    const T knee = k<T>(0.90000004f);
    T out = w;
    if (!none(high)) {
        const T eTop = sub(w, top);
        const T upper =
            select(gt(eTop, knee), c.upperRail, add(top, mul(k<T>(0.3f), Q(divExact(eTop, k<T>(0.3f))))));
        out = select(high, upper, out);
    }
    if (!none(low)) {
        const T eBottom = sub(bottom, w);
        const T lower = select(gt(eBottom, knee), c.lowerRail,
                               sub(bottom, mul(k<T>(0.3f), Q(divExact(eBottom, k<T>(0.3f))))));
        out = select(low, lower, out);
    }
    return out;
}

/** The state of four filters, one per lane. */
template <int N>
struct State {
    using T = Lanes<N>;
    T dcCoef, s1, s2, couplingState, dcLevel, highpass, bandpass, diodeVoltage, sum, ratioHigh, ratioBand,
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
static_assert(stateIsContiguous() && sizeof(State<1>) == std::size(kStateOffsets) * sizeof(V));

float* stateOf(TzmFilter* f) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(f) + kStateOffsets[0]);
}

TZM_INLINE State<1> load(const std::array<TzmFilter*, 4>& f) {
    State<1> s;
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

TZM_INLINE void store(const std::array<TzmFilter*, 4>& f, const State<1>& s) {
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
template <int N>
struct Params {
    using T = Lanes<N>;
    T g, k, b0, b1, a1;
    T P1g;       // lowpassWeight g
    T kPlusP1g;  // k + lowpassWeight g
};

/** The nodes of the circuit for a guess y of the highpass node. */
template <int N>
struct Nodes {
    using T = Lanes<N>;
    T m, u, l, z, ratioHigh, ratioBand;
    Diode<N> d;
    bool highInside, bandInside;  // as tanhRatio tells for ratioHigh and ratioBand
};

template <class T>
TZM_INLINE Nodes<groupsOf<T>> evaluate(const Voicing<groupsOf<T>>& c, const State<groupsOf<T>>& s,
                                       const Params<groupsOf<T>>& p, T hp, T y) {
    Nodes<groupsOf<T>> n;
    const T S = c.scale;
    n.ratioHigh = tanhRatio(mul(S, y), n.highInside);
    n.m = add(s.s1, mul(mul(p.g, y), n.ratioHigh));
    n.u = add(s.couplingState, mul(p.b0, n.m));
    n.ratioBand = tanhRatio(mul(S, n.m), n.bandInside);
    n.l = add(s.s2, mul(mul(p.g, n.m), n.ratioBand));
    n.d = diodePair(n.u);
    const T inner =
        add(add(add(add(add(y, hp), n.u), mul(mul(p.k, n.m), n.ratioBand)), mul(c.lowpassWeight, n.l)),
            n.d.current);
    n.z = mul(c.nodeScale, inner);
    return n;
}

/** One damped Newton step on y; `step` is what it moved before the clamp. */
template <class T>
TZM_INLINE T newtonStep(const Voicing<groupsOf<T>>& c, const Params<groupsOf<T>>& p,
                        const Nodes<groupsOf<T>>& n, T y, T& step) {
    const Amplifier<groupsOf<T>> a = amplifier(c, n.z);
    const T e = sub(y, a.value);
    const T S = c.scale;
    const T ty = tanhFromRatio(mul(S, y), n.ratioHigh, n.highInside);
    const T tm = tanhFromRatio(mul(S, n.m), n.ratioBand, n.bandInside);
    const T one = k<T>(1.f);
    const T inner = add(mul(sub(one, mul(tm, tm)), p.kPlusP1g), mul(p.b0, n.d.conductance));
    const T J = mul(mul(c.nodeScale, a.slope), add(one, mul(mul(p.g, sub(one, mul(ty, ty))), inner)));
    // J > 0.75 ? 0.25 : 1 - J. For J in (0.75, 2] the difference is exact and below 0.25, beyond
    // it is below -1, and elsewhere it rounds to 0.25 or more: the larger of 0.25 and 1 - J is the
    // same value, and a NaN J, the second operand, passes through. Where no lane is below 0.25 that
    // larger one is the difference itself, and the division need not wait for the choice.
    const T difference = sub(one, J);
    const T dn = none(lt(difference, k<T>(0.25f))) ? difference : maxOf(k<T>(0.25f), difference);
    step = divExact(e, dn);
    // The same for the clamp of the step, which lets a NaN through as the plain step does (a NaN
    // takes the clamp).
    const bool within = all(le(absOf(step), k<T>(2.f)));
    return sub(y, within ? step : clampBetween(step, k<T>(-2.f), k<T>(2.f)));
}

template <class T>
TZM_INLINE T predict(const Voicing<groupsOf<T>>& c, const State<groupsOf<T>>& s, const Params<groupsOf<T>>& p,
                     T hp) {
    const T P1 = c.lowpassWeight, P9 = c.nodeScale, one = k<T>(1.f);
    // The conductance and the damping below are chosen lane by lane only where some lane needs it;
    // where no lane conducts G is 1 in every lane, and a product with it the other factor itself.
    // A NaN voltage takes the choice, where G is 1 as well.
    const bool linear = all(le(absOf(s.diodeVoltage), k<T>(0.2f)));
    const T G = linear ? one
                       : select(gt(absOf(s.diodeVoltage), k<T>(0.2f)),
                                add(one, divExact(s.diodeCurrent, s.diodeVoltage)), one);
    const Amplifier<groupsOf<T>> a0 = amplifier(c, s.sum);
    const T rB = s.ratioBand, rH = s.ratioHigh;
    const T coupling = add(s.couplingState, mul(p.b0, s.s1));
    const T B = add(add(add(hp, mul(mul(p.k, rB), s.s1)), mul(P1, add(s.s2, mul(mul(rB, p.g), s.s1)))),
                    linear ? coupling : mul(G, coupling));
    const T b0G = linear ? p.b0 : mul(p.b0, G);
    const T Jp =
        mul(mul(P9, a0.slope), add(one, mul(mul(p.g, rH), add(add(mul(p.k, rB), mul(p.P1g, rB)), b0G))));
    const T dp =
        all(le(Jp, k<T>(0.95f))) ? sub(one, Jp) : select(gt(Jp, k<T>(0.95f)), k<T>(0.05f), sub(one, Jp));
    return divExact(add(a0.value, mul(a0.slope, sub(mul(P9, B), s.sum))), dp);
}

/** One step at the 4x rate of a group of four filters (T = V) or of two groups side by side (T =
 * V2), each lane as TzmFilter::process computes it. */
template <class T>
TZM_INLINE void step(const Voicing<groupsOf<T>>& c, State<groupsOf<T>>& s, const Params<groupsOf<T>>& p, T x,
                     T& l, T& m, T& h) {
    const T hp = sub(x, s.dcLevel);
    s.dcLevel = add(s.dcLevel, mul(s.dcCoef, hp));
    const T yp = predict(c, s, p, hp);
    T step0;
    const T y0 = newtonStep(c, p, evaluate(c, s, p, hp, yp), yp, step0);
    // A small first step ends the iteration; the second is taken only where it was not.
    // -0.5 < step0 < 0.5, false for a NaN as either comparison is.
    const T settled = lt(absOf(step0), k<T>(0.5f));
    T y = y0;
    if (!all(settled)) {
        T step1;
        y = select(settled, y0, newtonStep(c, p, evaluate(c, s, p, hp, y0), y0, step1));
    }
    // Off the rails in every lane the clamp would pass y as it is.
    if (!none(orOf(gt(y, c.upperRail), lt(y, c.lowerRail)))) y = clampBetween(y, c.lowerRail, c.upperRail);
    const Nodes<groupsOf<T>> n = evaluate(c, s, p, hp, y);
    s.s1 = railSaturate(sub(mul(k<T>(2.f), n.m), s.s1), c);
    s.s2 = railSaturate(sub(mul(k<T>(2.f), n.l), s.s2), c);
    s.couplingState = sub(mul(p.b1, n.m), mul(p.a1, n.u));
    s.highpass = y;
    s.bandpass = n.m;
    s.diodeVoltage = n.u;
    s.sum = n.z;
    s.ratioHigh = n.ratioHigh;
    s.ratioBand = n.ratioBand;
    s.diodeCurrent = n.d.current;
    l = n.l;
    m = n.m;
    h = y;
}

TZM_INLINE Params<1> paramsOf(const LaneInputs& in, const Voicing<1>& c) {
    Params<1> p;
    p.g = in.g;
    p.k = in.k;
    p.b0 = in.b0;
    p.b1 = in.b1;
    p.a1 = in.a1;
    p.P1g = mul(c.lowpassWeight, p.g);
    p.kPlusP1g = add(p.k, p.P1g);
    return p;
}

void putOut(V l, V m, V h, int t, LaneResults& out) {
    out.lowpass[t] = l;
    out.bandpass[t] = m;
    out.highpass[t] = h;
}

void runGroup(LaneGroup& group) {
    State<1> s = load(group.filters);
    const Voicing<1> c = voicingOf(*group.filters[0]->constants);
    const Params<1> p = paramsOf(group.in, c);
    for (int t = 0; t < 4; ++t) {
        V l, m, h;
        step(c, s, p, group.in.x[t], l, m, h);
        putOut(l, m, h, t, group.out);
    }
    store(group.filters, s);
}

/** Two groups over their four samples each, their steps side by side. */
void runGroups(LaneGroup& a, LaneGroup& b) {
    State<1> sa = load(a.filters), sb = load(b.filters);
    const Voicing<1> ca = voicingOf(*a.filters[0]->constants), cb = voicingOf(*b.filters[0]->constants);
    State<2> s = pair(sa, sb);
    const Voicing<2> c = pair(ca, cb);
    const Params<2> p = pair(paramsOf(a.in, ca), paramsOf(b.in, cb));
    for (int t = 0; t < 4; ++t) {
        V2 l, m, h;
        step(c, s, p, V2{a.in.x[t], b.in.x[t]}, l, m, h);
        putOut(l.v[0], m.v[0], h.v[0], t, a.out);
        putOut(l.v[1], m.v[1], h.v[1], t, b.out);
    }
    unpair(s, sa, sb);
    store(a.filters, sa);
    store(b.filters, sb);
}

}  // namespace

void processLanes(const std::array<TzmFilter*, 4>& filters, const std::array<LaneInput, 4>& in,
                  std::array<std::array<Outputs3, 4>, 4>& out) {
    LaneGroup group{filters, {}, {}};
    const auto lanesOf = [&in](auto field) {
        return _mm_setr_ps(field(in[0]), field(in[1]), field(in[2]), field(in[3]));
    };
    for (int t = 0; t < 4; ++t) group.in.x[t] = lanesOf([t](const LaneInput& i) { return i.x[t]; });
    group.in.g = lanesOf([](const LaneInput& i) { return i.g; });
    group.in.k = lanesOf([](const LaneInput& i) { return i.k; });
    group.in.b0 = lanesOf([](const LaneInput& i) { return i.h.b0; });
    group.in.b1 = lanesOf([](const LaneInput& i) { return i.h.b1; });
    group.in.a1 = lanesOf([](const LaneInput& i) { return i.h.a1; });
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
    for (; g + 2 <= groups.size(); g += 2) runGroups(groups[g], groups[g + 1]);
    if (g < groups.size()) runGroup(groups[g]);
}

}  // namespace tzm

#undef TZM_INLINE
