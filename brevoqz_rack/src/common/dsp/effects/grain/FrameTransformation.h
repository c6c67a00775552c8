#pragma once
// What the spectral mode does to each analysed frame: it keeps a small bank of stored magnitude
// spectra (textures), replays and morphs them (warp, pitch shift, glitches, quantisation) and
// rebuilds phases from each bin's measured phase advance. Frames arrive in the RealFft layout;
// while transformed, slot k holds bin k's magnitude and slot N/2 + k its phase as a whole number
// (low 16 bits; a full turn is 65536).
#include <cstdint>

#include "Parameters.h"

namespace grainfx {

class FrameTransformation {
  public:
    static constexpr int32_t kMaxTextures = 7;
    static constexpr int32_t kHighFrequencyTruncation = 16;

    // memory holds num_textures slices of N/2 - 16 floats: all but the last are textures; the last
    // holds the phases and their advances.
    void Init(float* memory, int32_t fft_size, int32_t num_textures);
    void Process(const Parameters& parameters, float* fft_out, float* ifft_in);

    int32_t num_textures() const { return num_textures_; }
    int32_t size() const { return size_; }
    const float* texture(int i) const { return textures_[i]; }

    // The stages, in the order Process runs them.
    void RectangularToPolar(float* fft_data);
    void StoreMagnitudes(const float* magnitudes, float position, float feedback);
    void ReplayMagnitudes(float* magnitudes, float position);
    void WarpMagnitudes(const float* source, float* destination, float warp);
    void ShiftMagnitudes(const float* source, float* destination, float ratio);
    void AddGlitch(float* magnitudes);
    void QuantizeMagnitudes(float* magnitudes, float quantization);
    void SetPhases(float* destination, float phase_randomization, float ratio);

    const uint16_t* phases() const { return phase_; }
    const int16_t* phase_advances() const { return phase_delta_; }

  private:
    void Pair(float position, float*& a, float*& b, float& fraction) const;

    int32_t fft_size_{0};
    int32_t num_textures_{0};
    int32_t size_{0};
    float* textures_[kMaxTextures]{};
    uint16_t* phase_{nullptr};
    int16_t* phase_delta_{nullptr};
    uint8_t glitch_algorithm_{0};
};

extern const float kWarpPolynomials[6][4];

}  // namespace grainfx
