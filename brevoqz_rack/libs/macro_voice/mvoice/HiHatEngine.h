#pragma once
// Engine 15 ("Analog Hi-Hat"): two metallic hi-hats from the same controls. The main output sums six
// square waves by majority (square noise) through a resonant band-pass and a soft-saturating
// amplifier; the auxiliary output rings three square-and-saw pairs through a gentle band-pass and a
// linear amplifier. Both blend toward clocked noise with the noisiness control and end in a high-pass.
#include <cstdint>

#include "Engine.h"
#include "dsputil/DspUtil.h"

namespace mvoice {

// Six square waves at inharmonic ratios; the output counts how many are high.
class SquareNoise {
  public:
    void Init();
    void Render(float f0, float* temp_1, float* temp_2, float* out, unsigned size);

  private:
    uint32_t phase_[6];
};

// A band-limited square or saw whose edges carry step corrections, so its output is one sample late.
template <bool kSquare>
class RingModOscillator {
  public:
    void Init();
    void Render(float frequency, float* out, unsigned size);

  private:
    float phase_;
    float next_sample_;
    bool high_;
    float frequency_;
    float pw_;
};

// Three square-and-saw pairs, each pair multiplied, the products summed.
class RingModNoise {
  public:
    void Init();
    void Render(float f0, float* temp_1, float* temp_2, float* out, unsigned size);

  private:
    // Square 0, saw 1, square 2, saw 3, square 4, saw 5.
    RingModOscillator<true> square_[3];
    RingModOscillator<false> saw_[3];
};

// Soft saturation that lifts quiet signals far more than loud ones (asymmetrically).
struct SoftSaturatingVCA {
    static float Process(float gain, float x) {
        const float s = x > 0.f ? x * 10.f : x * 0.1f;
        return gain * (1.f + s / (1.f + (s < 0.f ? -s : s)));
    }
};
struct LinearVCA {
    static float Process(float gain, float x) { return gain * x; }
};

template <typename MetallicNoise, typename VCA, bool kResonantColour>
class HiHat {
  public:
    void Init();
    // f0 in cycles per voice sample; the other controls 0..1. The two scratch buffers hold at least
    // size floats.
    void Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay, float noisiness,
                float* temp_1, float* temp_2, float* out, unsigned size);

  private:
    float envelope_;
    float noise_clock_;
    float noise_sample_;
    float sustain_gain_;
    MetallicNoise metallic_noise_;
    dsputil::StateVariableFilter colour_;
    dsputil::StateVariableFilter high_pass_;
};

class HiHatEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    HiHat<SquareNoise, SoftSaturatingVCA, true> square_hat_;
    HiHat<RingModNoise, LinearVCA, false> ring_mod_hat_;
    float* temp_buffer_[2];  // 24 floats each from the voice's allocator
};

}  // namespace mvoice
