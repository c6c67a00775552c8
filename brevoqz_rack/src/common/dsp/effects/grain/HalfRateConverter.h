#pragma once
// 2:1 and 1:2 rate conversion of stereo frames through one symmetric 45-tap low-pass, for the
// processor's low-fidelity rate.
#include <cstdint>

#include "GrainSupport.h"

namespace grainfx {

extern const float src_filter_1x_2_45[45];

class HalfRateConverter {
  public:
    static constexpr int32_t kTaps = 45;

    void Init();
    // n input frames (even) to n / 2.
    void Down(const FloatFrame* in, FloatFrame* out, int n);
    // n input frames to 2 n.
    void Up(const FloatFrame* in, FloatFrame* out, int n);

  private:
    void Push(FloatFrame x) {
        history_[position_] = x;
        history_[position_ + kTaps] = x;
        if (--position_ < 0) position_ += kTaps;
    }

    float coefficients_[kTaps];
    FloatFrame history_[2 * kTaps];
    int32_t position_;
};

}  // namespace grainfx
