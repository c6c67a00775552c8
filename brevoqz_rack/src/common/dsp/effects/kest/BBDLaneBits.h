#pragma once
// Whole-register tests of four lanes' bits for the bucket-brigade code. SIMDe's byte and sign masks
// take some ten to fifteen instructions each on armv7; NEON answers these in four.

#include <cstdint>

#include <zazivi/simd.hpp>

namespace kestdsp::bbd {

/** Whether every lane of a holds the bits of the same lane of b. */
inline bool sameBits(__m128 a, __m128 b) {
#if defined(__ARM_NEON)
    const uint32x4_t eq = vceqq_u32(vreinterpretq_u32_f32(simde__m128_to_neon_f32(a)),
                                    vreinterpretq_u32_f32(simde__m128_to_neon_f32(b)));
    const uint32x2_t half = vand_u32(vget_low_u32(eq), vget_high_u32(eq));
    return (vget_lane_u32(half, 0) & vget_lane_u32(half, 1)) == 0xffffffffu;
#else
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(a), _mm_castps_si128(b))) == 0xffff;
#endif
}

/** Whether every lane of a comparison's mask is set. */
inline bool allLanesSet(__m128 mask) {
#if defined(__ARM_NEON)
    const uint32x4_t m = vreinterpretq_u32_f32(simde__m128_to_neon_f32(mask));
    const uint32x2_t half = vand_u32(vget_low_u32(m), vget_high_u32(m));
    return (vget_lane_u32(half, 0) & vget_lane_u32(half, 1)) == 0xffffffffu;
#else
    return _mm_movemask_ps(mask) == 0xf;
#endif
}

}  // namespace kestdsp::bbd
