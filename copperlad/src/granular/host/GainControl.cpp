#include "granular/host/GainControl.hpp"

#include <algorithm>
#include <cmath>

namespace copperlad_rivor {

void GainControl::Init(float rate, SoftClippingMode mode, bool restart) {
    mode_ = mode;
    one_second_ = static_cast<uint32_t>(rate);
    uint32_t six_seconds = static_cast<uint32_t>(rate * 6.0f);
    if (restart) {
        envelope_ = level_ = reference_level_ = 0.5f;
        gain_ = 1.0f;
        saturation_ = 0.0f;
        signal_samples_ = 0;
    } else {
        // A settled stage stays settled; during the first six seconds the count starts over.
        signal_samples_ = signal_samples_ >= six_seconds_ ? six_seconds : 0;
    }
    six_seconds_ = six_seconds;
    sample_time_ = 1.0f / rate;
}

// Rational tanh shifted by 0.05 before and after: reaches -1 at -3.05 and 0.9 at +2.95.
float GainControl::Saturate(float v) {
    if (v < -3.05f) return -1.0f;
    if (v > 2.95f) return 0.9f;
    float u = v + 0.05f;
    return (u * u + 27.0f) * u / (9.0f * u * u + 27.0f) * 0.95f - 0.05f;
}

void GainControl::Process(bool live, uint8_t manual_gain, bool left_unpatched, bool right_unpatched,
                          const rivor::Frame<float>* in, rivor::Frame<float>* out, size_t n) {
    if (left_unpatched && right_unpatched) {
        std::fill(out, out + n, rivor::Frame<float>{0.0f, 0.0f});
        level_ = reference_level_ = 0.5f;
        signal_samples_ = 0;
        envelope_ = 0.0f;
        gain_ = 1.0f;
        return;
    }
    if (n == 0) return;
    const uint32_t count = static_cast<uint32_t>(n);
    float d = envelope_ - level_;
    float block_time = static_cast<float>(n) * sample_time_;
    if (signal_samples_ < one_second_) {
        level_ = 0.5f;
        if (live && envelope_ > 0.001f) signal_samples_ = std::min(signal_samples_ + count, six_seconds_);
    } else {
        if (signal_samples_ < six_seconds_) {
            level_ += block_time * (d > 0.0f ? 10.0f : 2.0f) * d;
            reference_level_ = level_;
        } else if (d > 0.0f) {
            level_ += block_time * 5.0f * d;
        } else {
            level_ += block_time * (reference_level_ >= envelope_ ? 0.01f : 0.5f) * d;
        }
        if (live && (signal_samples_ > one_second_ || envelope_ > 0.001f))
            signal_samples_ = std::min(signal_samples_ + count, six_seconds_);
    }

    float x = static_cast<float>(manual_gain) / 255.0f;
    manual_gain_ += 0.01f * (1.0f + 39.0f * x * x * x * x - manual_gain_);
    float automatic = level_ > 0.9f ? 1.0f : std::min(0.9f / level_, 40.0f);
    float gain_target = manual_gain == 0 ? automatic : manual_gain_;
    float saturation_target = 0.0f;
    if (mode_ == SOFT_CLIPPING_FULL) {
        saturation_target = 1.0f;
    } else if (mode_ == SOFT_CLIPPING_DRIVE) {
        float q = manual_gain_ / automatic;
        float s = (q - 0.75f) * 2.0f;
        saturation_target = s < 0.0f ? 0.0f : (q > 1.25f ? 1.0f : s);
    }
    float gain_step = (gain_target - gain_) / static_cast<float>(n);
    float saturation_step = (saturation_target - saturation_) / static_cast<float>(n);

    // The running values in locals: the frames are floats too, so each store to them would
    // otherwise make the compiler write the members back and read them again every sample.
    float envelope = envelope_;
    float gain = gain_;
    float saturation = saturation_;
    const float sample_time = sample_time_;
    const SoftClippingMode mode = mode_;
    for (size_t i = 0; i < n; ++i) {
        float l = in[i].l, r = in[i].r;
        if (left_unpatched)
            l = r;
        else if (right_unpatched)
            r = l;
        if (live) {
            float e = std::max(std::fabs(l), std::fabs(r));
            envelope += (e - envelope) * (e > envelope ? 0.1f : 2.0f * sample_time);
        }
        gain += gain_step;
        l *= gain;
        r *= gain;
        if (manual_gain != 0) {
            if (mode == SOFT_CLIPPING_OFF) {
                l = std::clamp(l, -1.0f, 1.0f);
                r = std::clamp(r, -1.0f, 1.0f);
            } else {
                saturation += saturation_step;
                float hl = std::clamp(l, -1.0f, 1.0f), hr = std::clamp(r, -1.0f, 1.0f);
                l = hl + saturation * (Saturate(l) - hl);
                r = hr + saturation * (Saturate(r) - hr);
            }
        }
        out[i] = {l, r};
    }
    envelope_ = envelope;
    gain_ = gain;
    saturation_ = saturation;
}

}  // namespace copperlad_rivor
