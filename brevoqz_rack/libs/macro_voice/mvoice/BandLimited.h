#pragma once
// Corrections that band-limit a naive waveform around a discontinuity falling at fraction t (0..1) of
// the way from the previous sample to the current one: one part for the current sample, one for the
// next. Oscillators using them carry a next-sample accumulator, so their output is one sample late.
namespace mvoice {

inline float ThisBlepSample(float t) {
    return 0.5f * t * t;
}
inline float NextBlepSample(float t) {
    t = 1.f - t;
    return -0.5f * t * t;
}

// The slope-change (ramp) correction, g(x) = 0.1875 - x/2 + 1.5 (x/2)^2 - (x/2)^4.
inline float IntegratedBlep(float x) {
    const float h = x * 0.5f;
    const float h2 = h * h;
    return 0.1875f - h + 1.5f * h2 - h2 * h2;
}
inline float ThisIntegratedBlepSample(float t) {
    return IntegratedBlep(1.f - t);
}
inline float NextIntegratedBlepSample(float t) {
    return IntegratedBlep(t);
}

}  // namespace mvoice
