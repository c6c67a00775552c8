#pragma once
// The delay and looper voice: reads up to eight taps, pitch-shifts them away from unison, sums
// them and passes the sum through a tone filter (low-pass left of centre, high-pass right of it).
#include "granular/engine/DelayController.hpp"
#include "common/Frame.hpp"
#include "granular/engine/StateVariableFilter.hpp"
#include "granular/engine/Tables.hpp"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdint>

namespace rivor {

class MultitapDelay {
  public:
    static constexpr int32_t kWindow = 2048 * 1024;  // pitch-shifter window in 1/1024 sample
    static constexpr int32_t kHalfWindow = 1024 * 1024;

    void Init() {
        ResetPhases();
        filter_left_ = {0.0314275f, 0.01f, 0.9986997f, 0.0f, 0.0f};
        filter_right_ = filter_left_;
    }
    void ResetPhases() { std::fill(std::begin(shift_phase_), std::end(shift_phase_), 0); }
    // A buffer clear: the phases and both filters' states, so no tail of the old audio rings on.
    void Clear() { Init(); }

    template <typename Line>
    void Render(const Line& line, DelayController::Output taps, float ratio, float tone,
                Frame<float>* frame) {
        float m = std::clamp((std::fabs(ratio - 1.0f) - 0.01f) * 100.0f, 0.0f, 1.0f);
        int32_t step = static_cast<int32_t>((ratio - 1.0f) * 1024.0f);
        Frame<float> sum{0.0f, 0.0f};
        for (int i = 0; i < 8; ++i) {
            int32_t delay = taps.taps[i].delay;
            if (delay == 0) continue;
            float gain = taps.taps[i].gain;
            int32_t& phase = shift_phase_[i];
            phase += step;
            if (phase >= kWindow)
                phase -= kWindow;
            else if (phase < 0)
                phase += kWindow;
            if (gain * m != 0.0f) {
                // Two heads half a window apart, each silent at the moment it jumps back.
                int32_t base = std::max(delay + kHalfWindow, kWindow + 1);
                Frame<float> a = line.ReadHermite(base - phase);
                Frame<float> b = line.ReadHermite(base - ((phase + kHalfWindow) % kWindow));
                float w = static_cast<float>(phase) / static_cast<float>(kWindow);
                if (phase >= kHalfWindow) w = 1.0f - w;
                w = 2.0f * w;
                float k = gain * m;
                sum.l += k * (b.l + (a.l - b.l) * w);
                sum.r += k * (b.r + (a.r - b.r) * w);
            }
            if (gain * (1.0f - m) != 0.0f) {
                Frame<float> plain = line.ReadHermite(delay);
                float k = gain * (1.0f - m);
                sum.l += k * plain.l;
                sum.r += k * plain.r;
            }
        }
        float a = std::fabs(2.0f * tone - 1.0f);
        float b = a * (2.0f - a);
        float wet = b * (2.0f - b);
        float octaves = tone < 0.5f ? -7.0f + 10.0f * tone : -8.0f + 10.0f * (tone - 0.5f);
        float f = 0.49f * copperlad_dsputil::SemitonesToRatio(12.0f * octaves);
        float r = 1.0f / (1.0f + 16.0f * a * f);
        // A polynomial approximation of tan(pi f).
        float g = f * (3.14159265f + f * f * (10.108046531677246f + 55.78738784790039f * f * f));
        float h = 1.0f / (1.0f + g * (g + r));
        filter_left_.SetCoefficients(g, r, h);
        filter_right_.SetCoefficients(g, r, h);
        StateVariableFilter::Outputs left = filter_left_.Process(sum.l);
        StateVariableFilter::Outputs right = filter_right_.Process(sum.r);
        float out_l = tone < 0.5f ? left.lp : left.hp;
        float out_r = tone < 0.5f ? right.lp : right.hp;
        frame->l += sum.l + wet * (out_l - sum.l);
        frame->r += sum.r + wet * (out_r - sum.r);
    }

    const int32_t* shift_phases() const { return shift_phase_; }
    const StateVariableFilter& filter_left() const { return filter_left_; }
    const StateVariableFilter& filter_right() const { return filter_right_; }

  private:
    int32_t shift_phase_[8] = {};
    StateVariableFilter filter_left_{0.0314275f, 0.01f, 0.9986997f, 0.0f, 0.0f};
    StateVariableFilter filter_right_{0.0314275f, 0.01f, 0.9986997f, 0.0f, 0.0f};
};

}  // namespace rivor
