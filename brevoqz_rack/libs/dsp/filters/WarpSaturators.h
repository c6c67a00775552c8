#pragma once
// The saturators of the warp filters' feedback paths. OJD is also a waveshape.
#include "basic_blocks/dsp/PadeApproximants.h"

namespace vlk::filters::warp {

enum Saturator { sat_tanh = 0, sat_soft = 1, sat_ojd = 2 };

/** y - (4/27) y^3 after clamping to ±1.5: exactly ±1, with zero slope, at ±1.5. */
inline __m128 softClip(__m128 y) {
    y = zazivi::simd::clamp(y, _mm_set1_ps(-1.5f), _mm_set1_ps(1.5f));
    return _mm_add_ps(y, _mm_mul_ps(_mm_mul_ps(y, _mm_set1_ps(-0.14814815f)), _mm_mul_ps(y, y)));
}

/**
 * Asymmetric and piecewise: -1 from -1.7 down, a quadratic knee to -0.3, linear to 0.9, a
 * quadratic knee to 1 at 1.1; the pieces join continuously.
 */
inline __m128 ojd(__m128 y) {
    const __m128 u = _mm_add_ps(y, _mm_set1_ps(0.3f));
    const __m128 lowKnee =
        _mm_sub_ps(_mm_add_ps(u, _mm_mul_ps(_mm_set1_ps(0.35714287f), _mm_mul_ps(u, u))), _mm_set1_ps(0.3f));
    const __m128 v = _mm_sub_ps(y, _mm_set1_ps(0.9f));
    // Two single-precision steps below 2.5.
    const __m128 highKnee =
        _mm_add_ps(_mm_sub_ps(v, _mm_mul_ps(_mm_set1_ps(2.4999995f), _mm_mul_ps(v, v))), _mm_set1_ps(0.9f));
    __m128 out = y;
    out = zazivi::simd::select(_mm_cmplt_ps(y, _mm_set1_ps(-0.3f)), lowKnee, out);
    out = zazivi::simd::select(_mm_cmple_ps(y, _mm_set1_ps(-1.7f)), _mm_set1_ps(-1.f), out);
    out = zazivi::simd::select(_mm_cmpgt_ps(y, _mm_set1_ps(0.9f)), highKnee, out);
    out = zazivi::simd::select(_mm_cmpge_ps(y, _mm_set1_ps(1.1f)), _mm_set1_ps(1.f), out);
    return out;
}

template <int saturator>
inline __m128 saturate(__m128 y) {
    if constexpr (saturator == sat_tanh) return basic_blocks::dsp::tanhPade(y);
    if constexpr (saturator == sat_soft) return softClip(y);
    return ojd(y);
}

/** The section coefficients of the warp filters' five responses. */
enum Response { lowpass, highpass, notch, bandpass, allpass };

struct SectionCoefficients {
    float a1, a2, b0, b1, b2;
};

/** Q from 0.1 to 18.1 over the resonance; sin and cos of omega by the rational forms. */
inline SectionCoefficients sectionCoefficients(Response response, float omega, float r) {
    const float s = basic_blocks::dsp::sinPade(omega), c = basic_blocks::dsp::cosPade(omega);
    const float Q = 0.1f + 18.f * r * r * r;
    const float alpha = s / (2.f * Q);
    const float a0inv = 1.f / (1.f + alpha);
    SectionCoefficients k{-2.f * c * a0inv, (1.f - alpha) * a0inv, 0, 0, 0};
    switch (response) {
        case lowpass:
            k.b1 = (1.f - c) * a0inv;
            k.b0 = k.b2 = k.b1 / 2.f;
            break;
        case highpass:
            k.b1 = -(1.f + c) * a0inv;
            k.b0 = k.b2 = -k.b1 / 2.f;
            break;
        case notch:
            k.b0 = k.b2 = a0inv;
            k.b1 = k.a1;
            break;
        case bandpass:
            k.b0 = (s / 2.f) * a0inv;
            k.b1 = 0;
            k.b2 = -k.b0;
            break;
        default:
            k.b0 = k.a2;
            k.b1 = k.a1;
            k.b2 = 1;
            break;
    }
    return k;
}

}  // namespace vlk::filters::warp
