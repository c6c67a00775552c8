#pragma once
// The filter unit functions of the classic types: state-variable, biquads in lattice and coupled
// form, the legacy ladder, sample and hold, and the comb. Each is a FilterUnitFn.
#include "QuadFilterUnitState.h"

namespace vlk::filters {

__m128 SVFLP12Aquad(QuadFilterUnitState* f, __m128 in);
__m128 SVFHP12Aquad(QuadFilterUnitState* f, __m128 in);
__m128 SVFBP12Aquad(QuadFilterUnitState* f, __m128 in);
__m128 SVFLP24Aquad(QuadFilterUnitState* f, __m128 in);
__m128 SVFHP24Aquad(QuadFilterUnitState* f, __m128 in);
__m128 SVFBP24Aquad(QuadFilterUnitState* f, __m128 in);

__m128 IIR12Bquad(QuadFilterUnitState* f, __m128 in);
__m128 IIR24Bquad(QuadFilterUnitState* f, __m128 in);
__m128 IIR12CFCquad(QuadFilterUnitState* f, __m128 in);
__m128 IIR24CFCquad(QuadFilterUnitState* f, __m128 in);

/** The legacy four-stage ladder; the subtype (0 to 3) picks the stage that is the output. */
template <int subtype>
__m128 LPMOOGquad(QuadFilterUnitState* f, __m128 in);

__m128 SNHquad(QuadFilterUnitState* f, __m128 in);

/** A feedback comb over a line of maxDelay samples, read through the narrow sinc kernel. */
template <int maxDelay>
__m128 COMBquad_SSE2(QuadFilterUnitState* f, __m128 in);

namespace detail {

/** C[k] += dC[k] for slots first..last, stored back into the record. */
inline void advanceCoefficients(QuadFilterUnitState* f, int first, int last) {
    for (int k = first; k <= last; ++k) f->C[k] = _mm_add_ps(f->C[k], f->dC[k]);
}

/**
 * The level-dependent damping: v below 0.1 becomes 0.1 (a NaN fails the test and stays). The state
 * a unit writes back is scaled by the previous call's value, so the first call after a clear
 * writes zero state.
 */
inline __m128 dampingScale(__m128 v) {
    const __m128 floor = _mm_set1_ps(0.1f);
    return zazivi::simd::select(_mm_cmplt_ps(v, floor), floor, v);
}

/** x - (4/27) x^3 after clamping to ±1.5, which maps ±1.5 to ±1. */
inline __m128 softClip(__m128 x) {
    x = zazivi::simd::clamp(x, _mm_set1_ps(-1.5f), _mm_set1_ps(1.5f));
    return _mm_add_ps(x, _mm_mul_ps(_mm_set1_ps(-0.14814815f), _mm_mul_ps(_mm_mul_ps(x, x), x)));
}

}  // namespace detail

}  // namespace vlk::filters
