#pragma once
// Engine 3 ("Formant/PD"): on the main output two grainlets, sine formants windowed by a phase-warped
// sine that restarts every carrier period; on the auxiliary output a formant sine cut by a ramp that
// restarts twice per period. Both outputs pass through a one-pole high-pass that tracks the note.
#include "Engine.h"
#include "dsputil/DspUtil.h"

namespace mvoice {

class GrainletOscillator {
  public:
    void Init();
    // Overwrites size samples of out. Frequencies in cycles per voice sample.
    void Render(float carrier_frequency, float formant_frequency, float carrier_shape, float carrier_bleed,
                float* out, unsigned size);

  private:
    float carrier_phase_, formant_phase_, next_sample_;
    float carrier_frequency_, formant_frequency_, carrier_shape_, carrier_bleed_;
};

class ZOscillator {
  public:
    void Init();
    void Render(float carrier_frequency, float formant_frequency, float carrier_shape, float window_shape,
                float* out, unsigned size);

  private:
    float carrier_phase_, discontinuity_phase_, formant_phase_, next_sample_;
    float carrier_frequency_, formant_frequency_, carrier_shape_, window_shape_;
};

class GrainEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    GrainletOscillator grainlet_[2];
    ZOscillator z_oscillator_;
    dsputil::OnePoleFilter dc_blocker_[2];  // main, auxiliary
};

}  // namespace mvoice
