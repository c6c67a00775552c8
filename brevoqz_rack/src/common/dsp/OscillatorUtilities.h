#pragma once
// Small inline helpers shared by the engine oscillators: value smoothing, per-block ramps, a
// recursive sine, the slow random pitch drift and the patch-wide character (tone) filter.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "BrevoStorage.h"
#include "basic_blocks/dsp/BlockRamp.h"
#include "basic_blocks/dsp/OnePoleSmoother.h"
#include <rack/random.hpp>
#include <zazivi/FusedMultiplyAdd.hpp>
#include <zazivi/simd.hpp>

// 1 / x as the four-lane division computes it: the reciprocal estimate refined by one Newton step,
// the same bits on both targets.
inline float reciprocalRefined(float x) {
    return _mm_cvtss_f32(zazivi::simd::rcpRefined(_mm_set1_ps(x)));
}

using vlk::basic_blocks::dsp::OnePoleSmoother;
using vlk::basic_blocks::dsp::StepRounding;

// Sixteen values stepping linearly from the previous target to the new one across a block.
using OscillatorBlockRamp = vlk::basic_blocks::dsp::BlockRamp<16>;

// A sine by rotation: (r, i) turns by the angle whose cosine and sine are c and s at every step.
struct QuadratureOscillator {
    float r{0}, i{-1}, c{1}, s{0};

    void setRate(float w) {
        c = std::cos(w);
        s = std::sin(w);
    }
    void process() {
        const float nr = c * r - s * i;
        const float ni = s * r + c * i;
        r = nr;
        i = ni;
    }
    // Rotation accumulates rounding; bringing the pair back to length 1 keeps the amplitude.
    void renormalise() {
        const float g = 1.f / std::sqrt(r * r + i * i);
        r *= g;
        i *= g;
    }
    // The same by dividing each part by the length: other bits than the reciprocal's product.
    void renormaliseByDivision() {
        const float length = std::sqrt(r * r + i * i);
        r /= length;
        i /= length;
    }
    // A new rotation from an angle computed in double, taken as a float; the phasor is brought back
    // to unit length at the same time, so owners that retune once per block also stop the drift.
    void setRateAndRenormalise(double w) {
        setRate(static_cast<float>(w));
        renormalise();
    }
};

namespace Brevo::Oscillator {

// A 31-bit draw from the calling thread's generator. Voices run on the audio thread and display
// copies on the panel side: one shared generator (the C library's rand()) would be a data race.
inline int32_t driftRandom() {
    return static_cast<int32_t>(rack::random::u32() >> 1);
}

// A draw / 2^31, in [0, 1).
inline float randUnit() {
    return static_cast<float>(driftRandom()) / 2147483648.f;
}

// A slow random walk: uniform noise through a leaky integrator (time constant 100000 steps).
template <StepRounding R = StepRounding::Separate>
struct DriftLFO {
    float output{0}, integrator{0};

    float next() { return nextFrom(randUnit()); }
    /** One step from a draw u in [0, 1) of the caller's own generator. */
    float nextFrom(float u) {
        if constexpr (R == StepRounding::Fused) {
            // 2u - 1 rounded once; the scaled step rounded before the walk's multiply-add.
            const float step = zazivi::fusedMultiplyAdd(2.f, u, -1.f) * 0.00001f;
            integrator = zazivi::fusedMultiplyAdd(integrator, 0.99999f, step);
        } else {
            integrator = 0.99999f * integrator + 0.00001f * (2.f * u - 1.f);
        }
        output = integrator * 316.22775f;  // sqrt(100000): a standard deviation of about 0.41
        return output;
    }
    // Where an oscillator starts its drift away from the centre.
    void start(bool randomStart) {
        output = 0;
        integrator = randomStart ? randUnit() * 0.0005f : 0.f;
    }
};

// One-pole tone filter for the patch's character: 0 Warm (low-pass), 1 Neutral (off), 2 Bright
// (shelf up). The coefficient follows the host rate even though oscillators run at twice that.
template <typename T, StepRounding R = StepRounding::Separate>
struct CharacterFilter {
    explicit CharacterFilter(BrevoStorage* s = nullptr) : storage(s) {}

    BrevoStorage* storage;
    int mode{1};
    bool active{false};
    T B0{1}, B1{0}, A1{0};
    bool prime{false};
    T previousOut[2]{0, 0}, previousIn[2]{0, 0};

    void init(int m) {
        const double rateInv = storage ? storage->sampleRateDoubleInv : 1.0 / 48000.0;
        T t;
        if constexpr (sizeof(T) == sizeof(float)) {
            const double d =
                R == StepRounding::Fused ? std::fma(-10000.0, rateInv, 1.0) : 1.0 - 10000.0 * rateInv;
            const float f = static_cast<float>(d);
            t = f * f;
        } else {
            const double d = 1.0 - 10000.0 * rateInv;
            t = d * d;
        }
        mode = m;
        if (m == 0) {
            B0 = 1 - t;
            B1 = 0;
            A1 = t;
            active = true;
        } else if (m == 2) {
            B0 = static_cast<T>(1.0 / (1.0 - static_cast<double>(t)));
            B1 = -t * B0;
            A1 = 0;
            active = true;
        } else {
            B0 = 1;
            B1 = 0;
            A1 = 0;
            active = false;
        }
    }

    // One channel in place (the left memories); the caller runs it only while the filter is active.
    void process_block(float* data, unsigned n) {
        if (prime && n > 0) {
            primeChannel(data[0], 0);
            prime = false;
        }
        filter(data, n, 0);
    }
    void process_block_stereo(float* left, float* right, unsigned n) {
        if (!active) return;
        if (prime && n > 0) {
            primeChannel(left[0], 0);
            primeChannel(right[0], 1);
            prime = false;
        }
        filter(left, n, 0);
        filter(right, n, 1);
    }

  private:
    static T fused(T a, T b, T c) {
        if constexpr (std::is_same_v<T, float>)
            return zazivi::fusedMultiplyAdd(a, b, c);
        else
            return std::fma(a, b, c);
    }
    void primeChannel(float x, int c) { previousIn[c] = previousOut[c] = x; }
    void filter(float* x, unsigned n, int c) {
        for (unsigned k = 0; k < n; ++k) {
            const T in = x[k];
            T y;
            if constexpr (R == StepRounding::Fused) {
                // The input's product rounded, then each history term fused with the running sum.
                y = fused(A1, previousOut[c], B0 * in);
                y = fused(B1, previousIn[c], y);
            } else {
                y = B0 * in + A1 * previousOut[c] + B1 * previousIn[c];
            }
            previousOut[c] = y;
            previousIn[c] = in;
            x[k] = static_cast<float>(y);
        }
    }
};

}  // namespace Brevo::Oscillator
