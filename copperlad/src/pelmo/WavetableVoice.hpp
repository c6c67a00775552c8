#pragma once
// The wavetable oscillator: scans integrated single-cycle waves, morphing between neighbours by
// position, differencing the interpolated running sums back into the waveform.
#include "common/Frame.hpp"
#include "granular/engine/Parameters.hpp"
#include "common/Resampler.hpp"

#include <cstdint>

namespace rivor {

class WavetableVoice {
  public:
    void Init(float rendered_rate);
    // Adds frames of the voice to both channels; Pelmo renders one at a time.
    void Render(int bank, int bits, const bool* gate, const Parameters& parameters, Frame<float>* out,
                unsigned size);

    float frequency = 0.0f;
    float phase = 0.0f;
    float base_frequency = 0.0f;
    float lp1 = 0.0f;
    float lp2 = 0.0f;
    float previous = 0.0f;
    float position = 0.0f;
    int bank = 0;
    int target_bank = 0;
    int fade_counter = 0;
    int fade_length = 0;
    float random_phase = 0.0f;
    float random_increment = 0.0f;
    float random_previous = 0.0f;
    float random_next = 1.0f;

  private:
    float RandomStep(bool gate, float rate);
};

// One normalised cycle of the table at a bank and position, for the panel's display.
void waveTrace(int bank, float position, float* destination);

}  // namespace rivor

namespace copperlad_rivor {

// The wavetable voice with optional 2x or 4x oversampling through a rate converter.
struct PelmoVoice {
    rivor::WavetableVoice voice;
    rivor::Parameters parameters{};
    Resampler<1, 0> converter;
    int factor = 1;

    void Init(float host_rate, int requested);
    float Process(int bank);
};

}  // namespace copperlad_rivor
