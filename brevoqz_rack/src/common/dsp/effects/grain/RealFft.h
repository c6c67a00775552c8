#pragma once
// The 4096-point real transform pair of the spectral processor. It is computed here rather than by
// a library: a transform built with reassociated arithmetic rounds differently on each processor,
// and the spectral mode must give the same numbers on every target. The tables and the complex
// scratch are made once in Init; a transform allocates nothing and takes no lock.
//
// Spectrum layout (N real slots): slot k (k < N/2) = sum x[n] cos(2 pi k n / N), slot N/2 + k
// (0 < k < N/2) = sum x[n] sin(2 pi k n / N), slot N/2 = sum x[n] (-1)^n. The inverse of a
// forward transform returns N times the input.
#include <cstdint>
#include <vector>

namespace grainfx {

class RealFft {
  public:
    static constexpr int32_t kSize = 4096;

    // Allocates on the first call only. False when the tables could not be made.
    bool Init();
    bool ready() const { return !work_.empty(); }

    void Direct(const float* in, float* out);
    void Inverse(const float* in, float* out);

  private:
    struct Complex {
        float r, i;
    };
    static constexpr int32_t kHalf = kSize / 2;  // the length of the complex transform inside

    // In place on work_, radix 2 in decimation in time; the inverse turns the other way round.
    void Transform(bool inverse);

    std::vector<Complex> rotation_;   // exp(-2 pi i j / kHalf), j < kHalf / 2
    std::vector<Complex> split_;      // exp(-2 pi i k / kSize), k <= kHalf / 2
    std::vector<uint16_t> reversed_;  // bit-reversed index of each of the kHalf points
    std::vector<Complex> work_;
};

}  // namespace grainfx
