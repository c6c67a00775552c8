#pragma once
// The numeric building blocks of the Tarrow stages: the one-pole coefficient G(f), the trapezoidal
// one-pole filter, the 20 Hz control smoother, and the two shapers T (a rational tanh) and A (half
// an inverse hyperbolic sine). Every filter keeps one float of state in the effect's state array.

#include <algorithm>
#include <cmath>

namespace vlk::effects::tarrow {

/** G(f) at fs: a rational tan approximation of the prewarped frequency, then g / (1 + g). */
inline float onePoleCoefficient(float hz, float fs) {
    const double x = std::min(3.141592653589793 * hz / fs, 3.141592653589793 / 2);
    const float g = static_cast<float>(x * (1.00005 + x * (0.0388452 - 0.0896638 * x)) /
                                       (1 + x * (0.0404318 - 0.430871 * x)));
    return g / (1.f + g);
}

/** One trapezoidal one-pole step; returns the low-pass output (the high-pass is x minus it). */
inline float lowpass(float& s, float G, float x) {
    const float v = G * (x - s);
    const float lp = s + v;
    s = lp + v;
    return lp;
}

inline float highpass(float& s, float G, float x) {
    return x - lowpass(s, G, x);
}

/** tanh as a rational function. */
inline float T(float x) {
    const float x2 = x * x;
    return x * (2027025.f + x2 * (270270.f + x2 * (6930.f + 36.f * x2))) /
           (2027025.f + x2 * (945945.f + x2 * (51975.f + x2 * (630.f + x2))));
}

/** 0.5 asinh(2x): a soft shaper that keeps growing logarithmically. */
inline float A(float x) {
    return 0.5f * std::asinh(2.f * x);
}

/** A over n values in place. */
inline void A(float* v, int n) {
    for (int i = 0; i < n; ++i) v[i] = A(v[i]);
}

}  // namespace vlk::effects::tarrow
