#pragma once
// Rational approximants that replace library calls in the per-sample code of the filter units.
// Each is evaluated in single precision by nested multiply-adds in exactly the written form, so both
// targets compute the same bits; the vector forms divide through the refined reciprocal estimate.
#include <zazivi/simd.hpp>

namespace vlk::basic_blocks::dsp {

/** tan(x) by the [7/6] Padé form; good to about 1e-7 for |x| below 1 rad. */
inline float tanPade(float x) {
    const float x2 = x * x;
    const float num = x * (-135135.f + x2 * (17325.f + x2 * (x2 - 378.f)));
    const float den = -135135.f + x2 * (62370.f + x2 * (28.f * x2 - 3150.f));
    return num / den;
}

/** tanh by the [7/6] Padé form after clamping to ±5, where it reaches about 1.00001. */
inline __m128 tanhPade(__m128 x) {
    x = zazivi::simd::clamp(x, _mm_set1_ps(-5.f), _mm_set1_ps(5.f));
    const __m128 x2 = _mm_mul_ps(x, x);
    const __m128 num = _mm_mul_ps(
        x, _mm_add_ps(_mm_set1_ps(135135.f),
                      _mm_mul_ps(x2, _mm_add_ps(_mm_set1_ps(17325.f),
                                                _mm_mul_ps(x2, _mm_add_ps(_mm_set1_ps(378.f), x2))))));
    const __m128 den =
        _mm_add_ps(_mm_set1_ps(135135.f),
                   _mm_mul_ps(x2, _mm_add_ps(_mm_set1_ps(62370.f),
                                             _mm_mul_ps(x2, _mm_add_ps(_mm_set1_ps(3150.f),
                                                                       _mm_mul_ps(_mm_set1_ps(28.f), x2))))));
    return zazivi::simd::divFast(num, den);
}

/** e^x by the [4/4] Padé form; the units use it for x <= 0, where the denominator stays positive. */
inline __m128 expPade(__m128 x) {
    const __m128 num = _mm_add_ps(
        _mm_set1_ps(1680.f),
        _mm_mul_ps(x,
                   _mm_add_ps(_mm_set1_ps(840.f),
                              _mm_mul_ps(x, _mm_add_ps(_mm_set1_ps(180.f),
                                                       _mm_mul_ps(x, _mm_add_ps(_mm_set1_ps(20.f), x)))))));
    const __m128 den = _mm_add_ps(
        _mm_set1_ps(1680.f),
        _mm_mul_ps(x,
                   _mm_add_ps(_mm_set1_ps(-840.f),
                              _mm_mul_ps(x, _mm_add_ps(_mm_set1_ps(180.f),
                                                       _mm_mul_ps(x, _mm_add_ps(_mm_set1_ps(-20.f), x)))))));
    return zazivi::simd::divFast(num, den);
}

}  // namespace vlk::basic_blocks::dsp

namespace vlk::basic_blocks::dsp {

/** sin(w) by a rational form about 0; accurate to about 1e-7 up to 0.6 pi. */
inline float sinPade(float w) {
    const float h = w * w;
    return w * (11511340032.f - h * (1640635904.f - h * (52785432.f - 479249.f * h))) /
           (11511340032.f + h * (277920704.f + h * (3177720.f + 18361.f * h)));
}

/** cos(w) by a rational form about 0; accurate to about 1e-7 up to 0.6 pi. */
inline float cosPade(float w) {
    const float h = w * w;
    return (39251520.f - h * (18471600.f - h * (1075032.f - 14615.f * h))) /
           (39251520.f + h * (1154160.f + h * (16632.f + 127.f * h)));
}

}  // namespace vlk::basic_blocks::dsp
