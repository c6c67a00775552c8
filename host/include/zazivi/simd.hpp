#pragma once
// Four-lane code is written with SSE2 intrinsics; on ARM, SIMDe supplies them over NEON, so one
// source computes the same numbers on both targets.
//
// Where the two instruction sets do not agree, the helpers below pin one result:
// - the reciprocal and reciprocal-square-root estimates are the ARM ones (8-bit tables, denormal
//   inputs flushed to zero as NEON does). ARM calls NEON itself; x86 computes the same bits by the
//   architecture's algorithm. SIMDe's _mm_rcp_ps/_mm_rsqrt_ps refine or differ, so never use them;
// - SIMDe's armv7 _mm_div_ps and _mm_sqrt_ps are estimates with refinement steps, not IEEE
//   results: divExact and sqrtExact compute the correctly rounded value lane by lane there;
// - float-to-integer conversion rounds ties to even and gives INT32_MIN for NaN or out of range,
//   the SSE result (SIMDe's armv7 conversion checks the range the same way).
// NEON flushes denormal operands and results of its arithmetic; SSE does not. Values that matter
// bit for bit stay out of the denormal range.
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#else
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/sse2.h>
#endif

#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zazivi::simd {

/** The ARM estimate algorithms on one float, for x86 and as the reference the tests hold NEON to. */
namespace arm_estimate {

inline uint32_t bitsOf(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

inline float floatOf(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

constexpr uint32_t kDefaultNaN = 0x7fc00000u;
constexpr uint32_t kInfinity = 0x7f800000u;

/** The estimate's 8 fraction bits for each of the 256 intervals of the input's fraction: the
 * reciprocal of the interval's midpoint, as the hardware table holds it. */
constexpr std::array<uint8_t, 256> reciprocalTable() {
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const int a = (256 + i) * 2 + 1;
        table[i] = static_cast<uint8_t>((((1 << 19) / a + 1) >> 1) & 0xff);
    }
    return table;
}
inline constexpr std::array<uint8_t, 256> kReciprocalTable = reciprocalTable();

/** 1 / x to 8 bits: the fraction's top 8 bits index the reciprocal of the interval's midpoint. */
inline float reciprocal(float x) {
    const uint32_t u = bitsOf(x);
    const uint32_t sign = u & 0x80000000u;
    const uint32_t exponent = (u >> 23) & 0xffu;
    const uint32_t fraction = u & 0x7fffffu;
    if (exponent == 0xffu) return fraction ? floatOf(kDefaultNaN) : floatOf(sign);
    if (exponent == 0) return floatOf(sign | kInfinity);  // zero, or a denormal flushed to zero
    if (exponent >= 253) return floatOf(sign);            // the result would be denormal: flushed
    const uint32_t estimate = kReciprocalTable[fraction >> 15];
    const uint32_t resultExponent = 253 - exponent;
    return floatOf(sign | (resultExponent << 23) | (estimate << 15));
}

/** 1 / sqrt(x) to 8 bits; the exponent's parity picks the lower or upper half of the table. */
inline float reciprocalSqrt(float x) {
    const uint32_t u = bitsOf(x);
    const uint32_t sign = u & 0x80000000u;
    const uint32_t exponent = (u >> 23) & 0xffu;
    const uint32_t fraction = u & 0x7fffffu;
    if (exponent == 0xffu && fraction) return floatOf(kDefaultNaN);
    if (exponent == 0) return floatOf(sign | kInfinity);  // zero, or a denormal flushed to zero
    if (sign) return floatOf(kDefaultNaN);
    if (exponent == 0xffu) return 0.f;
    int a = (exponent & 1) ? 128 + static_cast<int>(fraction >> 16) : 256 + static_cast<int>(fraction >> 15);
    if (a < 256) {
        a = a * 2 + 1;
    } else {
        a = (a >> 1) << 1;
        a = (a + 1) * 2;
    }
    int b = 512;
    while (a * (b + 1) * (b + 1) < (1 << 28)) ++b;
    const int estimate = (b + 1) / 2;
    const uint32_t resultExponent = (380 - exponent) / 2;
    return floatOf((resultExponent << 23) | (static_cast<uint32_t>(estimate & 0xff) << 15));
}

}  // namespace arm_estimate

/** The ARM reciprocal estimate (about 8 bits) of each lane. */
inline __m128 rcpEstimate(__m128 d) {
#if defined(__ARM_NEON)
    return simde__m128_from_neon_f32(vrecpeq_f32(simde__m128_to_neon_f32(d)));
#else
    // arm_estimate::reciprocal on four lanes. Its table entry is ((2^19 / a) + 1) / 2 with
    // a = 2 (256 + i) + 1 < 1024: 2^19 / a is never within a float's rounding of an integer from
    // below, so truncating the correctly rounded float quotient gives the integer quotient.
    const __m128i u = _mm_castps_si128(d);
    const __m128i sign = _mm_and_si128(u, _mm_set1_epi32(static_cast<int>(0x80000000u)));
    const __m128i exponent = _mm_and_si128(_mm_srli_epi32(u, 23), _mm_set1_epi32(0xff));
    const __m128i fraction = _mm_and_si128(u, _mm_set1_epi32(0x7fffff));
    const __m128i a = _mm_add_epi32(_mm_slli_epi32(_mm_srli_epi32(fraction, 15), 1), _mm_set1_epi32(513));
    const __m128i q = _mm_cvttps_epi32(_mm_div_ps(_mm_set1_ps(524288.f), _mm_cvtepi32_ps(a)));
    const __m128i estimate =
        _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(q, _mm_set1_epi32(1)), 1), _mm_set1_epi32(0xff));
    const __m128i resultExponent = _mm_sub_epi32(_mm_set1_epi32(253), exponent);
    __m128i r =
        _mm_or_si128(sign, _mm_or_si128(_mm_slli_epi32(resultExponent, 23), _mm_slli_epi32(estimate, 15)));
    const auto pick = [](__m128i mask, __m128i x, __m128i y) {
        return _mm_or_si128(_mm_and_si128(mask, x), _mm_andnot_si128(mask, y));
    };
    // Infinities and results that would be denormal give signed zero; zero and denormal inputs a
    // signed infinity; NaN the default NaN.
    r = pick(_mm_cmpgt_epi32(exponent, _mm_set1_epi32(252)), sign, r);
    r = pick(_mm_cmpeq_epi32(exponent, _mm_setzero_si128()),
             _mm_or_si128(sign, _mm_set1_epi32(static_cast<int>(arm_estimate::kInfinity))), r);
    const __m128i nan = _mm_andnot_si128(_mm_cmpeq_epi32(fraction, _mm_setzero_si128()),
                                         _mm_cmpeq_epi32(exponent, _mm_set1_epi32(0xff)));
    r = pick(nan, _mm_set1_epi32(static_cast<int>(arm_estimate::kDefaultNaN)), r);
    return _mm_castsi128_ps(r);
#endif
}

/** The ARM reciprocal-square-root estimate (about 8 bits) of each lane, unrefined. */
inline __m128 rsqrtEstimate(__m128 d) {
#if defined(__ARM_NEON)
    return simde__m128_from_neon_f32(vrsqrteq_f32(simde__m128_to_neon_f32(d)));
#else
    alignas(16) float v[4];
    _mm_store_ps(v, d);
    for (float& x : v) x = arm_estimate::reciprocalSqrt(x);
    return _mm_load_ps(v);
#endif
}

/** One float: the same estimate as a lane of rsqrtEstimate. */
inline float rsqrtEstimate(float d) {
#if defined(__ARM_NEON)
    return vgetq_lane_f32(vrsqrteq_f32(vdupq_n_f32(d)), 0);
#else
    return arm_estimate::reciprocalSqrt(d);
#endif
}

/** 1 / d to about 16 bits: the estimate r0 refined by one Newton-Raphson step r0 (2 - d r0). */
inline __m128 rcpRefined(__m128 d) {
    const __m128 r0 = rcpEstimate(d);
    return _mm_mul_ps(r0, _mm_sub_ps(_mm_set1_ps(2.f), _mm_mul_ps(d, r0)));
}

/** a / b through the refined reciprocal: the vector division of the filters and waveshapers. */
inline __m128 divFast(__m128 a, __m128 b) {
    return _mm_mul_ps(a, rcpRefined(b));
}

/** The correctly rounded quotient of each lane. */
inline __m128 divExact(__m128 a, __m128 b) {
#if defined(__SSE2__)
    return _mm_div_ps(a, b);
#else
    alignas(16) float x[4], y[4];
    _mm_store_ps(x, a);
    _mm_store_ps(y, b);
    for (int i = 0; i < 4; ++i) x[i] = x[i] / y[i];
    return _mm_load_ps(x);
#endif
}

/** The correctly rounded square root of each lane. */
inline __m128 sqrtExact(__m128 a) {
#if defined(__SSE2__)
    return _mm_sqrt_ps(a);
#else
    alignas(16) float x[4];
    _mm_store_ps(x, a);
    for (float& v : x) v = std::sqrt(v);
    return _mm_load_ps(x);
#endif
}

/** Nearest integer, ties to even; NaN and values outside the 32-bit range give INT32_MIN. */
inline __m128i roundToInt(__m128 a) {
    return _mm_cvtps_epi32(a);
}

/** Toward zero; NaN and values outside the 32-bit range give INT32_MIN. */
inline __m128i truncateToInt(__m128 a) {
    return _mm_cvttps_epi32(a);
}

/** Per lane: mask ? a : b (the mask lanes all ones or all zeros). */
inline __m128 select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline __m128 clamp(__m128 x, __m128 lo, __m128 hi) {
    return _mm_min_ps(_mm_max_ps(x, lo), hi);
}

inline __m128 abs(__m128 x) {
    return _mm_andnot_ps(_mm_set1_ps(-0.f), x);
}

inline float lane(__m128 v, int i) {
    alignas(16) float x[4];
    _mm_store_ps(x, v);
    return x[i];
}

}  // namespace zazivi::simd
