#pragma once
// Decides, per sample, when a grain starts: regular grains left of the density centre, random
// grains right of it, grains by hand at the centre, clock division or clock sync with a clock.
#include "granular/engine/SeedButtonState.hpp"

#include <cstddef>
#include <cstdint>

namespace rivor {

class TriggerGenerator {
  public:
    struct Output {
        bool trigger;
        bool gate;
        float subsample_offset;  // samples since the trigger instant within this sample period
        float regularity;        // 1 periodic, 0 random
        float phase;
    };

    void Init(float rate);
    void Render(SeedButtonState seed, const uint8_t* gate_flags, float value, float cv_near, float cv_far,
                Output* output, size_t size);
    void RenderPulseTrain(const uint8_t* gate_flags, float frequency, bool random, Output* output,
                          size_t size);
    void RenderDivider(const uint8_t* gate_flags, float density, Output* output, size_t size);

    float phase = 0.0f;
    float increment = 0.0f;
    float target_increment = 0.0f;
    float glide = 1.0f;
    float interval_factor = 1.0f;
    float inverse_rate = 0.0f;
    int32_t last_division = 1;
    bool synced = false;
    int32_t division_count = 8;
    float division_hysteresis = 0.075f;
    float division_scale = 8.0f;
    float division_offset = -0.5f;
    int32_t division_index = 0;
    float base_frequency = 0.0f;
    int32_t sync_threshold = 0;
    bool accepted = true;
    int32_t beat_index = 0;
    int32_t counter = 0;
    int32_t timeout = 0;
    int32_t min_timeout = 0;
    uint8_t previous_gate = 0;

  private:
    void RenderByHand(const uint8_t* gate, float density, Output* output, size_t size);
};

}  // namespace rivor
