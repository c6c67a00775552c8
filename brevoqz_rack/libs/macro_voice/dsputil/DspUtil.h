#pragma once
// Small signal-processing pieces that the macro-oscillator's engines share: the pitch-ratio lookup,
// a two-pole state-variable filter, a per-block parameter ramp and table and delay-line
// interpolation. They hold no state beyond what the owning engine stores. Frequencies are fractions
// of the voice's 48 kHz rate.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "basic_blocks/dsp/BlockRamp.h"

namespace dsputil {

// Entry i = 2^((i - 128)/12) for i < 256: whole semitones from -128 up.
extern const std::array<float, 257> lut_pitch_ratio_high;
// Entry i = 2^(i/3072) for i < 256: 256ths of a semitone.
extern const std::array<float, 257> lut_pitch_ratio_low;

// Entry i = min(16383, floor(32768 asin(i/512) / pi)): the angle whose sine is i/512, a quarter turn
// being 16384.
extern const std::array<int16_t, 513> atan_lut;

// Valid for -128 <= semitones < 128; callers clamp first.
inline float PitchRatioFromSemitones(float semitones) {
    const float x = semitones + 128.f;
    const int i = static_cast<int>(x);
    const int j = static_cast<int>((x - static_cast<float>(i)) * 256.f);
    return lut_pitch_ratio_high[i] * lut_pitch_ratio_low[j];
}

// tan(pi f) three ways, from cheap to close; each engine names the one it was tuned with.
enum class TanApproximation { Fast, Accurate, Precise };

class StateVariableFilter {
  public:
    // Cutoff 0.01, Q 100: what every engine's filters hold until their first setting.
    void Init() {
        g_ = 0.03142751f;
        r_ = 0.01f;
        h_ = 0.99869978f;
        state_1_ = state_2_ = 0.f;
    }

    template <TanApproximation A>
    static float Tan(float f) {
        if constexpr (A == TanApproximation::Fast) {
            return f * (3.14159265f + 11.583945f * f * f);
        } else if constexpr (A == TanApproximation::Accurate) {
            return f * (3.14159265f + f * f * (10.108047f + 55.787388f * f * f));
        } else {
            const float x = f * f;
            return f * (3.14159265f +
                        x * (10.3353653f +
                             x * (40.8207016f + x * (161.205307f + x * (86.4620361f + 2799.88354f * x)))));
        }
    }

    template <TanApproximation A>
    void SetFQ(float f, float q) {
        SetGR(Tan<A>(f), 1.f / q);
    }
    void SetGR(float g, float r) {
        g_ = g;
        r_ = r;
        h_ = 1.f / (1.f + r_ * g_ + g_ * g_);
    }

    struct Outputs {
        float lp, bp, hp;
    };
    Outputs Process(float x) {
        const float hp = (x - r_ * state_1_ - g_ * state_1_ - state_2_) * h_;
        const float bp = g_ * hp + state_1_;
        state_1_ = g_ * hp + bp;
        const float lp = g_ * bp + state_2_;
        state_2_ = g_ * bp + lp;
        return {lp, bp, hp};
    }

    // Low-passes size samples of silence into lp. A decayed filter comes to rest on a fixed point,
    // often of subnormal values that are slow to compute; from there every output is the same, so
    // the rest of the block is copied rather than computed.
    void ProcessSilenceLp(float* lp, unsigned size) {
        for (unsigned i = 0; i < size; ++i) {
            const uint32_t s1 = std::bit_cast<uint32_t>(state_1_), s2 = std::bit_cast<uint32_t>(state_2_);
            lp[i] = Process(0.f).lp;
            if (s1 == std::bit_cast<uint32_t>(state_1_) && s2 == std::bit_cast<uint32_t>(state_2_)) {
                std::fill(lp + i + 1, lp + size, lp[i]);
                return;
            }
        }
    }

    float g() const { return g_; }
    float r() const { return r_; }
    float h() const { return h_; }

  private:
    float g_{0.03142751f}, r_{0.01f}, h_{0.99869978f};
    float state_1_{0.f}, state_2_{0.f};
};

// A one-pole filter in trapezoidal form, with low-pass and high-pass outputs.
class OnePoleFilter {
  public:
    // Cutoff 0.01.
    void Init() {
        g_ = 0.03142751f;
        h_ = 0.9695301f;
        state_ = 0.f;
    }
    // The trapezoidal integrator's gain, tan(pi x cutoff), computed by the caller.
    void SetG(float g) {
        g_ = g;
        h_ = 1.f / (1.f + g);
    }
    // Cutoff in cycles per sample.
    template <TanApproximation A = TanApproximation::Fast>
    void SetCutoff(float cutoff) {
        g_ = StateVariableFilter::Tan<A>(cutoff);
        h_ = 1.f / (1.f + g_);
    }
    struct Outputs {
        float lp, hp;
    };
    Outputs Process(float x) {
        const float lp = h_ * (state_ + g_ * x);
        const float hp = x - lp;
        state_ = g_ * hp + lp;
        return {lp, hp};
    }

  private:
    float g_, h_, state_;
};

// Walks a stored parameter to its new target across a block, in place: made from the stored value,
// the target and the block's size, its step is added before each sample (next()), so the last
// sample of the block sees the target (but for float error).
using StoredRamp = vlk::basic_blocks::dsp::StepRamp<vlk::basic_blocks::dsp::StepScale::Count, float&>;

// Callers keep x * scale within the table less one entry.
inline float TableLerp(const float* table, float x, float scale) {
    const float p = x * scale;
    const int i = static_cast<int>(p);
    const float t = p - static_cast<float>(i);
    return table[i] + t * (table[i + 1] - table[i]);
}

// Four-point cubic Hermite interpolation between x0 and x1 at fraction t.
inline float Hermite4(float xm1, float x0, float x1, float x2, float t) {
    const float c = (x1 - xm1) * 0.5f;
    const float v = x0 - x1;
    const float w = c + v;
    const float a = w + v + (x2 - x0) * 0.5f;
    const float b = w + a;
    return ((a * t - b) * t + c) * t + x0;
}

// Four-point cubic Hermite read of a circular line written at decreasing positions.
inline float HermiteRead(const float* line, uint32_t mask, int32_t write, float delay) {
    const int32_t i = static_cast<int32_t>(delay);
    const float t = delay - static_cast<float>(i);
    const int32_t p = write + i;
    return Hermite4(line[static_cast<uint32_t>(p - 1) & mask], line[static_cast<uint32_t>(p) & mask],
                    line[static_cast<uint32_t>(p + 1) & mask], line[static_cast<uint32_t>(p + 2) & mask], t);
}

inline float LinearRead(const float* line, uint32_t mask, int32_t write, float delay) {
    const int32_t i = static_cast<int32_t>(delay);
    const float t = delay - static_cast<float>(i);
    const float x0 = line[static_cast<uint32_t>(write + i) & mask];
    const float x1 = line[static_cast<uint32_t>(write + i + 1) & mask];
    return x0 + t * (x1 - x0);
}

}  // namespace dsputil
