#pragma once
// Engine 1 ("Waveshaper"): a band-limited triangle of variable slope bent by a blend of waveshaping
// curves and folded (main output); a sine-shaped triangle blended with a second folding curve
// (auxiliary output).
#include <array>
#include <cstdint>

#include "Engine.h"

namespace mvoice {

// Waveshaping curves over x = (i - 128)/128, full scale 32767; the engine blends between neighbours
// of this list, whose last curve is repeated so that blending from the fifth never reads past it.
extern const std::array<int16_t, 257> lut_ws_linear;
extern const std::array<int16_t, 257> lut_ws_inverse_sin;
extern const std::array<int16_t, 257> lut_ws_double_bump;
extern const int16_t* const lookup_table_i16_table[6];

// A triangle rising for a fraction pw of its period and falling for the rest, its corners
// band-limited (one sample late).
class SlopeOscillator {
  public:
    void Init();
    // Frequency in cycles per voice sample, 0 < frequency <= 0.25; 2 x frequency <= pw <= 1 - 2 x frequency.
    void Render(float frequency, float pw, float* out, unsigned size);

  private:
    float phase_, next_sample_;
    bool high_;
    float frequency_, pw_;
};

class WaveshapingEngine : public Engine {
  public:
    void Init(dsputil::BufferAllocator* allocator) override;
    void Reset() override {}
    void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                bool* already_enveloped) override;

  private:
    SlopeOscillator slope_;
    SlopeOscillator triangle_;
    float shape_, wavefolder_gain_, overtone_gain_;
};

}  // namespace mvoice
