#pragma once
// Helpers the native effects share: conversions of values that come from ports and presets, and
// one lane of a four-lane vector.

#include <zazivi/simd.hpp>

#include <cstdint>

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

/** Lane `lane` of v becomes x; the others keep their values. */
inline void setLane(__m128& v, int lane, float x) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    f[lane] = x;
    v = _mm_load_ps(f);
}

}  // namespace brevo::nativefx
