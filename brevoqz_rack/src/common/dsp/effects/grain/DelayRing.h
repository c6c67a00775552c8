#pragma once
// The delay memory of the diffuser, pitch shifter and reverb: a power-of-two ring over lent memory
// whose write position moves down one slot per frame, so a line (base, length) written at its base
// is found length - 1 frames later at its tail. A frame is computed in one accumulator by the steps
// below. The sample format is the ring's: float, 16-bit (full scale 1) or 16-bit with 12 fractional
// bits (full scale 8, to halve the reverb's memory).
#include <cstdint>
#include <cstring>

#include "GrainSupport.h"

namespace grainfx {

struct FloatFormat {
    using Sample = float;
    static float Encode(float x) { return x; }
    static float Decode(float s) { return s; }
};
template <int kScale>
struct FixedFormat {
    using Sample = int16_t;
    static int16_t Encode(float x) { return clip16(x * static_cast<float>(kScale)); }
    static float Decode(int16_t s) { return static_cast<float>(s) / static_cast<float>(kScale); }
};
using Fixed16Format = FixedFormat<32768>;
using Fixed12Format = FixedFormat<4096>;

struct DelayLine {
    int32_t base, length;
};

template <typename Format, int32_t kSize>
class DelayRing {
  public:
    using Sample = typename Format::Sample;
    static constexpr int32_t kBytes = kSize * static_cast<int32_t>(sizeof(Sample));

    void Init(void* memory) {
        samples_ = static_cast<Sample*>(memory);
        Clear();
    }
    void Clear() {
        std::memset(static_cast<void*>(samples_), 0, static_cast<size_t>(kBytes));
        write_ = 0;
    }

    // Starts a frame: moves the write position and empties the accumulator.
    void Advance() { write_ = (write_ - 1) & kMask; }
    int32_t write_position() const { return write_; }

    void Load(float a) { acc_ = a; }
    float Read() const { return acc_; }

    void ReadTail(DelayLine line, float k) {
        previous_ = At(line.base + line.length - 1);
        acc_ += k * previous_;
    }
    void WriteAllPass(DelayLine line, float k) {
        Store(line.base, acc_);
        acc_ = acc_ * k + previous_;
    }
    void Write(DelayLine line, int32_t offset, float k) {
        Store(line.base + offset, acc_);
        acc_ *= k;
    }
    void ReadInterpolated(DelayLine line, float offset, float k) {
        const int32_t i = static_cast<int32_t>(offset);
        const float t = offset - static_cast<float>(i);
        const float a = At(line.base + i), b = At(line.base + i + 1);
        acc_ += k * (a + t * (b - a));
    }

  private:
    static constexpr int32_t kMask = kSize - 1;
    static_assert((kSize & kMask) == 0, "the ring wraps by masking");

    float At(int32_t offset) const { return Format::Decode(samples_[(write_ + offset) & kMask]); }
    void Store(int32_t offset, float x) { samples_[(write_ + offset) & kMask] = Format::Encode(x); }

    Sample* samples_{nullptr};
    int32_t write_{0};
    float acc_{0.f};
    float previous_{0.f};
};

}  // namespace grainfx
