#pragma once
// The steps of SoftCore, written once over a lanes type T: float for one core (SoftCore's own
// calls), LaneOps' vectors for four cores a lane each and its groups for several fours. Each lane
// of a vector computes the bits the one-core call computes for its core.
#include "filters/LaneOps.hpp"
#include "filters/Saturation.hpp"
#include "filters/SoftCore.hpp"

#include <type_traits>
#include <utility>

namespace kq31::steps {

using namespace lanes;
using copperlad::sigmoidOf;
using copperlad::sigmoidSlopeOf;
using copperlad::softLimitOf;

/** The shape a T's constants come from: one core's floats, or vectors of four cores (which every
 * group reads). */
template <class T>
using ShapeFor = ShapeOf<std::min(widthOf<T>, 1)>;

/** One core's constants as the steps read them, sh(&ShapeFor<float>::field): each from the
 * core where the step reads it. */
struct OneShape {
    const SoftCore& core;
    LANES_INLINE float operator()(float ShapeOf<0>::*field) const { return core.shapeField(field); }
};

template <class T>
struct Linearised {
    T d, m, c0;
};

/** Products of a section's coefficients that every step of a sample reads: g k and (1 + g)^2. */
template <class T>
struct Solve {
    T gk, w;
};

template <class T>
LANES_INLINE Solve<T> solveOf(const T& g, const T& k) {
    const T onePlusG = add(broadcast<T>(1.f), g);
    return {mul(g, k), mul(onePlusG, onePlusG)};
}

/** The resonance amount a stage takes: std::min(k, 3.5f), a NaN k included. */
template <class T>
LANES_INLINE T resonanceOf(const T& k) {
    return minOf(broadcast<T>(3.5f), k);
}

/** What a stage reads and carries: the constants (Sh), the two sections (S: s1, s2, v), the
 * coefficients of the sample. */
template <class Sh, class S>
struct Stages {
    using T = decltype(S::s1);
    Sh sh;
    S hp, lp;
    T gHp, gLp, kHp, kLp;
    decltype(solveOf(std::declval<T>(), std::declval<T>())) hpSolve, lpSolve;
};

/** The compressed resonance path k * bp * D(B), linearised around the previous bandpass value. */
template <class T, class Sh, class S>
LANES_INLINE Linearised<T> linearise(const Sh& sh, const S& s, const T& g) {
    const T u = sh(&ShapeFor<T>::satGain);
    const T asym = sh(&ShapeFor<T>::asym);
    const T v = s.v;
    const T b = mul(add(s.s2, mul(g, v)), u);
    const T ab = absOf(b);
    const T cubic = mul(mul(mul(sh(&ShapeFor<T>::quartic), b), b), b);
    const T den = add(add(add(broadcast<T>(1.f), mul(b, b)), mul(mul(asym, ab), b)), mul(cubic, b));
    const T d = divExact(broadcast<T>(1.f), den);
    // 4 w b^3 as four times w b^3: scaling by four is exact, and where w b^3 is too small for that
    // it is far below half a unit of the first term, so the sum rounds the same.
    const T shape = add(mul(broadcast<T>(2.f), add(b, mul(asym, ab))), mul(broadcast<T>(4.f), cubic));
    T m = mul(d, sub(broadcast<T>(1.f), mul(mul(mul(mul(d, u), g), v), shape)));
    m = clampOf(m, broadcast<T>(-2.f), broadcast<T>(1.f));
    return {d, m, sub(mul(v, d), mul(m, v))};
}

/** The section's implicit solve and state update shared by the high-pass and the OTA low-pass;
 * returns the band-pass, and the low-pass through `lp`. */
template <class T, class S>
LANES_INLINE T solveSection(S& s, const Linearised<T>& l, const T& x, const T& g, const Solve<T>& c, T& lp) {
    const T bp = divExact(add(add(s.s1, mul(g, sub(x, s.s2))), mul(c.gk, l.c0)), sub(c.w, mul(c.gk, l.m)));
    lp = add(s.s2, mul(g, bp));
    s.s1 = sub(mul(broadcast<T>(2.f), bp), s.s1);
    s.s2 = sub(mul(broadcast<T>(2.f), lp), s.s2);
    s.v = bp;
    return bp;
}

template <class T, class Sh, class S>
LANES_INLINE T highpass(const Sh& sh, S& s, const T& x, const T& g, const T& k, const Solve<T>& c) {
    const Linearised<T> l = linearise(sh, s, g);
    T lp;
    const T bp = solveSection(s, l, x, g, c, lp);
    const T y = add(add(sub(sub(x, mul(broadcast<T>(2.f), bp)), lp), mul(sh(&ShapeFor<T>::bandMix), bp)),
                    mul(k, add(l.c0, mul(l.m, bp))));
    return clampOf(y, broadcast<T>(-16.f), broadcast<T>(16.f));
}

template <class T, class Sh, class S>
LANES_INLINE T lowpassOta(const Sh& sh, S& s, const T& x, const T& g, const Solve<T>& c) {
    const Linearised<T> l = linearise(sh, s, g);
    T lp;
    solveSection(s, l, x, g, c, lp);
    return mul(sh(&ShapeFor<T>::outLevel), sigmoidOf(mul(lp, sh(&ShapeFor<T>::outLevelInv))));
}

template <class T, class Sh, class S>
LANES_INLINE T lowpassKorg(const Sh& sh, S& s, const T& x, const T& g, const T& k) {
    const Linearised<T> l = linearise(sh, s, g);
    const T km = mul(k, l.m);
    // The integrator is driven by a biased sigmoid of the highpass-like signal, unit slope at rest.
    const T g2 = add(g, broadcast<T>(2.f));
    const T z =
        add(sh(&ShapeFor<T>::korgBias),
            mul(add(sub(sub(x, s.s2), mul(g2, s.v)), mul(mul(k, s.v), l.d)), sh(&ShapeFor<T>::korgGainInv)));
    const T t = sigmoidOf(z);
    const T slopeInv = sh(&ShapeFor<T>::korgSlopeInv);
    const T q = clampOf(mul(sigmoidSlopeOf(z), slopeInv), broadcast<T>(0.f), broadcast<T>(1.f));
    const T h = mul(mul(sub(g2, km), g), q);
    const T drive =
        mul(mul(mul(sub(t, sh(&ShapeFor<T>::korgBiasSigmoid)), slopeInv), sh(&ShapeFor<T>::korgGain)), g);
    const T bp = divExact(add(add(s.s1, drive), mul(s.v, h)), add(h, broadcast<T>(1.f)));
    const T lp = add(s.s2, mul(g, bp));
    s.s1 = sub(mul(broadcast<T>(2.f), bp), s.s1);
    s.s2 = sub(mul(broadcast<T>(2.f), lp), s.s2);
    s.v = bp;
    const T a = absOf(lp);
    const T threshold = sh(&ShapeFor<T>::korgThreshold);
    return choose(
        le(a, threshold), [&]() __attribute__((always_inline)) { return lp; },
        [&]() __attribute__((always_inline)) {
            const T y = add(threshold, mul(sh(&ShapeFor<T>::korgSpan),
                                           sigmoidOf(mul(sub(a, threshold), sh(&ShapeFor<T>::korgSpanInv)))));
            return signOf(lp, y);
        });
}

/** One oversampled step: highpass, the family's lowpass and, with `clip`, the in-core limit. */
template <class T, class Sh, class S>
LANES_INLINE T step(Stages<Sh, S>& st, T x, bool korg, bool clip) {
    x = clampOf(x, broadcast<T>(-16.f), broadcast<T>(16.f));
    const T y1 = highpass(st.sh, st.hp, x, st.gHp, st.kHp, st.hpSolve);
    T y = korg ? lowpassKorg(st.sh, st.lp, y1, st.gLp, st.kLp)
               : lowpassOta(st.sh, st.lp, y1, st.gLp, st.lpSolve);
    if (clip) {
        const auto over = gt(absOf(y), st.sh(&ShapeFor<T>::clipThreshold));
        if (!none(over))
            y = select(
                over,
                mul(softLimitOf(mul(y, st.sh(&ShapeFor<T>::clipScale))), st.sh(&ShapeFor<T>::clipScaleInv)),
                y);
    }
    return y;
}

/** The drive clipper: the first-order antiderivative form of a hard clip at +-c of the input `in`
 * after the last one, both times the gain. The first case that holds is taken, in every lane; one
 * lane tests the cases in turn, and the quotient is computed only where a lane comes to it. */
template <class T>
LANES_INLINE T clip(const T& in, const T& last, const T& gain, const T& c) {
    const T xn = mul(in, gain);
    const T xo = mul(last, gain);
    const auto above = andThen(
        ge(xn, c), LANES_SIDE { return ge(xo, c); });
    return choose(
        above, LANES_SIDE { return c; },
        LANES_SIDE {
            const T negC = neg(c);
            const auto below = andThen(
                le(xn, negC), LANES_SIDE { return le(xo, negC); });
            return choose(
                below, LANES_SIDE { return negC; },
                LANES_SIDE {
                    const T half = mul(add(xn, xo), broadcast<T>(0.5f));
                    const auto close = lt(absOf(sub(xn, xo)), broadcast<T>(0.000001f));
                    return choose(
                        close, LANES_SIDE { return clampOf(half, negC, c); },
                        LANES_SIDE {
                            const auto within = andThen(
                                le(absOf(xn), c), LANES_SIDE { return le(absOf(xo), c); });
                            if (all(orOf(orOf(within, close), orOf(below, above)))) return half;
                            const auto antiderivative = [c](const T& v) __attribute__((always_inline)) {
                                const T a = absOf(v);
                                return select(le(a, c), mul(mul(v, v), broadcast<T>(0.5f)),
                                              sub(mul(c, a), mul(mul(c, c), broadcast<T>(0.5f))));
                            };
                            return select(within, half,
                                          divExact(sub(antiderivative(xn), antiderivative(xo)), sub(xn, xo)));
                        });
                });
        });
}

/** The dither added after the drive clipper where `on` is set: a tiny Nyquist-rate square wave
 * that lets the unlimited filter start from silence; elsewhere the sign and the value stay. */
template <class T, class M>
LANES_INLINE T dither(const T& x, T& sign, const M& on) {
    sign = select(on, neg(sign), sign);
    return select(on, add(x, mul(sign, broadcast<T>(0.00001f))), x);
}

/** Whether every one of the states is finite, lane by lane: a finite state times zero is zero, an
 * infinite or NaN one NaN, which alone is unequal to itself; one sum of those products and one
 * test tell it for all. */
template <class T, class... R>
LANES_INLINE Mask<T> allFinite(const T& first, const R&... rest) {
    const T zero = broadcast<T>(0.f);
    T sum = mul(first, zero);
    ((sum = add(sum, mul(rest, zero))), ...);
    return eq(sum, sum);
}

/** The DC blocker and the low shelf at the base rate. */
template <class T, int N>
LANES_INLINE T dcAndShelf(const T& y, DcShelfState<N>& s, const DcShelfCoefs<N>& c) {
    const T d = add(sub(y, s.x1), mul(c.r, s.y1));
    s.x1 = y;
    s.y1 = d;
    const T out = add(mul(c.b0, d), s.z1);
    s.z1 = add(sub(mul(c.b1, d), mul(c.a1, out)), s.z2);
    s.z2 = sub(mul(c.b2, d), mul(c.a2, out));
    return out;
}

}  // namespace kq31::steps
