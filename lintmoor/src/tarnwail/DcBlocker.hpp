#pragma once

namespace lintmoor {

// First-order high-pass at 1.59 Hz: a bilinear one-pole low-pass subtracted from its input. It takes
// constant offsets (such as the -1 of a gated-off pulse) out of a channel's output.
struct DcBlocker {
    float k = 0.f;
    float previousInput = 0.f;
    float lowpass = 0.f;

    void setSampleRate(float sampleRate);
    float step(float x);
};

}  // namespace lintmoor
