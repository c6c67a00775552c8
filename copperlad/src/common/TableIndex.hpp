#pragma once
// Table indices made from floats. A cast of a value outside int32_t's range (or of NaN) is
// undefined and, on the targets, gives an index far outside any table; a knob turned far and a
// large CV together reach such values. Every lookup that takes its index from a float goes through
// here, so such a value reads the table's nearest end instead.
#include <concepts>
#include <cstdint>

namespace copperlad {

/** The whole part of x, as a cast to int32_t takes it (towards zero), held in [0, last]: 0 below
 * 0 and for NaN, last above last. Wherever the cast alone gives an index in [0, last], this gives
 * the same one. */
template <std::floating_point Real>
constexpr int32_t tableIndex(Real x, int32_t last) {
    if (!(x >= Real(0))) return 0;
    // In double, which holds every int32_t exactly, so a large end is compared without rounding.
    if (static_cast<double>(x) >= static_cast<double>(last)) return last;
    return static_cast<int32_t>(x);
}

}  // namespace copperlad
