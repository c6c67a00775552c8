#pragma once
// The four-lane constants of the OXBOW two- and four-pole filter units, each value in all four
// lanes. Named after their digits, as the filter's equations use them.
#include <zazivi/simd.hpp>

namespace vlk::filters::OXBOWFilter {

inline const __m128 zero = _mm_set1_ps(0.f);
inline const __m128 nine_two_zero = _mm_set1_ps(0.00920833f);
inline const __m128 zero_zero_five = _mm_set1_ps(0.05f);
inline const __m128 one_zero_three = _mm_set1_ps(0.0103592f);
inline const __m128 eight_seven_six = _mm_set1_ps(0.0876f);
inline const __m128 one_eight_five = _mm_set1_ps(0.185f);
inline const __m128 one_three_five = _mm_set1_ps(1.035f);
inline const __m128 zero_four_five = _mm_set1_ps(0.45f);
inline const __m128 zero_five = _mm_set1_ps(0.5f);
inline const __m128 one = _mm_set1_ps(1.f);
inline const __m128 two = _mm_set1_ps(2.f);
inline const __m128 three = _mm_set1_ps(3.f);
inline const __m128 gainAdjustment2Pole = _mm_set1_ps(0.74f);
inline const __m128 gainAdjustment4Pole = _mm_set1_ps(0.6f);

}  // namespace vlk::filters::OXBOWFilter
