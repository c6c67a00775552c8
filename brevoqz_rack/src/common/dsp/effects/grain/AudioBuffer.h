#pragma once
// One channel of recorded audio: a ring over memory its owner lends, in 16-bit linear or 8-bit
// mu-law samples. Eight samples past the end mirror the first eight so the interpolating readers
// fetch up to four taps without testing for the wrap. Recording resumed after a freeze is blended
// from what arrived while frozen into the live input over 256 samples, so the head shows no step.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "GrainSupport.h"

namespace grainfx {

enum Resolution { RESOLUTION_16_BIT = 0, RESOLUTION_8_BIT_MU_LAW = 3 };

constexpr int kFadeTailLength = 256;

template <Resolution R>
class AudioBuffer {
  public:
    using Sample = std::conditional_t<R == RESOLUTION_16_BIT, int16_t, uint8_t>;

    void Init(void* storage, size_t bytes, int16_t* fade_tail) {
        storage_ = storage;
        samples_ = static_cast<Sample*>(storage);
        size_ = static_cast<int32_t>(bytes / sizeof(Sample)) - kMirror;
        head_ = 0;
        fade_tail_ = fade_tail;
        fade_ = 0;
        std::memset(storage, R == RESOLUTION_16_BIT ? 0 : 127, bytes);
    }

    // in points at this channel's first float of interleaved stereo frames.
    void Record(const float* in, int n, bool write) {
        if (!write) {
            for (int i = 0; i < n && fade_ < kFadeTailLength; ++i)
                fade_tail_[fade_++] = clip16(in[2 * i] * 32767.f);
            return;
        }
        if (R == RESOLUTION_16_BIT && fade_ == 0 && head_ >= kMirror && head_ < size_ - n) {
            for (int i = 0; i < n; ++i)
                samples_[head_ + i] = static_cast<Sample>(clip16(in[2 * i] * 32767.f));
            head_ += n;
            return;
        }
        for (int i = 0; i < n; ++i) {
            float x = in[2 * i];
            if (fade_ > 0) {
                const int c = --fade_;
                if (c > 0)
                    x += static_cast<float>(c) / 256.f *
                         (static_cast<float>(fade_tail_[kFadeTailLength - c]) / 32768.f - x);
            }
            const Sample s = Encode(x);
            samples_[head_] = s;
            if (head_ < kMirror) samples_[head_ + size_] = s;
            if (++head_ == size_) head_ = 0;
        }
    }

    float ReadLinear(int32_t i, uint32_t fraction) const {
        const float t = static_cast<float>(fraction) / 65536.f;
        const float x0 = At(i), x1 = At(i + 1);
        return x0 + t * (x1 - x0);
    }

    // Between samples i + 1 and i + 2.
    float ReadHermite(int32_t i, uint32_t fraction) const {
        const float t = static_cast<float>(fraction) / 65536.f;
        const float x0 = At(i), x1 = At(i + 1), x2 = At(i + 2), x3 = At(i + 3);
        const float c = (x2 - x0) * 0.5f;
        const float v = x1 - x2;
        const float w = c + v;
        const float a = w + v + (x3 - x1) * 0.5f;
        const float b = w + a;
        return ((a * t - b) * t + c) * t + x1;
    }

    // Sample i as a 16-bit level, which the readers scale by 1/32768.
    int32_t Level(int32_t i) const {
        if constexpr (R == RESOLUTION_16_BIT)
            return samples_[i];
        else
            return lut_ulaw[samples_[i]];
    }

    int32_t size() const { return size_; }
    int32_t head() const { return head_; }
    const Sample* samples() const { return samples_; }

  private:
    static constexpr int32_t kMirror = 8;

    static Sample Encode(float x) {
        if constexpr (R == RESOLUTION_16_BIT)
            return clip16(x * 32768.f);
        else
            return encodeULaw(clip16(x * 32768.f));
    }
    float At(int32_t i) const { return static_cast<float>(Level(i)) / 32768.f; }

    void* storage_{nullptr};
    Sample* samples_{nullptr};
    int32_t size_{0};
    int32_t head_{0};
    int16_t* fade_tail_{nullptr};
    int32_t fade_{0};
};

}  // namespace grainfx
