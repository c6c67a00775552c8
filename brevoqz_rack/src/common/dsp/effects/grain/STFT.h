#pragma once
// One channel's short-time Fourier analysis and resynthesis: 16-bit analysis and synthesis rings,
// a frame ready every hop of input, transformed later by Buffer (outside the sample loop) through a
// FrameTransformation and overlap-added back.
#include <cstdint>

#include "FrameTransformation.h"
#include "Parameters.h"
#include "RealFft.h"

namespace grainfx {

class STFT {
  public:
    // ring_memory holds (fft_size + hop) 16-bit samples for each of the two rings.
    void Init(RealFft* fft, int32_t fft_size, int32_t hop_size, float* fft_in, float* fft_out,
              const float* window, int16_t* ring_memory, FrameTransformation* modifier);
    void Process(const Parameters& parameters, const float* input, float* output, int n, int stride);
    void Buffer();

  private:
    RealFft* fft_{nullptr};
    int32_t fft_size_{0};
    int32_t hop_size_{0};
    int32_t buffer_size_{0};
    float* fft_in_{nullptr};
    float* fft_out_{nullptr};
    float* ifft_out_{nullptr};  // shares fft_out_
    float* ifft_in_{nullptr};   // shares fft_in_
    const float* window_{nullptr};
    int32_t window_stride_{1};
    int16_t* analysis_{nullptr};
    int16_t* synthesis_{nullptr};
    int32_t buffer_position_{0};
    int32_t process_position_{0};
    int32_t block_fill_{0};
    int32_t ready_{0};
    int32_t done_{0};
    const Parameters* parameters_{nullptr};
    FrameTransformation* modifier_{nullptr};
};

}  // namespace grainfx
