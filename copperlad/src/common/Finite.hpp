#pragma once
// Finite values from anything a cable, a file or a patch hands in. std::clamp lets NaN through
// (every comparison with it is false), so a clamp that must hold a value in range tests for a
// finite value first and gives a fallback for anything else.
#include <algorithm>
#include <cmath>
#include <concepts>

namespace copperlad {

/** v when it is finite, otherwise fallback. */
template <std::floating_point Real>
inline Real finiteOr(Real v, Real fallback) {
    return std::isfinite(v) ? v : fallback;
}

/** v when it is finite, otherwise 0. */
template <std::floating_point Real>
inline Real finiteOr0(Real v) {
    return finiteOr(v, Real(0));
}

/** v held in [lo, hi] when it is finite, otherwise fallback (which need not lie in the range). */
template <std::floating_point Real>
inline Real clampFinite(Real v, Real lo, Real hi, Real fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

/** v held in [lo, hi] as std::clamp holds it (an infinite v takes the nearer bound), and fallback
 * (which need not lie in the range) when v is NaN, which std::clamp would let through. */
template <std::floating_point Real>
inline Real clampNaNOr(Real v, Real lo, Real hi, Real fallback) {
    return std::isnan(v) ? fallback : std::clamp(v, lo, hi);
}

/** v unless it is NaN, then fallback; infinities pass. */
template <std::floating_point Real>
inline Real notNaNOr(Real v, Real fallback) {
    return std::isnan(v) ? fallback : v;
}

/** A voltage held in the ±10 V of a cable; anything not finite reads 0 V. */
template <std::floating_point Real>
inline Real clampVolts(Real v) {
    return clampFinite(v, Real(-10), Real(10), Real(0));
}

}  // namespace copperlad
