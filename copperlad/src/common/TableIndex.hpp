#pragma once
// Table indices made from floats. A cast of a value outside int32_t's range (or of NaN) is
// undefined and, on the targets, gives an index far outside any table; a knob turned far and a
// large CV together reach such values. Every lookup that takes its index from a float goes through
// here, so such a value reads the table's nearest end instead.
#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace copperlad {

/** Whether 0 <= x < end, for a positive end, by one unsigned compare of the bits: those of the
 * non-negative values rise with the values, and those of the negative ones (-0 among them) and
 * of NaN read above any positive finite end's. So an index's usual case costs no float compare,
 * and NaN and every value past either end fall out of it together. */
template <std::floating_point Real>
constexpr bool inTableRange(Real x, Real end) {
    static_assert(sizeof(Real) == 4 || sizeof(Real) == 8, "a float or a double");
    using Bits = std::conditional_t<sizeof(Real) == 4, uint32_t, uint64_t>;
    return std::bit_cast<Bits>(x) < std::bit_cast<Bits>(end);
}

/** The whole part of x, as a cast to int32_t takes it (towards zero), held in [0, last]: 0 below
 * 0 and for NaN, last above last. Wherever the cast alone gives an index in [0, last], this gives
 * the same one. */
template <std::floating_point Real>
constexpr int32_t tableIndex(Real x, int32_t last) {
    // Below last + 1 as the nearest float, x lies below last + 1 itself, so the cast lands in
    // [0, last]. For the usual last of a power of two less one, the end is a constant an armv7
    // compare takes as it stands. (A double's bits pass through two core registers there, which
    // costs more than its float compares.)
    if constexpr (sizeof(Real) == 4) {
        if (last >= 0 && inTableRange(x, static_cast<Real>(static_cast<double>(last) + 1.0))) [[likely]]
            return static_cast<int32_t>(x);
    }
    if (!(x >= Real(0))) return 0;
    // In double, which holds every int32_t exactly, so a large end is compared without rounding.
    if (static_cast<double>(x) >= static_cast<double>(last)) return last;
    return static_cast<int32_t>(x);
}

}  // namespace copperlad
