// Sample and hold: a phase accumulator takes a new soft-clipped value (input minus fed-back held
// value) each time it passes zero.
#include "FilterUnits.h"

namespace vlk::filters {

__m128 SNHquad(QuadFilterUnitState* f, __m128 in) {
    detail::advanceCoefficients(f, 0, 1);
    __m128 phase = _mm_add_ps(f->R[0], f->C[0]);
    const __m128 held = f->R[1];
    const __m128 y = detail::softClip(_mm_sub_ps(in, _mm_mul_ps(f->C[1], held)));
    const __m128 take = _mm_cmpgt_ps(phase, _mm_setzero_ps());
    phase = zazivi::simd::select(take, _mm_sub_ps(phase, _mm_set1_ps(1.f)), phase);
    f->R[0] = phase;
    f->R[1] = zazivi::simd::select(take, y, held);
    return f->R[1];
}

}  // namespace vlk::filters
