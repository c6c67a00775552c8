#pragma once
// Scalar helpers the native effects share for values that come from ports and presets.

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

}  // namespace brevo::nativefx
