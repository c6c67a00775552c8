#pragma once
// Helpers the native effects share: conversions of values that come from ports and presets, the
// shape tables read inline, the 12-tap read of a ring, and three filters packed into the lanes of a
// four-lane vector.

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

/**
 * The 12-tap windowed-sinc read of a ring of mask + 1 samples: the sum over j = 0..11 of
 * taps[12 - j] times the sample j places before position rp, products first, then their sum from
 * the newest sample's on. Where the twelve samples lie in one run of the ring (all but eleven
 * positions a lap) they are read in place, oldest first, without wrapping each position; the
 * products and their order are the same either way.
 */
[[gnu::always_inline]] inline float sincRead12(const float* ring, int32_t mask, int32_t rp,
                                               const float* taps) {
    const int32_t newest = rp & mask;
    float sum = 0.f;
    if (newest >= 11) {
        const float* x = ring + (newest - 11);
        float product[12];  // oldest first
        for (int k = 0; k < 12; ++k) product[k] = taps[1 + k] * x[k];
        for (int k = 11; k >= 0; --k) sum += product[k];
        return sum;
    }
    for (int j = 0; j < 12; ++j) sum += taps[12 - j] * ring[(rp - j) & mask];
    return sum;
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
