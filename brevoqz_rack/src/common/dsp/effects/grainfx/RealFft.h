#pragma once
// The 4096-point real transform pair of the spectral processor, on KissFFT. Both plans and the
// complex scratch are made once in Init; a transform allocates nothing and takes no lock.
//
// Spectrum layout (N real slots): slot k (k < N/2) = sum x[n] cos(2 pi k n / N), slot N/2 + k
// (0 < k < N/2) = sum x[n] sin(2 pi k n / N), slot N/2 = sum x[n] (-1)^n. The inverse of a
// forward transform returns N times the input.
#include <cstdint>

struct kiss_fftr_state;

namespace grainfx {

class RealFft {
  public:
    static constexpr int32_t kSize = 4096;

    RealFft() = default;
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;
    ~RealFft();

    // Allocates on the first call only. False when the plans could not be made.
    bool Init();
    bool ready() const { return forward_ != nullptr && inverse_ != nullptr && scratch_ != nullptr; }

    void Direct(const float* in, float* out);
    void Inverse(const float* in, float* out);

  private:
    kiss_fftr_state* forward_{nullptr};
    kiss_fftr_state* inverse_{nullptr};
    float* scratch_{nullptr};  // N/2 + 1 complex bins
};

}  // namespace grainfx
