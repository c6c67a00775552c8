#pragma once

#include "tarnwail/MinBlepBuffer.hpp"

namespace lintmoor {

// Band-limited pulse of channels 1-3. The pulse is centred on the cycle start: with h = width / 2 it
// is high while phase < h or phase >= 1 - h. Width and gate are latched at the start of a cycle (or
// at a sync reset) so a cycle always finishes with the shape it began with.
struct PulseVoice {
    static constexpr int MAX_EVENTS = 16;  // bounds the work of one sample

    float phase = 0.f;
    MinBlepBuffer blep;
    // When the phase last passed 0.5 within the current sample (0-1), or -1; drives hard sync.
    float syncTime = -1.f;
    float width = 0.5f;
    bool gate = true;
    float pendingWidth = 0.5f;
    bool pendingGate = true;

    // One sample at phase increment `d`. `sync` >= 0 restarts the cycle at that time in the sample;
    // a negative value means no sync. Returns about -1 ... +1.
    float step(float d, float sync = -1.f);

  private:
    float levelAt(float atPhase) const;
    void startCycle(float time, float oldLevel);
};

}  // namespace lintmoor
