#pragma once
// Engine 2 ("2-Operator FM"): a sine carrier phase-modulated by a sine at a musical ratio, with the
// carrier fed back into the modulator's phase or frequency, and a sub-oscillator an octave down on the
// auxiliary output. Runs four times oversampled.
#include <array>
#include <cstdint>

#include "Engine.h"

namespace mvoice {

// The modulator's offset from the carrier in semitones over harmonics: flat at musical ratios.
extern const std::array<float, 129> lut_fm_frequency_quantizer;

class FMEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    uint32_t carrier_phase_, modulator_phase_, sub_phase_;
    float carrier_frequency_, modulator_frequency_, amount_, feedback_;
    float previous_sample_;  // the carrier, smoothed, for feedback
    // Memories of the decimating filters, carried from one output sample to the next.
    float sub_fir_, carrier_fir_;
};

}  // namespace mvoice
