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
#if defined(__ARM_NEON)
#include <arm_neon.h>
// GCC's armv7 arm_neon.h writes the four ordered float comparisons as generic vector comparisons,
// which without -ffast-math the compiler carries out lane by lane in VFP, through the core
// registers: some 35 instructions where NEON has one. SIMDe's comparisons, max, min and truncating
// conversion stand on them, so they are pinned to the one instruction before SIMDe is included.
// NEON reads a denormal operand as zero, as its arithmetic already does.
namespace zazivi::simd::neon {

inline uint32x4_t greaterOrEqual(float32x4_t a, float32x4_t b) {
    uint32x4_t r;
    asm("vcge.f32 %q0, %q1, %q2" : "=w"(r) : "w"(a), "w"(b));
    return r;
}

inline uint32x4_t greater(float32x4_t a, float32x4_t b) {
    uint32x4_t r;
    asm("vcgt.f32 %q0, %q1, %q2" : "=w"(r) : "w"(a), "w"(b));
    return r;
}

}  // namespace zazivi::simd::neon
#define vcgeq_f32(a, b) ::zazivi::simd::neon::greaterOrEqual((a), (b))
#define vcgtq_f32(a, b) ::zazivi::simd::neon::greater((a), (b))
#define vcleq_f32(a, b) ::zazivi::simd::neon::greaterOrEqual((b), (a))
#define vcltq_f32(a, b) ::zazivi::simd::neon::greater((b), (a))
#endif
#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/sse2.h>
#if defined(__ARM_NEON)
namespace zazivi::simd::neon {

// SIMDe's minimum compares with the generic operator; the same choice, a < b ? a : b lane by
// lane (b for NaN, as SSE gives), with the one NEON comparison.
inline simde__m128 minimum(simde__m128 a, simde__m128 b) {
    const float32x4_t x = simde__m128_to_neon_f32(a), y = simde__m128_to_neon_f32(b);
    return simde__m128_from_neon_f32(vbslq_f32(vcltq_f32(x, y), x, y));
}

}  // namespace zazivi::simd::neon
#undef _mm_min_ps
#define _mm_min_ps(a, b) ::zazivi::simd::neon::minimum((a), (b))
#endif
#endif

#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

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

/** 1 / x to 8 bits: 256 <= scaled < 512 indexes the reciprocal of the interval's midpoint. */
inline float reciprocal(float x) {
    const uint32_t u = bitsOf(x);
    const uint32_t sign = u & 0x80000000u;
    const uint32_t exponent = (u >> 23) & 0xffu;
    const uint32_t fraction = u & 0x7fffffu;
    if (exponent == 0xffu) return fraction ? floatOf(kDefaultNaN) : floatOf(sign);
    if (exponent == 0) return floatOf(sign | kInfinity);  // zero, or a denormal flushed to zero
    if (exponent >= 253) return floatOf(sign);            // the result would be denormal: flushed
    const int scaled = 256 + static_cast<int>(fraction >> 15);
    const int a = scaled * 2 + 1;
    const int estimate = ((1 << 19) / a + 1) >> 1;
    const uint32_t resultExponent = 253 - exponent;
    return floatOf(sign | (resultExponent << 23) | (static_cast<uint32_t>(estimate & 0xff) << 15));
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

#if !defined(__ARM_NEON)
/**
 * The same algorithms four lanes at a time. The estimate of a normal input depends only on its top
 * fraction bits (and, for the square root, the exponent's parity): the tables, computed by the
 * algorithms' integer steps at compile time, hold every answer; the exponent arithmetic and the
 * special inputs are done on all four lanes together.
 */
namespace arm_estimate {

// Entries are 16 bits wide so that each lane's entry is inserted straight from memory.
struct EstimateTable {
    uint16_t entry[256];
};

/** Indexed by the top 8 fraction bits. */
inline constexpr EstimateTable kReciprocalTable = [] {
    EstimateTable t{};
    for (int i = 0; i < 256; ++i) {
        const int a = (256 + i) * 2 + 1;
        t.entry[i] = static_cast<uint16_t>((((1 << 19) / a + 1) >> 1) & 0xff);
    }
    return t;
}();

/** Indexed by 128 for an even exponent plus the top 7 fraction bits. */
inline constexpr EstimateTable kReciprocalSqrtTable = [] {
    EstimateTable t{};
    for (int i = 0; i < 256; ++i) {
        const int odd = (128 + (i & 127)) * 2 + 1;
        const int a = i < 128 ? odd : odd * 2;
        int b = 512;
        while (a * (b + 1) * (b + 1) < (1 << 28)) ++b;
        t.entry[i] = static_cast<uint16_t>(((b + 1) / 2) & 0xff);
    }
    return t;
}();

/** Looks up four indices (each below 256) without a round trip through memory for the vector: a
 * lane's index is its low 16-bit word, and its entry goes into that word, the high word staying 0. */
inline __m128i lookup(const EstimateTable& t, __m128i index) {
    __m128i r = _mm_setzero_si128();
    r = _mm_insert_epi16(r, t.entry[_mm_extract_epi16(index, 0)], 0);
    r = _mm_insert_epi16(r, t.entry[_mm_extract_epi16(index, 2)], 2);
    r = _mm_insert_epi16(r, t.entry[_mm_extract_epi16(index, 4)], 4);
    r = _mm_insert_epi16(r, t.entry[_mm_extract_epi16(index, 6)], 6);
    return r;
}

/** Lanes of e equal to value, as a mask. */
inline __m128i lanesEqual(__m128i e, int value) {
    return _mm_cmpeq_epi32(e, _mm_set1_epi32(value));
}

inline __m128i selectInt(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

/** The estimate r of normal inputs made right for lanes whose exponent is 0 or from 253 up: a
 * rare case, kept out of line so that the usual one stays small where it is inlined. */
[[gnu::cold, gnu::noinline]] inline __m128i reciprocalOfSpecialInputs(__m128i r, __m128i sign,
                                                                      __m128i exponent, __m128i fraction) {
    // Exponents from 253 up flush the result to zero; zero and denormal inputs give infinity;
    // infinity gives zero and NaN the default NaN.
    const __m128i tooLarge = _mm_cmpgt_epi32(exponent, _mm_set1_epi32(252));
    r = selectInt(tooLarge, sign, r);
    r = selectInt(lanesEqual(exponent, 0), _mm_or_si128(sign, _mm_set1_epi32(0x7f800000)), r);
    const __m128i isNaN = _mm_andnot_si128(lanesEqual(fraction, 0), lanesEqual(exponent, 0xff));
    return selectInt(isNaN, _mm_set1_epi32(static_cast<int32_t>(kDefaultNaN)), r);
}

}  // namespace arm_estimate
#endif

/** The ARM reciprocal estimate (about 8 bits) of each lane. */
inline __m128 rcpEstimate(__m128 d) {
#if defined(__ARM_NEON)
    return simde__m128_from_neon_f32(vrecpeq_f32(simde__m128_to_neon_f32(d)));
#else
    using namespace arm_estimate;
    const __m128i u = _mm_castps_si128(d);
    const __m128i sign = _mm_and_si128(u, _mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
    const __m128i exponent = _mm_and_si128(_mm_srli_epi32(u, 23), _mm_set1_epi32(0xff));
    const __m128i fraction = _mm_and_si128(u, _mm_set1_epi32(0x7fffff));
    const __m128i estimate = lookup(kReciprocalTable, _mm_srli_epi32(fraction, 15));
    const __m128i r =
        _mm_or_si128(sign, _mm_or_si128(_mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(253), exponent), 23),
                                        _mm_slli_epi32(estimate, 15)));
    // Exponents 1 to 252, the usual case, need nothing more: biased by 2^31 - 1 they become the
    // signed values below INT32_MIN + 252, while 0 and 253 up land above.
    const __m128i inside = _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int32_t>(0x800000fcu)),
                                           _mm_add_epi32(exponent, _mm_set1_epi32(0x7fffffff)));
    if (_mm_movemask_epi8(inside) == 0xffff) [[likely]]
        return _mm_castsi128_ps(r);
    return _mm_castsi128_ps(reciprocalOfSpecialInputs(r, sign, exponent, fraction));
#endif
}

/** The ARM reciprocal-square-root estimate (about 8 bits) of each lane, unrefined. */
inline __m128 rsqrtEstimate(__m128 d) {
#if defined(__ARM_NEON)
    return simde__m128_from_neon_f32(vrsqrteq_f32(simde__m128_to_neon_f32(d)));
#else
    using namespace arm_estimate;
    const __m128i u = _mm_castps_si128(d);
    const __m128i sign = _mm_and_si128(u, _mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
    const __m128i exponent = _mm_and_si128(_mm_srli_epi32(u, 23), _mm_set1_epi32(0xff));
    const __m128i fraction = _mm_and_si128(u, _mm_set1_epi32(0x7fffff));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i evenExponent = _mm_slli_epi32(_mm_xor_si128(_mm_and_si128(exponent, one), one), 7);
    const __m128i estimate =
        lookup(kReciprocalSqrtTable, _mm_or_si128(evenExponent, _mm_srli_epi32(fraction, 16)));
    const __m128i resultExponent = _mm_srli_epi32(_mm_sub_epi32(_mm_set1_epi32(380), exponent), 1);
    __m128i r = _mm_or_si128(_mm_slli_epi32(resultExponent, 23), _mm_slli_epi32(estimate, 15));
    const __m128i defaultNaN = _mm_set1_epi32(static_cast<int32_t>(kDefaultNaN));
    r = selectInt(lanesEqual(exponent, 0xff), _mm_setzero_si128(), r);  // +infinity gives zero
    r = selectInt(lanesEqual(sign, 0), r, defaultNaN);                  // negative numbers: NaN
    r = selectInt(lanesEqual(exponent, 0), _mm_or_si128(sign, _mm_set1_epi32(0x7f800000)), r);
    const __m128i isNaN = _mm_andnot_si128(lanesEqual(fraction, 0), lanesEqual(exponent, 0xff));
    r = selectInt(isNaN, defaultNaN, r);
    return _mm_castsi128_ps(r);
#endif
}

/** One float: the same estimate as a lane of rsqrtEstimate. */
inline float rsqrtEstimate(float d) {
#if defined(__ARM_NEON)
    return vgetq_lane_f32(vrsqrteq_f32(vdupq_n_f32(d)), 0);
#else
    return _mm_cvtss_f32(rsqrtEstimate(_mm_set1_ps(d)));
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
