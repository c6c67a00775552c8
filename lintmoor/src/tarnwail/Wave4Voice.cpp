#include "tarnwail/Wave4Voice.hpp"

#include <algorithm>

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

void Wave4Voice::insertStairSteps(float old, float d) {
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

float Wave4Voice::stairSample() {
    const int m = int(phase * 32.f);
    const float level = m > 31 ? -1.f : float(stairLevel(m)) / STAIR_SCALE - 1.f;
    return level + blep.read();
}

}  // namespace lintmoor
