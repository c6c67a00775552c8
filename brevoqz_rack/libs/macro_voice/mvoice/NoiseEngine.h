#pragma once
// Engine 9 ("Filtered Noise"): two clocked noise sources through resonant state-variable filters.
// The main output is the first source through a filter at the note whose response morphs from
// low-pass through band-pass to (inverted) high-pass; the auxiliary output adds two band-passes, one
// per source, the second tuned from the note by harmonics. Timbre sets the clock, morph the resonance.
#include "Engine.h"
#include "dsputil/DspUtil.h"

namespace mvoice {

// Sample-and-hold noise whose steps are band-limited; above a quarter of the sample rate fresh white
// noise is blended in, fully at half the rate. One draw from the shared generator per sample.
class ClockedNoise {
  public:
    void Init();
    // A phase of 1 makes the next sample draw a new value.
    void Restart() { phase_ = 1.f; }
    // frequency: clock rate in cycles per sample, 0..1.
    void Render(float frequency, float* out, unsigned size);

  private:
    float phase_, value_, next_sample_, frequency_;
};

class NoiseEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    ClockedNoise clocked_noise_[2];
    dsputil::StateVariableFilter lp_bp_hp_;  // first source, to out
    dsputil::StateVariableFilter bp_[2];     // one per source, to aux
    float f0_, f1_, q_, mode_;
    float* temp_buffer_;  // 24 floats from the voice's allocator
};

}  // namespace mvoice
