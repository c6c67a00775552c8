#pragma once
#include <cstdint>

namespace rivor {

// A slow random walk: glides from start to end once per cycle along a smoothstep and draws a new
// end at each wrap.
struct RandomWalkModulation {
    float phase = 0.0f;
    float rate = 0.0f;  // cycles per sample
    float start = 0.0f;
    float end = 1.0f;

    void Init(float cycles_per_sample) {
        phase = 0.0f;
        rate = cycles_per_sample;
        start = 0.0f;
        end = 1.0f;
    }
    // Advances by samples x rate x speed and returns the walk's value in [-1, 1).
    float Advance(uint32_t samples, float speed);
};

// One control with its knob, modulation input and bipolar attenurandomizer amount.
struct RandomizedParameter {
    float base = 0.0f;
    float amount = 0.0f;  // -1..1
    float cv = 0.0f;
    bool cv_patched = false;

    // The effective value: against the walk when one is given (once per block), else with fresh
    // random values (once per grain). Draws from the plug-in's shared generator.
    float value(RandomWalkModulation* modulation, uint32_t samples, float range, bool clamp) const;
    // The ratio of one fresh randomized pitch (up to +-24 semitones at full amount).
    float pitch_value() const;
};

}  // namespace rivor
