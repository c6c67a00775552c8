#pragma once
// Rational saturators shared by the filter cores: no transcendental function, so they may run at
// the oversampled rate. Written once over a lanes type (float for one value, or LaneOps' vectors),
// each lane computing the bits the one-value call gives.
#include "filters/LaneOps.hpp"

namespace copperlad {

/** |x| and the powers of it that sigmoid and its slope share, with P(|x|). */
template <class T>
struct SigmoidPowers {
    T a, a2, a3, a4, p;
};

template <class T>
LANES_INLINE SigmoidPowers<T> sigmoidPowers(const T& x) {
    using namespace lanes;
    SigmoidPowers<T> w;
    w.a = absOf(x);
    w.a2 = mul(w.a, w.a);
    w.a3 = mul(w.a2, w.a);
    w.a4 = mul(w.a2, w.a2);
    w.p = add(add(add(add(broadcast<T>(1.f), mul(broadcast<T>(0.9249077f), w.a2)),
                      mul(broadcast<T>(0.4656791f), w.a3)),
                  mul(broadcast<T>(0.01502828f), w.a4)),
              mul(mul(broadcast<T>(1.142351f), w.a4), w.a));
    return w;
}

/** The magnitude of sigmoid. */
template <class T>
LANES_INLINE T sigmoidOfPowers(const SigmoidPowers<T>& w) {
    using namespace lanes;
    return selectComputed(
        gt(w.a, broadcast<T>(1.f)),
        [&]() __attribute__((always_inline)) {
            // The same value written as 1 - remainder, which keeps precision as it nears 1.
            return sub(broadcast<T>(1.f),
                       divExact(add(sub(add(sub(broadcast<T>(1.f), w.a), mul(broadcast<T>(0.9249077f), w.a2)),
                                        mul(broadcast<T>(0.1258952f), w.a3)),
                                    mul(broadcast<T>(0.01502828f), w.a4)),
                                w.p));
        },
        [&]() __attribute__((always_inline)) {
            return divExact(mul(w.a, add(add(broadcast<T>(1.f), mul(broadcast<T>(0.5915743f), w.a2)),
                                         mul(broadcast<T>(1.142351f), w.a4))),
                            w.p);
        });
}

/** y with the sign of x: for vectors the sign bit flipped where x is below zero, in three
 * operations (neg(y) there and y elsewhere, a NaN or a negative zero x included). */
template <class T>
LANES_INLINE T withSignOf(const T& x, const T& y) {
    using namespace lanes;
    return xorOf(y, andOf(lt(x, broadcast<T>(0.f)), broadcast<T>(-0.f)));
}
LANES_INLINE float withSignOf(float x, float y) {
    return lanes::signOf(x, y);
}

/** Odd, slope 1 at 0, tends to +-1. */
template <class T>
LANES_INLINE T sigmoidOf(const T& x) {
    return withSignOf(x, sigmoidOfPowers(sigmoidPowers(x)));
}

/** The exact derivative of sigmoid (even). */
template <class T>
LANES_INLINE T sigmoidSlopeOf(const T& x) {
    using namespace lanes;
    const SigmoidPowers<T> w = sigmoidPowers(x);
    const T dn =
        add(add(broadcast<T>(1.f), mul(broadcast<T>(1.7747229f), w.a2)), mul(broadcast<T>(5.7117553f), w.a4));
    const T dp = add(add(add(mul(broadcast<T>(1.8498154f), w.a), mul(broadcast<T>(1.3970373f), w.a2)),
                         mul(broadcast<T>(0.06011312f), w.a3)),
                     mul(broadcast<T>(5.7117553f), w.a4));
    // sigmoid(|x|) is the magnitude itself.
    return divExact(sub(dn, mul(dp, sigmoidOfPowers(w))), w.p);
}

/** Output limiter in volts: unchanged up to 8 V, a smooth knee to at most 11.7 V. */
template <class T>
LANES_INLINE T softLimitOf(const T& v) {
    using namespace lanes;
    const T a = absOf(v);
    const auto within = le(a, broadcast<T>(8.f));
    if (all(within)) return v;
    const T t = mul(sub(a, broadcast<T>(8.f)), broadcast<T>(0.2702703f));
    const T r = divExact(mul(t, add(mul(t, t), broadcast<T>(27.f))),
                         add(mul(mul(broadcast<T>(9.f), t), t), broadcast<T>(27.f)));
    const T y = select(le(a, broadcast<T>(19.099998f)),
                       add(broadcast<T>(8.f), mul(broadcast<T>(3.6999998f), r)), broadcast<T>(11.7f));
    return select(within, v, signOf(v, y));
}

inline float sigmoid(float x) {
    return sigmoidOf(x);
}
inline float sigmoidSlope(float x) {
    return sigmoidSlopeOf(x);
}
inline float softLimit(float v) {
    return softLimitOf(v);
}

}  // namespace copperlad
