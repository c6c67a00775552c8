#pragma once

#include "tarnwail/MinBlepBuffer.hpp"

#include <cstdint>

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

    float step(float d, int wave, bool gate);

    // Level 0-15 of step m of the 32-step triangle: 0 ... 15 rising, then 15 ... 0 falling.
    static int stairLevel(int m);

  private:
    void clockNoise(int wave);
};

}  // namespace lintmoor
