#pragma once
// Playback mode "Pitch Shifter": two overlapping triangular windows read the recording, each new
// window placed where the recording best matches the one fading out, so pitch and time position
// move independently without audible seams. A tap of the trigger sets how fast the reading
// position sweeps back to the live input.
#include <algorithm>
#include <cstdint>

#include <zazivi/simd.hpp>

#include "AudioBuffer.h"
#include "Correlator.h"
#include "GrainSupport.h"
#include "Parameters.h"

namespace grainfx {

struct PlaybackWindow {
    int32_t first_sample;
    uint32_t phase;      // 16.16 samples read
    uint32_t increment;  // 16.16
    float envelope_increment;
    bool done, half_done, regenerated;
};

class AlignedWindowPlayer {
  public:
    // Word capacities of the correlator's arrays: enough for windows of 4096 samples at 1.25
    // samples per bit and a destination twice as long.
    static constexpr int32_t kSourceWords = 130;
    static constexpr int32_t kDestinationWords = 260;

    void Init(Correlator* correlator, int32_t num_channels) {
        correlator_ = correlator;
        num_channels_ = num_channels;
        for (auto& w : windows_) w = PlaybackWindow{0, 0, 0, 0.f, true, false, false};
        window_size_ = 2048;
        target_pitch_ = smoothed_pitch_ = 0.f;
        position_ = size_ = 0.f;
        playback_ratio_ = 1.f;
        correlator_loaded_ = true;
        search_source_ = search_target_ = 0;
        tap_phase_ = 0.f;
        tap_increment_ = 0.5f;
        tap_counter_ = 0;
    }

    template <Resolution R>
    void FillCorrelator(const AudioBuffer<R>* buffers) {
        const int32_t ws = window_size_;
        const uint32_t stride =
            static_cast<uint32_t>(std::max(playback_ratio_, 1.25f) *
                                  std::clamp(static_cast<float>(ws) / 2048.f, 1.f, 2.f) * 65536.f);
        const int32_t size =
            32 * FillBits(buffers, search_source_, ws, stride, correlator_->source(), kSourceWords);
        FillBits(buffers, search_target_ - ws, 2 * ws, stride, correlator_->destination(), kDestinationWords);
        correlator_->StartSearch(size, search_target_ - ws + ws / 2, stride);
        correlator_loaded_ = true;
    }

    template <Resolution R>
    void Play(const AudioBuffer<R>* buffers, const Parameters& parameters, float* out, int n) {
        ++tap_counter_;
        if (parameters.trigger) {
            tap_increment_ = std::clamp(1.f / static_cast<float>(tap_counter_), 0.0001f, 0.1f);
            tap_phase_ = tap_increment_;
            tap_counter_ = 0;
        } else {
            tap_phase_ = std::min(tap_phase_ + tap_increment_, 1.f);
        }
        target_pitch_ = parameters.pitch;
        size_ = parameters.size;
        position_ = parameters.position + (1.f - tap_phase_) * (1.f - parameters.position);

        if (windows_[0].done && windows_[1].done) {
            windows_[1].regenerated = true;
            Schedule(buffers, windows_[0], false);
        }
        const int32_t b = buffers[0].size();
        for (int t = 0; t < n; ++t) {
            float l = 0.f, r = 0.f;
            for (PlaybackWindow& w : windows_) {
                if (w.done) continue;
                const int32_t offset = static_cast<int32_t>(w.phase >> 16);
                const float x = static_cast<float>(offset) * w.envelope_increment;
                w.done = x >= 2.f;
                w.half_done = x >= 1.f;
                const float gain = x < 1.f ? x : 2.f - x;
                int32_t i = w.first_sample + offset;
                if (i >= b) i -= b;
                const uint32_t fraction = w.phase & 0xFFFF;
                if (num_channels_ == 1) {
                    const float v = buffers[0].ReadHermite(i, fraction) * gain;
                    l += v;
                    r += v;
                } else {
                    l += buffers[0].ReadHermite(i, fraction) * gain;
                    r += buffers[1].ReadHermite(i, fraction) * gain;
                }
                w.phase += w.increment;
            }
            if (windows_[0].half_done && !windows_[0].regenerated) {
                windows_[0].regenerated = true;
                Schedule(buffers, windows_[1], true);
            }
            if (windows_[1].half_done && !windows_[1].regenerated) {
                windows_[1].regenerated = true;
                Schedule(buffers, windows_[0], true);
            }
            out[2 * t] = l;
            out[2 * t + 1] = r;
        }
    }

    bool correlator_loaded() const { return correlator_loaded_; }
    int32_t window_size() const { return window_size_; }
    float smoothed_pitch() const { return smoothed_pitch_; }
    float tap_increment() const { return tap_increment_; }
    const PlaybackWindow& window(int i) const { return windows_[i]; }

  private:
    // Packs the signs of the recording from start, every stride, most significant bit first;
    // returns the words written.
    template <Resolution R>
    int32_t FillBits(const AudioBuffer<R>* buffers, int32_t start, int32_t length, uint32_t stride,
                     uint32_t* words, int32_t capacity) const {
        const int32_t b = buffers[0].size();
        if (start < 0) start += b;
        int32_t count = 0, bits = 0;
        uint32_t word = 0;
        uint32_t p = 0;
        // Four positions at a time in the four-lane type, with the readers' arithmetic in each lane:
        // levels are multiples of 1/32768 and fractions of 1/65536, so no operand or result comes
        // near the denormal range and both targets give the bits the scalar reads give. A word
        // holds eight such groups, so the capacity is tested where the scalar loop tests it.
        const int32_t channels = num_channels_ == 2 ? 2 : 1;
        while (count < capacity && static_cast<int32_t>((p + 3 * stride) >> 16) < length) {
            alignas(16) int32_t x0[2][4], x1[2][4], fraction[4];
            for (int k = 0; k < 4; ++k) {
                const uint32_t q = p + static_cast<uint32_t>(k) * stride;
                int32_t i = start + static_cast<int32_t>(q >> 16);
                if (i >= b) i -= b;
                fraction[k] = static_cast<int32_t>(q & 0xFFFF);
                for (int c = 0; c < channels; ++c) {
                    x0[c][k] = buffers[c].Level(i);
                    x1[c][k] = buffers[c].Level(i + 1);
                }
            }
            const __m128 t =
                _mm_mul_ps(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(fraction))),
                           _mm_set1_ps(1.f / 65536.f));
            auto read = [&](int c) {
                const __m128 scale = _mm_set1_ps(1.f / 32768.f);
                const __m128 a = _mm_mul_ps(
                    _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(x0[c]))), scale);
                const __m128 z = _mm_mul_ps(
                    _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(x1[c]))), scale);
                return _mm_add_ps(a, _mm_mul_ps(t, _mm_sub_ps(z, a)));
            };
            __m128 v = read(0);
            if (channels == 2) v = _mm_add_ps(v, read(1));
            const int signs = _mm_movemask_ps(_mm_cmpgt_ps(v, _mm_setzero_ps()));
            // Lane 0 is the earliest position and takes the highest of the four bits.
            word = (word << 4) | static_cast<uint32_t>((signs & 1) << 3 | (signs & 2) << 1 |
                                                       (signs & 4) >> 1 | (signs & 8) >> 3);
            p += 4 * stride;
            bits += 4;
            if (bits == 32) {
                words[count++] = word;
                word = 0;
                bits = 0;
            }
        }
        for (; static_cast<int32_t>(p >> 16) < length && count < capacity; p += stride) {
            int32_t i = start + static_cast<int32_t>(p >> 16);
            if (i >= b) i -= b;
            float v = buffers[0].ReadLinear(i, p & 0xFFFF);
            if (num_channels_ == 2) v += buffers[1].ReadLinear(i, p & 0xFFFF);
            word = (word << 1) | (v > 0.f ? 1u : 0u);
            if (++bits == 32) {
                words[count++] = word;
                word = 0;
                bits = 0;
            }
        }
        if (bits && count < capacity) words[count++] = word << (32 - bits);
        return count;
    }

    template <Resolution R>
    void Schedule(const AudioBuffer<R>* buffers, PlaybackWindow& w, bool mid_frame) {
        const int32_t b = buffers[0].size();
        const int32_t best = correlator_->best_match();
        w.first_sample = ((best - window_size_ / 2) % b + b) % b;
        w.increment = static_cast<uint32_t>(playback_ratio_ * 65536.f);
        // Its first sample, at gain 0, counts as rendered in the frame that scheduled it.
        w.phase = mid_frame ? w.increment : 0;
        w.envelope_increment = 2.f / static_cast<float>(window_size_);
        w.done = w.half_done = w.regenerated = false;
        correlator_loaded_ = false;

        smoothed_pitch_ += std::clamp(target_pitch_ - smoothed_pitch_, -12.f, 12.f);
        playback_ratio_ = SemitonesToRatio(smoothed_pitch_);
        const float ri = SemitonesToRatio(-smoothed_pitch_);

        const int32_t target = static_cast<int32_t>(4096.f * SemitonesToRatio(60.f * (size_ - 1.f)));
        const int32_t error = target - window_size_;
        if (error > 64 || error < -64) {
            const int32_t x = window_size_ + (error >> 5);
            window_size_ = x - x % 4;
        }

        search_source_ = best;
        const int32_t span = std::max(
            0, b - static_cast<int32_t>(2.f * static_cast<float>(window_size_) * ri) - 2 * window_size_);
        search_target_ =
            buffers[0].head() - static_cast<int32_t>(static_cast<float>(span) * position_) - window_size_;
    }

    Correlator* correlator_{nullptr};
    PlaybackWindow windows_[2]{};
    int32_t window_size_{2048};
    int32_t num_channels_{2};
    float target_pitch_{0.f}, smoothed_pitch_{0.f};
    float position_{0.f}, size_{0.f};
    float playback_ratio_{1.f};
    bool correlator_loaded_{true};
    int32_t search_source_{0}, search_target_{0};
    float tap_phase_{0.f}, tap_increment_{0.5f};
    int32_t tap_counter_{0};
};

}  // namespace grainfx
