#pragma once
// The arithmetic steps the waveshapes share: clips, the DC blocker, the refined reciprocal, the
// sign, and the two table lookups. All per lane, single precision.
#include "QuadWaveshaper.h"
#include "basic_blocks/dsp/DcBlocker.h"
#include "basic_blocks/mechanics/SimdArithmetic.h"

namespace vlk::waveshapers::steps {

using vlk::basic_blocks::mechanics::add;
using vlk::basic_blocks::mechanics::mul;
using vlk::basic_blocks::mechanics::set;
using vlk::basic_blocks::mechanics::sub;

/** Every division inside a kernel: the estimate refined by one Newton-Raphson step. */
inline __m128 R(__m128 d) {
    return zazivi::simd::rcpRefined(d);
}

/** x < 1 ? x : 1, then y > -1 ? y : -1; a NaN gives 1. */
inline __m128 hardClip(__m128 x) {
    const __m128 y = zazivi::simd::select(_mm_cmplt_ps(x, set(1.f)), x, set(1.f));
    return zazivi::simd::select(_mm_cmpgt_ps(y, set(-1.f)), y, set(-1.f));
}

/** x (27 + x^2) / (27 + 9 x^2), then the hard clip: reaches ±1 at ±3. */
inline __m128 softClip(__m128 x) {
    const __m128 x2 = mul(x, x);
    return hardClip(mul(mul(x, add(set(27.f), x2)), R(add(set(27.f), mul(set(9.f), x2)))));
}

/** +1 where x >= 0 (zero included), else -1; a NaN gives -1. */
inline __m128 sign(__m128 x) {
    return zazivi::simd::select(_mm_cmpge_ps(x, _mm_setzero_ps()), set(1.f), set(-1.f));
}

/** y = (v - registers[a]) + 0.9999 registers[b]; keeps v and y; the state is no longer fresh. */
inline __m128 dcBlock(QuadWaveshaperState* s, __m128 v, int a = 0, int b = 1) {
    const __m128 y = vlk::basic_blocks::dsp::dcBlockStep(v, s->registers[a], s->registers[b], set(0.9999f));
    s->initMask = _mm_setzero_ps();
    return y;
}

/** Linear interpolation between entries e and e + 1 per lane. */
inline __m128 interpolate(const float* T, const int32_t* e, __m128 frac) {
    alignas(16) float lo[4], hi[4];
    for (int i = 0; i < 4; ++i) {
        lo[i] = T[e[i]];
        hi[i] = T[e[i] + 1];
    }
    return add(mul(sub(set(1.f), frac), _mm_load_ps(lo)), mul(frac, _mm_load_ps(hi)));
}

/** Past 2^23 every float is a whole number, so a position held at 2^24 reads the end entry with a
 *  zero fraction, as any farther one inside the 32-bit range does. */
inline constexpr float kCentredPositionLimit = 16777216.f;

/**
 * Lookup centred on entry 512 of a 1024-entry global table: nearest index (ties to even), a
 * fraction in [-0.5, 0.5] from the unclamped index, the index clamped to 0..1022. The position is
 * held to +-2^24 first (a NaN to the low end): beyond the 32-bit range the rounding gives INT32_MIN,
 * whose fraction would carry the whole distance and extrapolate the end segment without bound.
 * Every position inside the 32-bit range reads as it would unheld.
 */
inline __m128 centredLookup(const float* T, __m128 x, float scale) {
    const __m128 unheld = add(mul(x, set(scale)), set(512.f));
    const __m128 low = set(-kCentredPositionLimit), high = set(kCentredPositionLimit);
    const __m128 raised = zazivi::simd::select(_mm_cmpge_ps(unheld, low), unheld, low);
    const __m128 v = zazivi::simd::select(_mm_cmple_ps(raised, high), raised, high);
    const __m128i e = zazivi::simd::roundToInt(v);
    const __m128 frac = sub(v, _mm_cvtepi32_ps(e));
    const __m128i narrowed = _mm_packs_epi32(e, e);  // to 16 bits with saturation
    alignas(16) int16_t packed[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(packed), narrowed);
    alignas(16) int32_t idx[4];
    for (int i = 0; i < 4; ++i) idx[i] = packed[i] < 0 ? 0 : (packed[i] > 1022 ? 1022 : packed[i]);
    return interpolate(T, idx, frac);
}

/** Lookup of a table of N + 1 entries over [-1, 1] (entry k at -1 + 2k/N); x already in [-1, 1]. */
template <int N>
inline __m128 pm1Lookup(const float* T, __m128 x) {
    const __m128 v = add(mul(x, set(N / 2)), set(N / 2));
    __m128 c = zazivi::simd::select(_mm_cmplt_ps(v, set(N - 1)), v, set(N - 1));
    c = zazivi::simd::select(_mm_cmpgt_ps(c, _mm_setzero_ps()), c, _mm_setzero_ps());
    const __m128i e = zazivi::simd::roundToInt(c);
    const __m128 frac = sub(v, _mm_cvtepi32_ps(e));
    alignas(16) int32_t idx[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(idx), e);
    return interpolate(T, idx, frac);
}

}  // namespace vlk::waveshapers::steps
