#pragma once
// One step of Tazmel's filter at the 4x rate, written once over a lanes type T: float for one filter,
// lanes::V for four filters of one voicing side by side, lanes::Groups<2> for two such groups whose
// dependent chains interleave. Every lane computes the bits that one filter computes alone.
//
// Where a value has a common and a rare side, the step computes the common one and tests whether any
// lane needs the other: for vectors that test spares the rare side's work in the usual case, and for
// one float the test is the branch itself, so the choice after it falls on the rare side alone.
#include "filters/LaneOps.hpp"
#include "filters/TzmFilter.hpp"

#include <cstddef>
#include <type_traits>

namespace tzm::steps {

using namespace lanes;

/** The two polynomials' six coefficients each, highest power first, for both ways of stepping them
 * (hornerPlusOne, and hornerByLanes on armv7); two lanes of padding, so that each array loads as two
 * whole vectors. */
alignas(16) inline constexpr float kTanhCoefficients[8] = {
    5.0602503e-6f, -0.00016927836f, 0.0023326103f, -0.017556319f, 0.083306044f, -0.29040682f, 0.f, 0.f};
// The exp2 coefficients, and in lane 6 the shift that rounds to an integer (see exp2Pair).
alignas(16) inline constexpr float kExp2Coefficients[8] = {
    0.0001540353f, 0.0013333558f, 0.009618129f, 0.05550411f, 0.2402265f, 0.6931472f, 0x1.8p23f, 0.f};

/** 1 + p after the polynomial's steps p = x (c[i] + p) for i = 1 .. 5, from p = x c[0]. */
template <class T>
LANES_INLINE T hornerPlusOne(T x, const float (&c)[8]) {
    T p = mul(x, broadcast<T>(c[0]));
#pragma GCC unroll 5
    for (int i = 1; i < 6; ++i) p = mul(x, add(broadcast<T>(c[i]), p));
    return add(broadcast<T>(1.f), p);
}

#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
/** A polynomial's steps p = x (c + p) for the coefficients c in lanes 1 .. 5 of `c`, from
 * p = x c[0]. A coefficient's sum is taken as a multiply-accumulate of it by one, p + 1 c: the
 * product is c exactly and the sum the same as c + p, while the six coefficients come in two
 * registers rather than one load each, which the steps would otherwise repeat at every use. */
LANES_INLINE V hornerByLanes(V x, const float32x4_t (&c)[2], float32x4_t one) {
    V p = vmulq_lane_f32(x, vget_low_f32(c[0]), 0);
    p = mul(x, vmlaq_lane_f32(p, one, vget_low_f32(c[0]), 1));
    p = mul(x, vmlaq_lane_f32(p, one, vget_high_f32(c[0]), 0));
    p = mul(x, vmlaq_lane_f32(p, one, vget_high_f32(c[0]), 1));
    p = mul(x, vmlaq_lane_f32(p, one, vget_low_f32(c[1]), 0));
    return mul(x, vmlaq_lane_f32(p, one, vget_low_f32(c[1]), 1));
}

/** Six coefficients, the last two lanes unused. */
LANES_INLINE void coefficients(const float (&c)[8], float32x4_t (&out)[2]) {
    out[0] = vld1q_f32(c);
    out[1] = vld1q_f32(c + 4);
}

#endif

/** P(w), with t P(t^2) the tanh approximation within +-3. */
template <class T>
LANES_INLINE T tanhPoly(T w) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    if constexpr (std::is_same_v<T, V>) {
        float32x4_t c[2];
        coefficients(kTanhCoefficients, c);
        const float32x4_t one = vdupq_n_f32(1.f);
        return add(one, hornerByLanes(w, c, one));
    }
#endif
    return hornerPlusOne(w, kTanhCoefficients);
}

/** tanh(t) / t: P(t^2) within +-3, 1 / |t| beyond. `inside` tells whether no lane is beyond (a NaN
 * is not), where tanhFromRatio is the product alone. */
template <class T>
LANES_INLINE T tanhRatio(T t, bool& inside) {
    const auto beyond = absAbove(t, broadcast<T>(3.f));
    inside = none(beyond);
    if (inside) return tanhPoly(mul(t, t));
    return select(beyond, divExact(broadcast<T>(1.f), absOf(t)), tanhPoly(mul(t, t)));
}

/** tanh(t) from t and its tanhRatio, with what tanhRatio told of `inside`: within +-3 that ratio is
 * the very polynomial the approximation multiplies by t, so it is not evaluated twice; beyond, the
 * value is 1 with the sign of t. */
template <class T>
LANES_INLINE T tanhFromRatio(T t, T ratio, bool inside) {
    const T product = mul(t, ratio);
    if (inside) return product;
    return select(absAbove(t, broadcast<T>(3.f)), orOf(broadcast<T>(1.f), andOf(t, broadcast<T>(-0.f))),
                  product);
}

/** A voicing's constants in every lane, made once for a group's steps: read from the voicing itself
 * they would be loaded and spread again at every use, since the step's stores could reach them. */
template <int W>
struct Voicing {
    using T = Lanes<W>;
    T scale, lowpassWeight, nodeScale, amplifierGain;
    T slopePositive, slopeNegative;
    T upperRail, lowerRail;  // railPositive and -railNegative, the bounds of the nodes
    T upperRailNegated;      // -railPositive, where the amplifier sits below zero
    T kneeTop, kneeBottom;   // where the integrators' soft saturation begins
};

template <class T>
LANES_INLINE Voicing<widthOf<T>> voicingOf(const Constants& c) {
    return {broadcast<T>(c.scale),
            broadcast<T>(c.lowpassWeight),
            broadcast<T>(c.nodeScale),
            broadcast<T>(c.amplifierGain),
            broadcast<T>(c.slopePositive),
            broadcast<T>(c.slopeNegative),
            broadcast<T>(c.railPositive),
            broadcast<T>(-c.railNegative),
            broadcast<T>(-c.railPositive),
            broadcast<T>(c.railPositive - 0.3f),
            broadcast<T>(0.3f - c.railNegative)};
}

template <int W>
struct Amplifier {
    using T = Lanes<W>;
    T value, slope;
};

/** The summing amplifier at node voltage z and its slope; where the tanh argument is beyond +-3 it
 * sits on a rail with slope 0. */
template <class T>
LANES_INLINE Amplifier<widthOf<T>> amplifier(const Voicing<widthOf<T>>& c, T z) {
    // Both slopes' products are taken and the one that applies chosen: the multiplication then
    // waits only on z, not on the comparison and the choice of slope.
    const auto positive = gt(z, broadcast<T>(0.f));
    const T arg = select(positive, mul(c.slopePositive, z), mul(c.slopeNegative, z));
    const T rail = select(positive, c.lowerRail, c.upperRailNegated);
    const T th = mul(arg, tanhPoly(mul(arg, arg)));
    const T value = mul(rail, th), slope = mul(c.amplifierGain, sub(mul(th, th), broadcast<T>(1.f)));
    // A NaN argument is not on a rail, and takes the values above.
    const auto onRail = absAbove(arg, broadcast<T>(3.f));
    if (none(onRail)) return {value, slope};
    // On a rail the value is the rail times the sign of arg, 1 or -1 there (|arg| > 3): the rail
    // with its sign flipped where arg's is set, exactly what the product with -1 does.
    const T railed = xorOf(rail, andOf(arg, broadcast<T>(-0.f)));
    return {select(onRail, railed, value), andNotOf(onRail, slope)};
}

/** 2^f for f in [0, 1) times the power 2^n in four lanes. */
LANES_INLINE V exp2Lanes(V f, __m128i n) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    float32x4_t c[2];
    coefficients(kExp2Coefficients, c);
    const float32x4_t one = vdupq_n_f32(1.f);
    const V p = add(one, hornerByLanes(f, c, one));
#else
    const V p = hornerPlusOne(f, kExp2Coefficients);
#endif
    return mul(p, _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(n, _mm_set1_epi32(127)), 23)));
}

/** 2^x and 2^-x for |x| < 64, where both are normal floats: 2^floor(x) times the polynomial of the
 * fraction x - floor(x). x + 1.5 2^23 holds x rounded to an integer r in its last bits, and x - r is
 * exact and within +-0.5; where it is below zero floor(x) is r - 1 and x - floor(x) rounds the same
 * value as (x - r) + 1. The same fraction and power as through floor, in fewer dependent steps than
 * its conversions. One float takes x and -x in two lanes of one vector. */
LANES_INLINE void exp2Pair(float x, float& up, float& down) {
    const V shift = set(0x1.8p23f);
    const V v = xorOf(set(x), _mm_setr_ps(0.f, -0.f, 0.f, 0.f));
    const V shifted = add(v, shift);
    const V fromNearest = sub(v, sub(shifted, shift));
    const V below = lt(fromNearest, _mm_setzero_ps());
    // Adding 0 where x - r is not below zero changes no bits of the polynomial's result; below is
    // -1 where true.
    const V f = add(fromNearest, andOf(below, set(1.f)));
    const __m128i n = _mm_add_epi32(_mm_sub_epi32(_mm_castps_si128(shifted), _mm_castps_si128(shift)),
                                    _mm_castps_si128(below));
    const V r = exp2Lanes(f, n);
    up = _mm_cvtss_f32(r);
    down = _mm_cvtss_f32(_mm_shuffle_ps(r, r, _MM_SHUFFLE(1, 1, 1, 1)));
}

/** The same for four lanes. For -x the rounding is -r (ties go to even either way) and the difference
 * is -(x - r), so the second power needs no rounding of its own. */
LANES_INLINE void exp2Pair(V x, V& up, V& down) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    // Spread from the coefficients' register, which the polynomials load anyway.
    const V shift = vdupq_lane_f32(vget_high_f32(vld1q_f32(kExp2Coefficients + 4)), 0);
#else
    const V shift = set(0x1.8p23f);
#endif
    const V one = set(1.f), zero = _mm_setzero_ps();
    const V shifted = add(x, shift);
    const V fromNearest = sub(x, sub(shifted, shift));
    const __m128i nearest = _mm_sub_epi32(_mm_castps_si128(shifted), _mm_castps_si128(shift));
    const V below = lt(fromNearest, zero), above = gt(fromNearest, zero);
    // below and above are -1 where true.
    up = exp2Lanes(add(fromNearest, andOf(below, one)), _mm_add_epi32(nearest, _mm_castps_si128(below)));
    down = exp2Lanes(add(neg(fromNearest), andOf(above, one)),
                     _mm_add_epi32(_mm_sub_epi32(_mm_setzero_si128(), nearest), _mm_castps_si128(above)));
}

template <int G>
LANES_INLINE void exp2Pair(const Groups<G>& x, Groups<G>& up, Groups<G>& down) {
    for (int g = 0; g < G; ++g) exp2Pair(x.v[g], up.v[g], down.v[g]);
}

/** The diode pair's constant factors, in the order of `DiodeFactor`. */
alignas(16) inline constexpr float kDiodeFactors[8] = {22.078611f, 1.4426950f,    6.804e-5f, 0.0015022287f,
                                                       1.3608e-4f, 0.0030044573f, 0.f,       0.f};
enum DiodeFactor {
    VOLTAGE_SCALE,
    LOG2_E,
    LARGE_CURRENT,
    LARGE_CONDUCTANCE,
    SMALL_CURRENT,
    SMALL_CONDUCTANCE
};

/** The product of diode factor F and x. Four lanes take it by one lane of a register that holds
 * the factors, where the product is the same, rather than one constant load for each use. */
template <int F, class T>
LANES_INLINE T diodeFactorTimes(T x) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    if constexpr (std::is_same_v<T, V>) {
        const float32x4_t f = vld1q_f32(kDiodeFactors + 4 * (F / 4));
        return vmulq_lane_f32(x, F % 4 < 2 ? vget_low_f32(f) : vget_high_f32(f), F % 2);
    }
#endif
    return mul(broadcast<T>(kDiodeFactors[F]), x);
}

template <int W>
struct Diode {
    using T = Lanes<W>;
    T current, conductance;
};

/** The diode pair's current and conductance by the series of sinh and cosh, for |a| < 0.5. */
template <class T>
LANES_INLINE Diode<widthOf<T>> smallDiode(T a) {
    const T a2 = mul(a, a);
    const T sinh = mul(
        a, add(broadcast<T>(1.f), mul(a2, add(broadcast<T>(1.f / 6.f), divExact(a2, broadcast<T>(120.f))))));
    const T cosh = add(broadcast<T>(1.f), mul(a2, add(broadcast<T>(0.5f), divExact(a2, broadcast<T>(24.f)))));
    return {diodeFactorTimes<SMALL_CURRENT>(sinh),
            add(broadcast<T>(1.f), diodeFactorTimes<SMALL_CONDUCTANCE>(cosh))};
}

/** The diode pair at a = 22.078611 u, for |a| <= 30: the series below 0.5, the exponentials from
 * there on. */
template <class T>
LANES_INLINE Diode<widthOf<T>> diodeAt(T a) {
    const auto small = absBelow(a, broadcast<T>(0.5f));
    if (all(small)) return smallDiode(a);
    // -a 1.4426950 is -(a 1.4426950) exactly.
    T ep, em;
    exp2Pair(diodeFactorTimes<LOG2_E>(a), ep, em);
    const Diode<widthOf<T>> large{diodeFactorTimes<LARGE_CURRENT>(sub(ep, em)),
                                  add(broadcast<T>(1.f), diodeFactorTimes<LARGE_CONDUCTANCE>(add(ep, em)))};
    if (none(small)) return large;
    const Diode<widthOf<T>> series = smallDiode(a);
    return {select(small, series.current, large.current),
            select(small, series.conductance, large.conductance)};
}

/** The diode pair's current and conductance at voltage u, its argument limited to +-30. */
template <class T>
LANES_INLINE Diode<widthOf<T>> diodePair(T u) {
    const T limit = broadcast<T>(1.3587811f);
    const T scaled = diodeFactorTimes<VOLTAGE_SCALE>(u);
    // A NaN is neither outside nor saturated, and takes the plain way.
    const auto outside = absAbove(u, limit);
    if (none(outside)) return diodeAt(scaled);
    const auto saturated = gt(u, limit);
    const Diode<widthOf<T>> top{broadcast<T>(7.271068e8f), broadcast<T>(1.6053509e10f)};
    if (all(saturated)) return top;
    const Diode<widthOf<T>> d = diodeAt(select(lt(u, neg(limit)), broadcast<T>(-30.f), scaled));
    return {select(saturated, top.current, d.current), select(saturated, top.conductance, d.conductance)};
}

/** x (x^2 + 27) / (9 x^2 + 27), which reaches 1 at x = 3 with a slope of 0. */
template <class T>
LANES_INLINE T Q(T x) {
    return divExact(mul(x, add(mul(x, x), broadcast<T>(27.f))),
                    add(mul(mul(broadcast<T>(9.f), x), x), broadcast<T>(27.f)));
}

/** Past one rail's knee, where e is how far beyond the knee's start it is: the rail once e passes
 * 0.9, else the start moved toward the rail (up for the upper one) by 0.3 Q(e / 0.3). */
template <bool Upper, class T>
LANES_INLINE T pastKnee(T start, T e, T rail) {
    return choose(
        gt(e, broadcast<T>(0.90000004f)), LANES_SIDE { return rail; },
        LANES_SIDE {
            const T moved = mul(broadcast<T>(0.3f), Q(divExact(e, broadcast<T>(0.3f))));
            if constexpr (Upper)
                return add(start, moved);
            else
                return sub(start, moved);
        });
}

/** Soft saturation of an integrator update w near the rails (knee 0.3 V). */
template <class T>
LANES_INLINE T railSaturate(T w, const Voicing<widthOf<T>>& c) {
    const T top = c.kneeTop;
    const T bottom = c.kneeBottom;
    const auto high = gt(w, top), low = lt(w, bottom);
    // A lane is near one rail at most, and each knee costs two divisions: each is worked out only
    // where some lane is past it, and one float works out only the side of the knee it is on.
    T out = w;
    if (!none(high)) out = select(high, pastKnee<true>(top, sub(w, top), c.upperRail), out);
    if (!none(low)) out = select(low, pastKnee<false>(bottom, sub(bottom, w), c.lowerRail), out);
    return out;
}

/** A filter's state: as TzmFilter holds it, one filter in each lane. */
template <int W>
struct State {
    using T = Lanes<W>;
    T dcCoef, s1, s2, couplingState, dcLevel, highpass, bandpass, diodeVoltage, sum, ratioHigh, ratioBand,
        diodeCurrent;
};

/** A host sample's controls for its four steps, and the products of them the steps use. */
template <int W>
struct Params {
    using T = Lanes<W>;
    T g, k, b0, b1, a1;
    T P1g;       // lowpassWeight g
    T kPlusP1g;  // k + lowpassWeight g
};

template <class T>
LANES_INLINE Params<widthOf<T>> paramsOf(const Voicing<widthOf<T>>& c, T g, T kk, T b0, T b1, T a1) {
    const T P1g = mul(c.lowpassWeight, g);
    return {g, kk, b0, b1, a1, P1g, add(kk, P1g)};
}

/** The nodes of the circuit for a guess y of the highpass node. */
template <int W>
struct Nodes {
    using T = Lanes<W>;
    T m, u, l, z, ratioHigh, ratioBand;
    Diode<W> d;
    bool highInside, bandInside;  // as tanhRatio tells for ratioHigh and ratioBand
};

template <class T>
LANES_INLINE Nodes<widthOf<T>> evaluate(const Voicing<widthOf<T>>& c, const State<widthOf<T>>& s,
                                        const Params<widthOf<T>>& p, T hp, T y) {
    Nodes<widthOf<T>> n;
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

/** One damped Newton step on y; `moved` is the step before its limit to +-2. */
template <class T>
LANES_INLINE T newtonStep(const Voicing<widthOf<T>>& c, const Params<widthOf<T>>& p,
                          const Nodes<widthOf<T>>& n, T y, T& moved) {
    const Amplifier<widthOf<T>> a = amplifier(c, n.z);
    const T e = sub(y, a.value);
    const T S = c.scale;
    const T ty = tanhFromRatio(mul(S, y), n.ratioHigh, n.highInside);
    const T tm = tanhFromRatio(mul(S, n.m), n.ratioBand, n.bandInside);
    const T one = broadcast<T>(1.f);
    const T inner = add(mul(sub(one, mul(tm, tm)), p.kPlusP1g), mul(p.b0, n.d.conductance));
    const T J = mul(mul(c.nodeScale, a.slope), add(one, mul(mul(p.g, sub(one, mul(ty, ty))), inner)));
    // J > 0.75 ? 0.25 : 1 - J. For J in (0.75, 2] the difference is exact and below 0.25, beyond it
    // is below -1, and elsewhere it rounds to 0.25 or more: the larger of 0.25 and 1 - J is the same
    // value, and a NaN J, the second operand, passes through. Where no lane is below 0.25 that
    // larger one is the difference itself, and the division need not wait for the choice.
    const T difference = sub(one, J);
    const T dn =
        none(lt(difference, broadcast<T>(0.25f))) ? difference : maxOf(broadcast<T>(0.25f), difference);
    moved = divExact(e, dn);
    // The same for the limit of the step, which lets a NaN through as the plain step does (a NaN
    // takes the limit).
    const bool within = all(absAtMost(moved, broadcast<T>(2.f)));
    return sub(y, within ? moved : clampOf(moved, broadcast<T>(-2.f), broadcast<T>(2.f)));
}

/** The linearised predictor of the highpass node, from the ratios and the diode conductance of the
 * last step. */
template <class T>
LANES_INLINE T predict(const Voicing<widthOf<T>>& c, const State<widthOf<T>>& s, const Params<widthOf<T>>& p,
                       T hp) {
    const T P1 = c.lowpassWeight, P9 = c.nodeScale, one = broadcast<T>(1.f);
    // G = 1 + i / u where the last step's diodes conduct (|u| > 0.2; a NaN u does not), else 1;
    // where no lane conducts, a product with G is the other factor itself.
    const auto conducting = absAbove(s.diodeVoltage, broadcast<T>(0.2f));
    const bool linear = none(conducting);
    const T G = linear ? one : select(conducting, add(one, divExact(s.diodeCurrent, s.diodeVoltage)), one);
    const Amplifier<widthOf<T>> a0 = amplifier(c, s.sum);
    const T rB = s.ratioBand, rH = s.ratioHigh;
    const T coupling = add(s.couplingState, mul(p.b0, s.s1));
    const T B = add(add(add(hp, mul(mul(p.k, rB), s.s1)), mul(P1, add(s.s2, mul(mul(rB, p.g), s.s1)))),
                    linear ? coupling : mul(G, coupling));
    const T b0G = linear ? p.b0 : mul(p.b0, G);
    const T Jp =
        mul(mul(P9, a0.slope), add(one, mul(mul(p.g, rH), add(add(mul(p.k, rB), mul(p.P1g, rB)), b0G))));
    // 1 - Jp, or 0.05 where Jp > 0.95 (a NaN Jp is not).
    const auto damped = gt(Jp, broadcast<T>(0.95f));
    const T dp = none(damped) ? sub(one, Jp) : select(damped, broadcast<T>(0.05f), sub(one, Jp));
    return divExact(add(a0.value, mul(a0.slope, sub(mul(P9, B), s.sum))), dp);
}

/** One step at the 4x rate: the state advances, and l, m and h are the lowpass, bandpass and
 * highpass. */
template <class T>
LANES_INLINE void step(const Voicing<widthOf<T>>& c, State<widthOf<T>>& s, const Params<widthOf<T>>& p, T x,
                       T& l, T& m, T& h) {
    const T hp = sub(x, s.dcLevel);
    s.dcLevel = add(s.dcLevel, mul(s.dcCoef, hp));
    const T yp = predict(c, s, p, hp);
    T step0;
    const T y0 = newtonStep(c, p, evaluate(c, s, p, hp, yp), yp, step0);
    // A small first step ends the iteration; the second is taken only where it was not.
    // -0.5 < step0 < 0.5, false for a NaN as either comparison is.
    const auto settled = absBelow(step0, broadcast<T>(0.5f));
    T y = y0;
    if (!all(settled)) {
        T step1;
        y = select(settled, y0, newtonStep(c, p, evaluate(c, s, p, hp, y0), y0, step1));
    }
    // Off the rails in every lane the clamp would pass y as it is.
    if (!none(orOf(gt(y, c.upperRail), lt(y, c.lowerRail)))) y = clampOf(y, c.lowerRail, c.upperRail);
    const Nodes<widthOf<T>> n = evaluate(c, s, p, hp, y);
    // The nodes go to the state and the results before the integrators' saturation, whose tests
    // branch: values that had to be kept across them would wait in memory and be copied there.
    l = n.l;
    m = n.m;
    h = y;
    s.couplingState = sub(mul(p.b1, n.m), mul(p.a1, n.u));
    s.highpass = y;
    s.bandpass = n.m;
    s.diodeVoltage = n.u;
    s.sum = n.z;
    s.ratioHigh = n.ratioHigh;
    s.ratioBand = n.ratioBand;
    s.diodeCurrent = n.d.current;
    const T s1 = sub(mul(broadcast<T>(2.f), n.m), s.s1), s2 = sub(mul(broadcast<T>(2.f), n.l), s.s2);
    s.s1 = railSaturate(s1, c);
    s.s2 = railSaturate(s2, c);
}

}  // namespace tzm::steps
