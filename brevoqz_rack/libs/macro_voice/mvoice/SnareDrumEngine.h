#pragma once
// Engine 14 ("Analog Snare"): on the main output five pulse-struck shell modes and band-passed,
// rectified noise for the snares; on the auxiliary output two coupled triangle-like oscillators with
// a pitch envelope and filtered noise. With no trigger patched both play steady at accent x decay.
#include "Engine.h"
#include "dsputil/DspUtil.h"

namespace mvoice {

class AnalogSnareDrum {
  public:
    static constexpr int kNumModes = 5;

    void Init();
    // f0 in cycles per voice sample; the other controls 0..1.
    void Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay, float snappy,
                float* out, unsigned size);

  private:
    int pulse_remaining_;
    float pulse_;
    float pulse_height_;
    float pulse_lp_;
    float noise_envelope_;
    float sustain_gain_;
    dsputil::StateVariableFilter resonator_[kNumModes];
    dsputil::StateVariableFilter noise_filter_;
    float phase_[kNumModes];
};

class SyntheticSnareDrum {
  public:
    void Init();
    void Render(bool sustain, bool trigger, float accent, float f0, float tone, float decay, float snappy,
                float* out, unsigned size);

  private:
    float phase_[2];
    float drum_amplitude_;
    float snare_amplitude_;
    float fm_;
    float sustain_gain_;
    int hold_remaining_;
    dsputil::OnePoleFilter drum_lp_;
    dsputil::OnePoleFilter snare_hp_;
    dsputil::StateVariableFilter snare_lp_;
};

class SnareDrumEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    AnalogSnareDrum analog_;
    SyntheticSnareDrum synthetic_;
};

}  // namespace mvoice
