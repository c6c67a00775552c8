#pragma once
// Plate-style reverb at the end of the processor's output chain: four allpass diffusers and a
// figure-of-eight tank, all delay memory in one circular buffer of 16-bit samples lent by the host.
#include "common/Frame.hpp"

#include <cstddef>
#include <cstdint>

namespace rivor {

class SizedReverb {
  public:
    static constexpr int32_t kSize = 32768;

    // A recursive sine oscillator updated once every 32 samples; its value runs 0 to 1.
    struct Oscillator {
        float previous;
        float current;
        float coefficient;
        float amplitude;

        void Init(float cycles_per_update);
        void Update() {
            float old = current;
            current = coefficient * current - previous;
            previous = old;
        }
        float value() const { return previous + 0.5f; }
    };

    void Init(int16_t* buffer, float rate);
    // Restarts the oscillators and fades the output in from silence; buffer and position stay.
    void Configure(float rate);
    void ProcessTank(Frame<float>* frames, size_t size);

    int32_t write_index = 0;
    int16_t* buffer = nullptr;
    Oscillator lfo_1{};
    Oscillator lfo_2{};
    float amount = 0.0f;
    float wet_gain = 0.0f;
    float dry_gain = 0.0f;
    float input_gain = 0.0f;
    float decay = 0.0f;
    float lowpass = 0.7f;
    float lowpass_left = 0.0f;
    float lowpass_right = 0.0f;
    float diffusion = 0.625f;
    float modulation_depth = 1.0f;
    float size = 1.0f;
    float size_target = 1.0f;
    bool force_general = false;
    bool silence_skip_enabled = true;
    bool skipping = false;
    int32_t silent_count = kSize;

  private:
    float Read(int32_t base, int32_t delay) const {
        return buffer[(write_index + base + delay) & (kSize - 1)] * (1.0f / 32768.0f);
    }
    float ReadInterpolated(int32_t base, float delay) const;
    // Stores a value saturated to 16 bits and returns its magnitude for the silence count.
    float Write(int32_t base, float v);
    void Step();
};

}  // namespace rivor
