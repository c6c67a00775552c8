#pragma once
// Rational saturators shared by the filter cores: no transcendental function, so they may run at
// the oversampled rate.
#include <cmath>

namespace copperlad {

/** Odd, slope 1 at 0, tends to +-1. */
inline float sigmoid(float x) {
    float a = std::fabs(x);
    float a2 = a * a;
    float a3 = a2 * a;
    float a4 = a2 * a2;
    float p = 1.f + 0.9249077f * a2 + 0.4656791f * a3 + 0.01502828f * a4 + 1.142351f * a4 * a;
    float y;
    if (a > 1.f) {
        // The same value written as 1 - remainder, which keeps precision as it nears 1.
        y = 1.f - (1.f - a + 0.9249077f * a2 - 0.1258952f * a3 + 0.01502828f * a4) / p;
    } else {
        y = a * (1.f + 0.5915743f * a2 + 1.142351f * a4) / p;
    }
    return x < 0.f ? -y : y;
}

/** The exact derivative of `sigmoid` (even). */
inline float sigmoidSlope(float x) {
    float a = std::fabs(x);
    float a2 = a * a;
    float a3 = a2 * a;
    float a4 = a2 * a2;
    float p = 1.f + 0.9249077f * a2 + 0.4656791f * a3 + 0.01502828f * a4 + 1.142351f * a4 * a;
    float dn = 1.f + 1.7747229f * a2 + 5.7117553f * a4;
    float dp = 1.8498154f * a + 1.3970373f * a2 + 0.06011312f * a3 + 5.7117553f * a4;
    return (dn - dp * sigmoid(a)) / p;
}

/** Output limiter in volts: unchanged up to 8 V, a smooth knee to at most 11.7 V. */
inline float softLimit(float v) {
    float a = std::fabs(v);
    if (a <= 8.f) return v;
    float y = 11.7f;
    if (a <= 19.099998f) {
        float t = (a - 8.f) * 0.2702703f;
        float r = t * (t * t + 27.f) / (9.f * t * t + 27.f);
        y = 8.f + 3.6999998f * r;
    }
    return v < 0.f ? -y : y;
}

}  // namespace copperlad
