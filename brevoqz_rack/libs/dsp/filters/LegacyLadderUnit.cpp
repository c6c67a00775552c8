// The legacy four-stage ladder: a soft-clipped first stage with feedback from the last stage's
// two most recent values, then three one-pole stages.
#include "FilterUnits.h"

namespace vlk::filters {

namespace {
// x - x^3 / 3456: at ±12 the first stage gives ±11.5.
constexpr float kCubic = -0.00028935185f;
}  // namespace

template <int subtype>
__m128 LPMOOGquad(QuadFilterUnitState* f, __m128 in) {
    static_assert(subtype >= 0 && subtype <= 3);
    detail::advanceCoefficients(f, 0, 2);
    const __m128 g = f->C[1], k = f->C[2];
    const __m128 s0 = f->R[0], s1 = f->R[1], s2 = f->R[2], s3 = f->R[3], s3prev = f->R[4];
    __m128 x = _mm_add_ps(
        s0,
        _mm_mul_ps(
            g, _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(f->C[0], in), _mm_mul_ps(k, _mm_add_ps(s3, s3prev))), s0)));
    x = zazivi::simd::clamp(x, _mm_set1_ps(-12.f), _mm_set1_ps(12.f));
    __m128 st[4];
    st[0] = _mm_add_ps(x, _mm_mul_ps(_mm_set1_ps(kCubic), _mm_mul_ps(_mm_mul_ps(x, x), x)));
    st[1] = _mm_add_ps(s1, _mm_mul_ps(g, _mm_sub_ps(st[0], s1)));
    st[2] = _mm_add_ps(s2, _mm_mul_ps(g, _mm_sub_ps(st[1], s2)));
    st[3] = _mm_add_ps(s3, _mm_mul_ps(g, _mm_sub_ps(st[2], s3)));
    f->R[4] = s3;
    for (int i = 0; i < 4; ++i) f->R[i] = st[i];
    return st[subtype];
}

template __m128 LPMOOGquad<0>(QuadFilterUnitState*, __m128);
template __m128 LPMOOGquad<1>(QuadFilterUnitState*, __m128);
template __m128 LPMOOGquad<2>(QuadFilterUnitState*, __m128);
template __m128 LPMOOGquad<3>(QuadFilterUnitState*, __m128);

}  // namespace vlk::filters
