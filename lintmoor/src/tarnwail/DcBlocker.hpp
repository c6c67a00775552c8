#pragma once

namespace lintmoor {

// First-order high-pass at 1.59 Hz: a bilinear one-pole low-pass subtracted from its input. It takes
// constant offsets (such as the -1 of a gated-off pulse) out of a channel's output.
struct DcBlocker {
    float k = 0.f;
    // 1 - k and 1 + k, kept with k so that a sample does not form them again.
    float oneMinusK = 1.f;
    float onePlusK = 1.f;
    float previousInput = 0.f;
    float lowpass = 0.f;

    void setSampleRate(float sampleRate);
    float step(float x) {
        const float lp = (x + previousInput - oneMinusK * lowpass) / onePlusK;
        previousInput = x;
        lowpass = lp;
        return x - lp;
    }
};

}  // namespace lintmoor
