#pragma once
// Playback mode "Spectral Madness": one STFT and one frame transformation per channel, sharing the
// transform and its buffers (Buffer handles the channels one after the other).
#include <cstddef>
#include <cstdint>

#include "FrameTransformation.h"
#include "GrainSupport.h"
#include "Parameters.h"
#include "RealFft.h"
#include "STFT.h"

namespace grainfx {

class PhaseVocoder {
  public:
    // The transform plans are made here, once; later calls reuse them.
    bool InitFft() { return fft_.Init(); }

    // Lays the buffers out over the two regions (the second empty for one channel). False, and
    // nothing to run, when they do not fit or leave no texture to store.
    bool Init(void** buffers, const size_t* sizes, const float* window, int32_t fft_size,
              int32_t num_channels);
    void Process(const Parameters& parameters, const FloatFrame* input, FloatFrame* output, int n);
    void Buffer();

    int32_t num_textures() const { return num_channels_ ? transformations_[0].num_textures() : 0; }
    const FrameTransformation& transformation(int c) const { return transformations_[c]; }

  private:
    RealFft fft_;
    STFT stft_[2];
    FrameTransformation transformations_[2];
    int32_t num_channels_{0};
};

}  // namespace grainfx
