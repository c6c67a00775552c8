#pragma once

#include "tarnwail/MinBlepBuffer.hpp"
#include "tarnwail/Waves.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace lintmoor {

// Channel 4: triangle, 32-step triangle, pitched noise, two shift-register noises, or a sine an
// octave up. Only the 32-step triangle is band-limited.
struct Wave4Voice {
    // The two levels of the register noises.
    static constexpr float NOISE_LEVEL = 0.624908447f;

    float phase = 0.f;
    float noiseClock = 0.f;
    uint16_t lfsr = 1;    // 15-bit register of the two register noises
    uint16_t galois = 1;  // 16-bit Galois register of the pitched noise
    float noiseLevel = NOISE_LEVEL;
    float pitchedNoiseLevel = 0.f;
    MinBlepBuffer blep;

    // Inline: the module calls it every sample, and a plain triangle's sample is a few operations.
    float step(float d, int wave, bool gate) {
        if (!gate) return 0.f;

        const float old = phase;
        phase = old + d;
        if (wave == WAVE4_NES_TRIANGLE) insertStairSteps(old, d);
        if (phase >= 1.f) phase = phase - std::floor(phase);

        // The noises are clocked at twice the channel frequency.
        noiseClock += 2.f * d;
        if (noiseClock >= 1.f) {
            noiseClock -= std::floor(noiseClock);
            clockNoise(wave);
        }

        switch (wave) {
            case 0:
                return 1.f - 4.f * std::fabs(phase - 0.5f);
            case WAVE4_NES_TRIANGLE:
                return stairSample();
            case 2:
                return pitchedNoiseLevel;
            case 3:
            case WAVE4_NOISE_SHORT:
                return noiseLevel;
            default:
                return float(std::sin(4.0 * std::numbers::pi * double(phase)));
        }
    }

    // Level 0-15 of step m of the 32-step triangle: 0 ... 15 rising, then 15 ... 0 falling.
    static int stairLevel(int m);

  private:
    void clockNoise(int wave);
    // The band-limited steps the 32-step triangle takes between phase `old` and `old` + `d`, the
    // phase before it wraps.
    void insertStairSteps(float old, float d);
    float stairSample();
};

}  // namespace lintmoor
