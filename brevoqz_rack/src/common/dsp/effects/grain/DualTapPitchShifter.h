#pragma once
// A two-tap delay-line pitch shifter: two read taps half a window apart sweep the delay at the rate
// the ratio asks for, each faded in and out by a triangle so the jump of one tap is silent.
#include "DelayRing.h"
#include "GrainSupport.h"

namespace grainfx {

class DualTapPitchShifter {
  public:
    using Ring = DelayRing<Fixed16Format, 4096>;
    static constexpr int32_t kBytes = Ring::kBytes;

    void Init(void* memory) {
        ring_.Init(memory);
        phase_ = 0.f;
        size_ = 2047.f;
    }
    // Empties the delay, keeping the sweep.
    void Clear() { ring_.Clear(); }
    void set_ratio(float ratio) { ratio_ = ratio; }
    void set_size(float s) { size_ += 0.05f * (128.f + 1919.f * s * s * s - size_); }

    void Process(FloatFrame* frames, int n) {
        static constexpr DelayLine kLeft{0, 2047}, kRight{2048, 2047};
        for (int i = 0; i < n; ++i) {
            phase_ += (1.f - ratio_) / size_;
            if (phase_ >= 1.f) phase_ -= 1.f;
            if (phase_ <= 0.f) phase_ += 1.f;
            const float tri = phase_ < 0.5f ? 2.f * phase_ : 2.f * (1.f - phase_);
            const float p = phase_ * size_;
            float h = p + size_ * 0.5f;
            if (h >= size_) h -= size_;
            ring_.Advance();
            frames[i].l = Shift(kLeft, frames[i].l, p, h, tri);
            frames[i].r = Shift(kRight, frames[i].r, p, h, tri);
        }
    }

    float phase() const { return phase_; }
    float size() const { return size_; }

  private:
    float Shift(DelayLine line, float x, float p, float h, float tri) {
        ring_.Load(x);
        ring_.Write(line, 0, 0.f);
        ring_.ReadInterpolated(line, p, tri);
        ring_.ReadInterpolated(line, h, 1.f - tri);
        return ring_.Read();
    }

    Ring ring_;
    float phase_{0.f};
    float ratio_{1.f};
    float size_{2047.f};
};

}  // namespace grainfx
