#pragma once
// Short names for four-lane arithmetic, so the vector code of the filters and waveshapers reads as
// its equations. Each is the one intrinsic: the same bits as writing the intrinsic out.
#include <zazivi/simd.hpp>

namespace vlk::basic_blocks::mechanics {

inline __m128 add(__m128 a, __m128 b) {
    return _mm_add_ps(a, b);
}
inline __m128 sub(__m128 a, __m128 b) {
    return _mm_sub_ps(a, b);
}
inline __m128 mul(__m128 a, __m128 b) {
    return _mm_mul_ps(a, b);
}
/** v in every lane. */
inline __m128 set(float v) {
    return _mm_set1_ps(v);
}

}  // namespace vlk::basic_blocks::mechanics
