#pragma once
// 1:2 interpolation and 2:1 decimation with one 48-tap linear-phase low-pass kernel, for the
// half-rate 12-bit media.
#include <cstddef>
#include <cstdint>

namespace copperlad_dsputil {

enum SampleRateConversionDirection : uint8_t {
    SAMPLE_RATE_CONVERSION_UP = 0,
    SAMPLE_RATE_CONVERSION_DOWN = 1,
};

// The kernel's even branch E[k] = h[2k]; the odd branch is its reverse. Each branch sums to 1.
extern const float kInterpolationEvenBranch[24];
// The decimator's coefficients: h[0] to h[23] halved, for one output per two inputs.
extern const float kDecimationKernel[24];

template <SampleRateConversionDirection direction, long ratio, long filter_size>
class SampleRateConverter;

template <>
class SampleRateConverter<SAMPLE_RATE_CONVERSION_UP, 2l, 48l> {
  public:
    void Init();
    // n input samples at the inside rate give 2n outputs; in and out must not overlap.
    void Process(const float* in, float* out, size_t n);

  private:
    float history_[24] = {};  // newest first
};

// The 2:1 decimator of one channel; its 48-sample history carries across blocks.
class Decimator {
  public:
    void Init();
    // n input samples (n even) give n / 2 outputs.
    void Process(const float* in, float* out, size_t n);

  private:
    float history_[48] = {};  // newest first
};

}  // namespace copperlad_dsputil
