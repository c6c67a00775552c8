#pragma once
// Engine 0 ("Waveforms"): on the main output a variable saw mixed with a synced square, on the
// auxiliary output the difference of two hard-synced oscillators that sweep from triangle through
// saw to pulse. Both oscillators band-limit their edges, so their outputs are one sample late.
#include "Engine.h"

namespace mvoice {

// A master oscillator hard-syncing a slave whose shape sweeps from triangle (waveshape 0) through saw
// (0.5) to a pulse (1).
class SyncShapeOscillator {
  public:
    void Init();
    // Frequencies in cycles per voice sample.
    void Render(float master_frequency, float frequency, float pw, float waveshape, float* out,
                unsigned size);

  private:
    float master_phase_, slave_phase_, next_sample_, previous_pw_;
    bool high_;
    float master_frequency_, slave_frequency_, pw_, waveshape_;
};

// A saw whose ramp stops on a plateau at pw (waveshape 0), bending toward a triangle (waveshape 1).
class PlateauSawOscillator {
  public:
    void Init();
    void Render(float frequency, float pw, float waveshape, float* out, unsigned size);

  private:
    float phase_, next_sample_, previous_pw_;
    bool high_;
    float frequency_, pw_, waveshape_;
};

class VirtualAnalogEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    SyncShapeOscillator primary_;
    SyncShapeOscillator auxiliary_;
    SyncShapeOscillator sync_;
    PlateauSawOscillator variable_saw_;
    float auxiliary_amount_;  // the smoothed square gain
    float xmod_amount_;       // the smoothed saw gain
    float* temp_buffer_;      // 24 floats from the voice's allocator
};

}  // namespace mvoice
