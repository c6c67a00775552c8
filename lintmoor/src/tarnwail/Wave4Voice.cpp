#include "tarnwail/Wave4Voice.hpp"

#include "tarnwail/Waves.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lintmoor {

namespace {
constexpr float STAIR_SCALE = 7.5f;  // 15 steps span 2 (from -1 to +1)
constexpr uint16_t GALOIS_TAPS = 0xB400;
}  // namespace

int Wave4Voice::stairLevel(int m) {
    const int index = m % 32;
    return (m & 16) ? 31 - index : index;
}

void Wave4Voice::clockNoise(int wave) {
    const int tap = (wave == WAVE4_NOISE_SHORT) ? 6 : 1;
    const unsigned feedback = (unsigned(lfsr) ^ (unsigned(lfsr) >> tap)) & 1u;
    lfsr = uint16_t((unsigned(lfsr) >> 1) | (feedback << 14));
    noiseLevel = feedback ? -NOISE_LEVEL : NOISE_LEVEL;

    const bool lowBit = galois & 1u;
    galois = uint16_t((unsigned(galois) >> 1) ^ (lowBit ? GALOIS_TAPS : 0u));
    const int v = int(((unsigned(galois) & 0xFFFu) * 3u) >> 2) + 512;
    pitchedNoiseLevel = (float(v) - 2047.5f) / 2047.5f;
}

float Wave4Voice::step(float d, int wave, bool gate) {
    if (!gate) return 0.f;

    const float old = phase;
    phase = old + d;

    if (wave == WAVE4_NES_TRIANGLE) {
        const int first = int(old * 32.f) + 1;
        const int last = int(phase * 32.f);
        for (int k = first; k <= last; ++k) {
            const float jump = float(stairLevel(k) - stairLevel(k - 1)) / STAIR_SCALE;
            if (jump != 0.f) {
                const float p = std::min(std::max((float(k) / 32.f - old) / d - 1.f, -0.9999f), 0.f);
                blep.insert(p, jump);
            }
        }
    }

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
        case WAVE4_NES_TRIANGLE: {
            const int m = int(phase * 32.f);
            const float level = m > 31 ? -1.f : float(stairLevel(m)) / STAIR_SCALE - 1.f;
            return level + blep.read();
        }
        case 2:
            return pitchedNoiseLevel;
        case 3:
        case WAVE4_NOISE_SHORT:
            return noiseLevel;
        default:
            return float(std::sin(4.0 * std::numbers::pi * double(phase)));
    }
}

}  // namespace lintmoor
