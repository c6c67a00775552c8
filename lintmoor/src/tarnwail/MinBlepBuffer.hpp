#pragma once

#include "tarnwail/MinBlepTable.hpp"

#include <algorithm>

namespace lintmoor {

// Ring of pending band-limited step corrections, added to a naive waveform one sample at a time.
// Inline: the voices call it per edge and per sample.
struct MinBlepBuffer {
    static constexpr int LENGTH = 8;  // samples a correction spans: 2 x 4 zero crossings
    static_assert((LENGTH & (LENGTH - 1)) == 0, "the ring wraps by masking");

    float correction[LENGTH] = {};
    int position = 0;  // 0 ... LENGTH - 1

    // Adds a step of height `jump` that happened `-p` samples before the end of the current sample
    // (-1 < p <= 0). Positions outside that range are ignored.
    void insert(float p, float jump) {
        if (!(p > -1.f && p <= 0.f)) return;
        for (int j = 0; j < LENGTH; ++j) {
            const float index = (float(j) - p) * float(MIN_BLEP_OVERSAMPLING);
            const int n = int(index);
            const float fraction = index - float(n);
            const float value = MinBlep_4_32[n] + fraction * (MinBlep_4_32[n + 1] - MinBlep_4_32[n]);
            correction[(position + j) & (LENGTH - 1)] += jump * (value - 1.f);
        }
    }

    // Takes the correction for the current sample and moves on to the next one.
    float read() {
        const float value = correction[position];
        correction[position] = 0.f;
        position = (position + 1) & (LENGTH - 1);
        return value;
    }

    // Position of an event at time t (0 < t <= 1, measured from the start of the sample) as
    // `insert` expects it; kept just inside the open end of the range.
    static float positionOf(float t) { return std::min(std::max(t - 1.f, -0.9999f), 0.f); }
};

}  // namespace lintmoor
