#pragma once
// A module's clock input turned into the engine's tempo: quarter-note pulses (tempo from the
// interval between rising edges) or a tempo voltage (0 V = 120 BPM, one octave per volt). The
// storage's tempo is written only when it changes. Audio thread; the panel writes clockStyle, one
// byte, from the interface thread.
#include <atomic>
#include <cmath>
#include <cstdint>

#include <rack.hpp>

namespace vlk::brevoqz_rack::modules {

template <class M>
class ClockProcessor {
  public:
    enum ClockStyle : uint8_t { QUARTER_NOTE = 0, BPM_CV = 1 };

    std::atomic<ClockStyle> clockStyle{QUARTER_NOTE};
    rack::dsp::SchmittTrigger clockTrigger;
    float sampleRate = 1.f;
    float sampleRateInv = 1.f;
    int samplesSincePulse = -1;  // counting the edge's sample as 1; -1 before the first edge
    float lastBPM = -1.f;
    float lastBPMCV = -11.f;
    bool bpmCVSeen = false;

    void setSampleRate(float sr) {
        sampleRate = sr;
        sampleRateInv = 1.f / sr;
        // The storage's tempo was rebuilt for the new rate; forgetting what we last wrote makes a
        // steady clock write its tempo again.
        lastBPM = -1.f;
        lastBPMCV = -11.f;
    }

    void process(M* m, int inputId) {
        const float v = m->inputs[inputId].getVoltage(0);
        if (clockStyle.load(std::memory_order_relaxed) == BPM_CV) {
            if (!bpmCVSeen) m->tempoSyncActive = true;
            bpmCVSeen = true;
            if (v != lastBPMCV) {
                const double r = std::pow(2.0, static_cast<double>(v));
                m->storage->tempoSyncRatio = static_cast<float>(r);
                m->storage->tempoSyncRatioInv = static_cast<float>(1.0 / r);
            }
            lastBPMCV = v;
            return;
        }
        if (clockTrigger.process(v, 0.45f, 0.55f)) {
            const int t = samplesSincePulse;
            if (t > 0 && static_cast<float>(t) < 6.f * sampleRate) {
                float bpm = 60.f * sampleRate / static_cast<float>(t);
                const float whole = std::round(bpm);
                if (std::fabs(bpm - whole) < 0.015f) bpm = whole;
                if (bpm != lastBPM) {
                    m->storage->tempoSyncRatio = bpm / 120.f;
                    m->storage->tempoSyncRatioInv = 120.f / bpm;
                }
                lastBPM = bpm;
            } else {
                m->tempoSyncActive = true;
            }
            samplesSincePulse = 1;
        } else if (samplesSincePulse >= 0) {
            ++samplesSincePulse;
        }
    }

    void disconnect(M* m) {
        if (samplesSincePulse >= 0 || bpmCVSeen) m->tempoSyncActive = false;
        samplesSincePulse = -1;
        bpmCVSeen = false;
    }
};

}  // namespace vlk::brevoqz_rack::modules
