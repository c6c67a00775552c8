#pragma once

namespace lintmoor {

// Ring of pending band-limited step corrections, added to a naive waveform one sample at a time.
struct MinBlepBuffer {
    static constexpr int LENGTH = 8;  // samples a correction spans: 2 x 4 zero crossings

    float correction[LENGTH] = {};
    int position = 0;

    // Adds a step of height `jump` that happened `-p` samples before the end of the current sample
    // (-1 < p <= 0). Positions outside that range are ignored.
    void insert(float p, float jump);
    // Takes the correction for the current sample and moves on to the next one.
    float read();

    // Position of an event at time t (0 < t <= 1, measured from the start of the sample) as
    // `insert` expects it; kept just inside the open end of the range.
    static float positionOf(float t);
};

}  // namespace lintmoor
