#pragma once
// Playback mode "Granularizer": short windowed grains read the recording at a chosen position,
// pitch and size and are summed, the sum normalised by how many grains sound. Grains start by
// chance or on a fixed spacing (the density decides which), or on a trigger. The output depends on
// the shared random sequence: one draw every frame whether or not a grain starts, and one more for
// each grain's pan.
#include <algorithm>
#include <cstdint>

#include "AudioBuffer.h"
#include "GrainSupport.h"
#include "Parameters.h"

namespace grainfx {

struct GrainVoice {
    int32_t first_sample;
    int32_t size;        // even
    uint32_t phase;      // 16.16 samples read
    uint32_t increment;  // 16.16
    int32_t pre_delay;   // frames to wait within the current block
    float envelope_smoothness;
    float envelope_slope;
    float envelope_phase;  // 0..2; 2 when idle
    float envelope_increment;
    float gain_l, gain_r;
    bool active;
    uint8_t quality;  // 1 medium (linear reads, plain envelope), 2 high
};

class GranularSamplePlayer {
  public:
    static constexpr int kMaxGrains = 64;
    static constexpr int kMaxBlock = 32;

    void Init(int32_t num_channels, int32_t max_grains, int32_t quality_threshold) {
        max_grains_ = std::clamp(max_grains, 0, kMaxGrains);
        threshold_ = quality_threshold;
        num_channels_ = num_channels;
        num_grains_ = 0.f;
        gain_normalization_ = 1.f;
        grain_size_hint_ = 1024.f;
        for (auto& g : grains_) {
            g = GrainVoice{};
            g.envelope_phase = 2.f;
        }
    }

    template <Resolution R>
    void Play(const AudioBuffer<R>* buffers, const Parameters& parameters, float* out, int n) {
        const float overlap = parameters.granular.overlap;
        const float target_grains = static_cast<float>(max_grains_) * overlap * overlap * overlap;
        float p = target_grains / grain_size_hint_;
        const float space_between = grain_size_hint_ / target_grains;
        if (!parameters.granular.use_deterministic_seed)
            phasor_ = -1000.f;
        else
            p = -1.f;

        int32_t num_free = 0;
        for (int32_t i = 0; i < max_grains_; ++i)
            if (!grains_[i].active) free_[num_free++] = i;

        bool trigger = parameters.trigger;
        for (int t = 0; t < n; ++t) {
            phasor_ += 1.f;
            const bool seed =
                (RandomFloat() < p && num_grains_ < target_grains) || trigger || space_between <= phasor_;
            if (seed && num_free > 0) {
                GrainVoice& g = grains_[free_[--num_free]];
                g.quality = num_free < threshold_ ? 1 : 2;
                Schedule(buffers, parameters, g, t, n);
                phasor_ = 0.f;
                trigger = false;
            }
        }

        std::fill(out, out + 2 * n, 0.f);
        for (int32_t i = 0; i < max_grains_; ++i) {
            GrainVoice& g = grains_[i];
            if (!g.active) continue;
            if (g.pre_delay >= n) {
                g.pre_delay -= n;
                continue;
            }
            const int start = g.pre_delay;
            g.pre_delay = 0;
            if (g.quality == 2)
                Render<R, true>(buffers, g, out, start, n);
            else
                Render<R, false>(buffers, g, out, start, n);
        }

        const float active = static_cast<float>(max_grains_ - num_free);
        num_grains_ += (active - num_grains_) * (active > num_grains_ ? 0.9f : 0.2f);
        const float gain = num_grains_ > 2.f ? FastInverseSqrt(num_grains_ - 1.f) : 1.f;
        const float window_gain = std::clamp(1.f + 2.f * parameters.granular.window_shape, 1.f, 2.f);
        const float target = gain * (1.f + overlap * (window_gain - 1.f));
        for (int t = 0; t < n; ++t) {
            gain_normalization_ += 0.01f * (target - gain_normalization_);
            out[2 * t] *= gain_normalization_;
            out[2 * t + 1] *= gain_normalization_;
        }
    }

    const GrainVoice& grain(int i) const { return grains_[i]; }

  private:
    template <Resolution R>
    void Schedule(const AudioBuffer<R>* buffers, const Parameters& parameters, GrainVoice& g, int t, int n) {
        const int32_t b = buffers[0].size();
        const float ratio = SemitonesToRatio(parameters.pitch);
        const float inverse_ratio = SemitonesToRatio(-parameters.pitch);
        float size = interpolate(lut_grain_size, parameters.size * 256.f);
        const float limit = inverse_ratio * static_cast<float>(b) * 0.25f;
        if (ratio > 1.f && size > limit) size = limit;
        const float pan = 0.5f + parameters.stereo_spread * (RandomFloat() - 0.5f);
        if (num_channels_ == 1) {
            g.gain_l = interpolate(lut_sin, pan * 256.f);
            g.gain_r = interpolate(lut_sin, pan * 256.f + 256.f);
        } else if (pan < 0.5f) {
            g.gain_l = 1.f;
            g.gain_r = 2.f * pan;
        } else {
            g.gain_l = 2.f * (1.f - pan);
            g.gain_r = 1.f;
        }
        g.size = static_cast<int32_t>(size) & ~1;
        const float span = ratio * size + (static_cast<float>(b) - ratio * size - size) * parameters.position;
        const int32_t first = buffers[0].head() - n + t + b - static_cast<int32_t>(span);
        g.first_sample = (first % b + b) % b;
        g.phase = 0;
        g.increment = static_cast<uint32_t>(ratio * 65536.f);
        g.envelope_phase = 0.f;
        g.envelope_increment = 2.f / static_cast<float>(g.size);
        const float w = parameters.granular.window_shape;
        if (w >= 0.5f) {
            g.envelope_smoothness = 2.f * (w - 0.5f);
            g.envelope_slope = 0.f;
        } else {
            g.envelope_smoothness = 0.f;
            g.envelope_slope = 0.5f / (w + 0.01f);
        }
        g.pre_delay = t;
        g.active = true;
        grain_size_hint_ += 0.1f * (size - grain_size_hint_);
    }

    template <Resolution R, bool kHigh>
    void Render(const AudioBuffer<R>* buffers, GrainVoice& g, float* out, int start, int n) const {
        const int32_t b = buffers[0].size();
        float e = g.envelope_phase;
        uint32_t phase = g.phase;
        for (int t = start; t < n; ++t) {
            const float tri = e < 1.f ? e : 2.f - e;
            float envelope;
            if (g.envelope_smoothness != 0.f) {
                if constexpr (kHigh) {
                    const float window =
                        tri >= 1.f ? lut_window[4096] : interpolate(lut_window, tri * 4096.f);
                    envelope = tri + g.envelope_smoothness * (window - tri);
                } else {
                    envelope = tri;
                }
            } else {
                envelope = std::min(1.f, g.envelope_slope * tri);
            }
            e += g.envelope_increment;
            if (e >= 2.f) {
                g.active = false;
                e = 2.f;
                break;
            }
            int32_t i = g.first_sample + static_cast<int32_t>(phase >> 16);
            if (i >= b) i -= b;
            const uint32_t fraction = phase & 0xFFFF;
            const float sl =
                (kHigh ? buffers[0].ReadHermite(i, fraction) : buffers[0].ReadLinear(i, fraction)) * envelope;
            if (num_channels_ == 1) {
                out[2 * t] += g.gain_l * sl;
                out[2 * t + 1] += g.gain_r * sl;
            } else {
                const float sr =
                    (kHigh ? buffers[1].ReadHermite(i, fraction) : buffers[1].ReadLinear(i, fraction)) *
                    envelope;
                out[2 * t] += g.gain_l * sl + (1.f - g.gain_r) * sr;
                out[2 * t + 1] += g.gain_r * sr + (1.f - g.gain_l) * sl;
            }
            phase += g.increment;
        }
        g.envelope_phase = e;
        g.phase = phase;
    }

    int32_t max_grains_{0};
    int32_t threshold_{0};
    int32_t num_channels_{2};
    float num_grains_{0.f};
    float gain_normalization_{1.f};
    float grain_size_hint_{1024.f};
    float phasor_{0.f};
    GrainVoice grains_[kMaxGrains]{};
    int32_t free_[kMaxGrains]{};
};

}  // namespace grainfx
