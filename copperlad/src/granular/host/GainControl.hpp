#pragma once
// The granular engine's input stage: duplicates a single patched input to both channels and
// applies an automatic gain that settles towards a fixed level, or the menu's manual gain with
// hard or tape-like soft limiting depending on the quality.
#include "common/Frame.hpp"

#include <cstddef>
#include <cstdint>

namespace copperlad_rivor {

class GainControl {
  public:
    enum SoftClippingMode : uint8_t {
        SOFT_CLIPPING_OFF = 0,
        SOFT_CLIPPING_FULL = 1,
        SOFT_CLIPPING_DRIVE = 2,
    };

    void Init(float rate, SoftClippingMode mode, bool restart);
    // live is false while the engine host clears its memory; manual_gain 0 is automatic.
    void Process(bool live, uint8_t manual_gain, bool left_unpatched, bool right_unpatched,
                 const rivor::Frame<float>* in, rivor::Frame<float>* out, size_t n);

    float gain() const { return gain_; }
    float saturation() const { return saturation_; }
    float level() const { return level_; }
    uint32_t signal_samples() const { return signal_samples_; }

  private:
    static float Saturate(float v);

    float envelope_ = 0.0f;
    float level_ = 0.0f;
    float reference_level_ = 0.0f;
    float gain_ = 0.0f;
    float saturation_ = 0.0f;
    SoftClippingMode mode_ = SOFT_CLIPPING_OFF;
    float manual_gain_ = 0.0f;
    float sample_time_ = 0.0f;
    uint32_t signal_samples_ = 0;
    uint32_t one_second_ = 0;
    uint32_t six_seconds_ = 0;
};

}  // namespace copperlad_rivor
