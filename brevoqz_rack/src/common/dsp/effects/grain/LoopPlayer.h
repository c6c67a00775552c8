#pragma once
// Playback mode "Looping Delay": while recording, a smoothed delay line; while frozen, a loop of
// the recording whose point, length and speed change only at the loop boundary, crossfaded over a
// short tail. A tap of the trigger sets the delay or loop length.
#include <algorithm>
#include <cstdint>

#include "AudioBuffer.h"
#include "GrainSupport.h"
#include "Parameters.h"

namespace grainfx {

class LoopPlayer {
  public:
    void Init(int32_t num_channels) {
        *this = LoopPlayer{};
        num_channels_ = num_channels;
    }

    template <Resolution R>
    void Play(const AudioBuffer<R>* buffers, const Parameters& parameters, float* out, int n) {
        const int32_t b = buffers[0].size();
        const int32_t head = buffers[0].head();
        const int32_t max_delay = b - 64;

        tap_counter_ += n;
        if (tap_counter_ > max_delay) {
            tap_delay_ = 0;
            tap_counter_ = 0;
            synchronized_ = false;
        }
        if (parameters.trigger) {
            tap_delay_ = tap_counter_;
            synchronized_ = tap_counter_ > 128;
            tap_counter_ = 0;
            loop_reset_ = phase_;
            phase_ = 0.f;
        }

        if (!parameters.freeze) {
            // Positions in 20.12 fixed point.
            int32_t p = (head + b - n - 3) << 12;
            for (int t = 0; t < n; ++t) {
                const float target = synchronized_ ? static_cast<float>(tap_delay_)
                                                   : static_cast<float>(max_delay) * parameters.position;
                current_delay_ += 0.00005f * (target - current_delay_);
                const int32_t x = p - static_cast<int32_t>(current_delay_ * 4096.f);
                Read(buffers, x, b, 1.f, out + 2 * t, false);
                p += 4096;
            }
            phase_ = 0.f;
            return;
        }

        float loop_point = static_cast<float>(max_delay) * parameters.position * 15.f / 16.f + 64.f;
        float duration, increment;
        if (synchronized_) {
            duration = static_cast<float>(tap_delay_);
            increment = 1.f;
        } else {
            const float s = parameters.size;
            duration = (0.01f + 0.99f * s * s * s) * static_cast<float>(max_delay);
            increment = SemitonesToRatio(parameters.pitch);
        }
        if (loop_point + duration >= static_cast<float>(max_delay))
            loop_point = static_cast<float>(max_delay) - duration;
        const float tail = std::min(64.f * increment, 64.f);
        const int32_t p = (head - 4 + b) << 12;
        for (int t = 0; t < n; ++t) {
            bool restart = false;
            if (phase_ >= duration_) {
                loop_reset_ = duration_;
                restart = true;
            } else if (phase_ == 0.f) {
                if (duration_ <= loop_reset_) loop_reset_ = duration_;
                restart = true;
            }
            if (restart) {
                tail_start_ = duration_ - loop_reset_ + loop_point_;
                phase_ = 0.f;
                tail_duration_ = tail;
                loop_point_ = loop_point;
                duration_ = duration;
            }
            phase_ += increment;
            const float gain = tail_duration_ == 0.f ? 1.f : std::clamp(phase_ / tail_duration_, 0.f, 1.f);
            Read(buffers, p - static_cast<int32_t>((duration_ - phase_ + loop_point_) * 4096.f), b, gain,
                 out + 2 * t, false);
            if (gain != 1.f)
                Read(buffers, p - static_cast<int32_t>((tail_start_ - phase_) * 4096.f), b, 1.f - gain,
                     out + 2 * t, true);
        }
    }

    bool synchronized() const { return synchronized_; }
    int32_t tap_delay() const { return tap_delay_; }
    float loop_point() const { return loop_point_; }
    float loop_duration() const { return duration_; }

  private:
    template <Resolution R>
    void Read(const AudioBuffer<R>* buffers, int32_t x, int32_t b, float gain, float* out, bool add) const {
        int32_t i = x >> 12;
        if (i >= b) i -= b;
        const uint32_t fraction = (static_cast<uint32_t>(x) << 4) & 0xFFFF;
        const float l = buffers[0].ReadHermite(i, fraction) * gain;
        const float r = num_channels_ == 1 ? l : buffers[1].ReadHermite(i, fraction) * gain;
        out[0] = add ? out[0] + l : l;
        out[1] = add ? out[1] + r : r;
    }

    float phase_{0.f};
    float current_delay_{0.f};
    float loop_point_{0.f};
    float duration_{0.f};
    float tail_start_{0.f};
    float tail_duration_{1.f};
    float loop_reset_{0.f};
    bool synchronized_{false};
    int32_t num_channels_{2};
    int32_t tap_delay_{0};
    int32_t tap_counter_{0};
};

}  // namespace grainfx
