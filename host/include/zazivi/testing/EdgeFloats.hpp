#pragma once
// Edge values for tests of lane primitives against the plain C++ of one lane: signed zeros,
// subnormals, the ends of the normal range, infinities, NaNs of both signs and one with a payload,
// and the floats around the ends of the 32-bit integer range.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zazivi::testing {

inline const std::vector<float>& edgeFloats() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    static const std::vector<float> values = {0.f,
                                              -0.f,
                                              1.f,
                                              -1.f,
                                              0.5f,
                                              0.75f,
                                              -2.5f,
                                              -3.f,
                                              1.5f,
                                              1e-40f,
                                              -1e-40f,
                                              0x1p-149f,
                                              0x1p-126f,
                                              -0x1p-126f,
                                              0x1p-63f,
                                              1e30f,
                                              inf,
                                              -inf,
                                              nan,
                                              -nan,
                                              std::bit_cast<float>(0x7fa00001u),
                                              2147483520.f,
                                              2147483648.f,
                                              -2147483648.f,
                                              -3e9f,
                                              0x1.fffffep127f};
    return values;
}

/** A value as a NEON instruction reads or gives it: Advanced SIMD on armv7 always flushes, so a
 * subnormal is a zero of its sign there; SSE and the one-lane code keep it. */
inline float asVectorUnitReads(float x) {
#if defined(__ARM_NEON)
    return std::fpclassify(x) == FP_SUBNORMAL ? std::copysign(0.f, x) : x;
#else
    return x;
#endif
}

}  // namespace zazivi::testing
