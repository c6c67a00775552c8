#pragma once
// Helpers the native effects share: conversions of values that come from ports and presets, the
// shape tables read inline, and three filters packed into the lanes of a four-lane vector.

#include <zazivi/simd.hpp>

#include <algorithm>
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

/** The shape table of a type, as the storage's shape lookup chooses it. */
inline const float* shapeTable(int type) {
    return vlk::waveshapers::globalWaveshaperTables
        .shapers[std::clamp(type, 0, vlk::waveshapers::n_ws_types - 1)];
}

/** The storage's shape lookup on a table chosen once (the same arithmetic), inline in the loops that
 * read it every sample: a call there cost more than the lookup. */
inline float shapeFrom(const float* table, float x) {
    const float y = 32.f * x + 512.f;
    // Limits decided on the float, so far-out inputs and NaN saturate alike on every target.
    if (y >= 1022.f) return 1.f;
    if (!(y >= 1.f)) return -1.f;
    const int i = static_cast<int>(y);
    const float w = y - static_cast<float>(i);
    return (1.f - w) * table[i] + w * table[i + 1];
}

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
