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
    //
    // Inline for the common sample, in which no sync comes and the phase reaches no threshold;
    // any other goes through the event loop of stepWithEvents, which begins with the same tests.
    float step(float d, float sync = -1.f) {
        const float h = width * 0.5f;
        const float n = phase < h ? h : (phase < 0.5f ? 0.5f : (phase < 1.f - h ? 1.f - h : 1.f));
        // The loop's first event time is 0 + (n - phase) / d; adding 0 moves no comparison.
        if (sync >= 0.f || !((n - phase) / d > 1.f)) return stepWithEvents(d, sync);
        syncTime = -1.f;
        phase += d * (1.f - 0.f);
        return blep.read() + levelAt(phase);
    }

  private:
    float stepWithEvents(float d, float sync);
    float levelAt(float atPhase) const {
        if (!gate) return -1.f;
        const float h = width * 0.5f;
        return (atPhase < h || atPhase >= 1.f - h) ? 1.f : -1.f;
    }
    void startCycle(float time, float oldLevel);
};

}  // namespace lintmoor
