#include "tarnwail/PulseVoice.hpp"

namespace lintmoor {

void PulseVoice::startCycle(float time, float oldLevel) {
    width = pendingWidth;
    gate = pendingGate;
    phase = 0.f;
    const float newLevel = (gate && width > 0.f) ? 1.f : -1.f;
    const float jump = newLevel - oldLevel;
    if (jump != 0.f) blep.insert(MinBlepBuffer::positionOf(time), jump);
}

float PulseVoice::stepWithEvents(float d, float sync) {
    enum class Threshold { Fall, Middle, Rise, End };

    syncTime = -1.f;
    bool syncPending = sync >= 0.f;
    float t = 0.f;
    int events = 0;
    while (events < MAX_EVENTS) {
        const float h = width * 0.5f;
        Threshold which;
        float n;
        if (phase < h) {
            which = Threshold::Fall;
            n = h;
        } else if (phase < 0.5f) {
            which = Threshold::Middle;
            n = 0.5f;
        } else if (phase < 1.f - h) {
            which = Threshold::Rise;
            n = 1.f - h;
        } else {
            which = Threshold::End;
            n = 1.f;
        }
        const float tn = t + (n - phase) / d;

        if (syncPending && sync < tn) {
            phase += d * (sync - t);
            startCycle(sync, levelAt(phase));
            syncPending = false;
            t = sync;
            events = 0;
            continue;
        }
        if (tn > 1.f) {
            phase += d * (1.f - t);
            break;
        }
        if (which == Threshold::End) {
            // A cycle always ends in its high part.
            startCycle(tn, gate ? 1.f : -1.f);
        } else {
            phase = n;
            if (gate && which == Threshold::Fall)
                blep.insert(MinBlepBuffer::positionOf(tn), -2.f);
            else if (gate && which == Threshold::Rise)
                blep.insert(MinBlepBuffer::positionOf(tn), 2.f);
            if (which == Threshold::Middle) syncTime = tn;
        }
        t = tn;
        ++events;
    }
    return blep.read() + levelAt(phase);
}

}  // namespace lintmoor
