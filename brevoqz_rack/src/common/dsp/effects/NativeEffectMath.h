#pragma once
// Helpers the native effects share: conversions of values that come from ports and presets, the
// shape tables read inline, and three filters packed into the lanes of a four-lane vector.

#include <zazivi/simd.hpp>

#include <cstdint>

#include "waveshapers/WaveshaperTables.h"

namespace brevo::nativefx {

/** Toward zero; NaN and values outside the 32-bit range give INT32_MIN on every target. */
inline int32_t truncToInt(float x) {
    if (!(x > -2147483648.f && x < 2147483648.f)) return INT32_MIN;
    return static_cast<int32_t>(x);
}

/** Toward zero and limited to lo..hi; NaN gives lo. */
inline int32_t truncClamped(float x, int32_t lo, int32_t hi) {
    if (!(x >= static_cast<float>(lo))) return lo;
    if (x >= static_cast<float>(hi)) return hi;
    return static_cast<int32_t>(x);
}

/** The shape tables, read inline where a loop shapes every sample. */
using vlk::waveshapers::shapeFrom;
using vlk::waveshapers::shapeTable;

/** Three values in lanes 0 to 2, lane 3 zero: three filters of one unit call. */
inline __m128 threeLanes(float a, float b, float c) {
    return _mm_setr_ps(a, b, c, 0.f);
}

/** Lanes 0 to 2 of v. */
inline void spreadLanes(__m128 v, float& a, float& b, float& c) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    a = f[0];
    b = f[1];
    c = f[2];
}

}  // namespace brevo::nativefx
