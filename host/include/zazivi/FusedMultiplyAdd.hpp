#pragma once
// a * b + c rounded once, the value std::fma gives. The device's core has no fused instruction, and
// its library's fmaf switches the rounding mode and reads the exception flags at every call, each a
// stall of the floating-point pipeline: there the value is worked out in double arithmetic instead,
// a few adds. Where the library reaches a fused instruction, it is the cheaper.

#include <bit>
#include <cmath>
#include <cstdint>

namespace zazivi {

/** The rare cases of fusedMultiplyAddInDoubles: a sum near the ends of the float range (or 0,
 * infinite, NaN), or one lying halfway between two floats. */
[[gnu::noinline]] inline float fusedMultiplyAddInDoublesRare(float a, float b, float c) {
    const double p = static_cast<double>(a) * static_cast<double>(b);  // exact: 48 bits of the 53
    const double d = static_cast<double>(c);
    const double s = p + d;
    // A sum of 0 is exact, its sign that of the fused result. Results near the ends of the float
    // range (and infinities, NaN) are left to the library.
    const double magnitude = std::fabs(s);
    if (s != 0.0 && !(magnitude >= 0x1p-120 && magnitude <= 0x1p120)) return std::fma(a, b, c);
    // The rounding error of the sum, exactly (two-sum): s + error is a * b + c.
    const double z = s - p;
    const double error = (p - (s - z)) + (d - z);
    // Rounding s to float rounds a second time, which goes wrong only when s lies exactly halfway
    // between two floats while the exact value does not: then s moves one step of its own towards
    // the exact value, off the halfway point, and rounds as the exact value would.
    uint64_t bits = std::bit_cast<uint64_t>(s);
    constexpr uint64_t kBelowFloat = (uint64_t{1} << 29) - 1, kHalfway = uint64_t{1} << 28;
    if ((bits & kBelowFloat) == kHalfway && error != 0.0)
        bits = (error > 0.0) == (s > 0.0) ? bits + 1 : bits - 1;
    return static_cast<float>(std::bit_cast<double>(bits));
}

/** std::fma's value in double arithmetic alone (the library only near the ends of the float range). */
inline float fusedMultiplyAddInDoubles(float a, float b, float c) {
    const double s = static_cast<double>(a) * static_cast<double>(b) + static_cast<double>(c);
    // The usual case, told from the bits alone: 2^-120 <= |s| < 2^120 (biased exponents 903 to
    // 1142), not halfway between two floats. Then s rounds to float as the exact value does.
    const uint64_t bits = std::bit_cast<uint64_t>(s);
    constexpr uint64_t kBelowFloat = (uint64_t{1} << 29) - 1, kHalfway = uint64_t{1} << 28;
    const uint32_t exponent = static_cast<uint32_t>(bits >> 52) & 0x7ffu;
    if (exponent - 903u < 240u && (bits & kBelowFloat) != kHalfway) [[likely]]
        return static_cast<float>(s);
    return fusedMultiplyAddInDoublesRare(a, b, c);
}

/** a * b + c rounded once. */
inline float fusedMultiplyAdd(float a, float b, float c) {
#if defined(__FP_FAST_FMAF) || defined(__x86_64__)
    return std::fma(a, b, c);
#else
    return fusedMultiplyAddInDoubles(a, b, c);
#endif
}

}  // namespace zazivi
