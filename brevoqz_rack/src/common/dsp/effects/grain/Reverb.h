#pragma once
// The processor's plate-like reverb: four input all-passes feed a two-branch tank of modulated
// all-passes and delays, each branch damped by a one-pole low-pass. The tank rings on in every
// playback mode; the processor sets its five controls before each block.
#include "DelayRing.h"
#include "GrainSupport.h"

namespace grainfx {

// A cosine recurrence that moves only on frames whose write position is a multiple of 32.
struct SlowCosineLfo {
    float y1, y0, coefficient, initial;
    void Init(float y1_, float coefficient_) {
        y1 = initial = y1_;
        y0 = 0.5f;
        coefficient = coefficient_;
    }
    float Next(int32_t write_position) {
        if ((write_position & 31) == 0) {
            const float y = coefficient * y0 - y1;
            y1 = y0;
            y0 = y;
        }
        return y1 + 0.5f;
    }
};

class Reverb {
  public:
    using Ring = DelayRing<Fixed12Format, 16384>;
    static constexpr int32_t kBytes = Ring::kBytes;

    void Init(void* memory);
    void set_amount(float v) { amount_ = v; }
    void set_input_gain(float v) { input_gain_ = v; }
    void set_time(float v) { time_ = v; }
    void set_diffusion(float v) { diffusion_ = v; }
    void set_lp(float v) { lp_ = v; }

    void Process(FloatFrame* frames, int n);

  private:
    Ring ring_;
    SlowCosineLfo lfo_[2];
    float amount_{0.f}, input_gain_{0.f}, time_{0.f}, diffusion_{0.625f}, lp_{0.7f};
    float lp_decay_1_{0.f}, lp_decay_2_{0.f};
};

}  // namespace grainfx
