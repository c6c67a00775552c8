#pragma once
// Delay and looper mode: per sample, where up to eight read heads sit in the delay memory and how
// loud each is, following a clock, button taps or a free delay time; slices while frozen.
#include "granular/engine/RandomizedParameter.hpp"
#include "granular/engine/SeedButtonState.hpp"

#include <cstddef>
#include <cstdint>

namespace rivor {

// Tempo tracker: the period in use, the one before it and the change-over between them.
struct DelayClock {
    float last_period;
    float period;
    float measured_period;
    float phase;  // change-over progress, also the new period's crossfade weight
    float phase_increment;
    float max_increment;
    float min_increment;
    float tolerance;
    float stability;
    bool pending;
    int32_t counter;
    int32_t max_interval;
    int32_t beat_count;

    void Init(float rate);
    void Process(bool edge, bool tap);

  private:
    void TakePeriod();
};

class DelayController {
  public:
    struct Tap {
        int32_t delay;  // 1/1024 sample behind the newest sample; 0 is off
        float gain;
    };
    struct Output {
        Tap taps[8];
        bool gate;
    };
    struct Slice {
        int32_t start;
        int32_t remaining;
        int32_t half;
        float phase;
        float increment;
        float gain;
        int32_t length;
        int32_t count;
    };
    struct Quantizer {
        int32_t steps;
        float hysteresis;
        float scale;
        float offset;
        int32_t value;
    };
    struct TapPhase {
        float phase;
        float increment;
    };
    struct Follower {
        float value;
        float width;
        // Moves only when the target leaves the band around the value.
        float Follow(float target) {
            if (target > value + width) value = target - width;
            if (target < value - width) value = target + width;
            return value;
        }
    };

    void Init(float rate, int32_t max_delay_samples);
    void Render(SeedButtonState seed, const uint8_t* gate_flags, const bool* freeze, float value,
                float cv_near, float cv_far, RandomizedParameter& time, RandomizedParameter& shape,
                Output* output, size_t size);

    int32_t max_delay = 0;
    float ratio_weight[2] = {1.0f, 0.0f};
    float tap_gain[8] = {};
    DelayClock clock{};
    Slice slices[8] = {};
    Quantizer quantizers[4] = {};
    TapPhase tap_phase[8] = {};
    RandomWalkModulation time_walk;
    RandomWalkModulation shape_walk;
    float free_lfo_phase = 0.0f;
    float free_lfo_increment = 0.0f;
    Follower interval_follower{0.0f, 0.0025f};
    Follower speed_follower{0.0f, 0.0025f};
    Follower position_follower{0.0f, 0.0025f};
    float time_smoothed = 0.0f;
    float shape_value = 0.0f;
    float cv_smoothed = 0.0f;
    float speed_ratio = 1.0f;
    float interval_value = 0.0f;
    uint8_t previous_freeze = 0;
    uint8_t previous_seed = 0;

  private:
    template <bool clocked>
    void RenderInternal(SeedButtonState seed, const uint8_t* gate_flags, const bool* freeze, float value,
                        float cv_near, float cv_far, RandomizedParameter& time, RandomizedParameter& shape,
                        Output* output, size_t size);
    void RenderTaps(float time, float shape, const float ratio[4], const float period[2],
                    const float group_weight[2], bool new_period, Output& out);
    void RenderSlices(float time, float shape, const float ratio[4], const float period[2],
                      const float group_weight[2], bool new_period, Output& out);
    void StartSlice(int voice, Slice& slice, float period, float ratio, float gain);
};

}  // namespace rivor
