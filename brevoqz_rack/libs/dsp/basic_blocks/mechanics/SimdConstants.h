#pragma once
// Four-lane bit masks shared by the vector code.
#include <cstdint>

#include <zazivi/simd.hpp>

namespace vlk::basic_blocks::mechanics {

/** Every bit but the sign bit, in every lane: AND-ing with it takes the absolute value. */
inline const __m128 m128_mask_absval = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));

}  // namespace vlk::basic_blocks::mechanics
