#pragma once
// A module's clock input turned into the engine's tempo: quarter-note pulses (tempo from the
// interval between rising edges) or a tempo voltage (0 V = 120 BPM, one octave per volt). The
// storage's tempo is written when it changes, and again after a sample-rate change, which puts the
// module base's placeholder tempo back into the storage. The first edge switches tempo sync on, the
// second sets the tempo. Audio thread; the panel writes clockStyle, one byte, from the interface
// thread; any style but BPM_CV (a stored byte may hold any value) runs the pulse clock.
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
    // The last tempo this clock measured or was given, as ratio and inverse; 0 while none is known.
    float appliedRatio = 0.f;
    float appliedRatioInv = 0.f;
    bool reapplyPending = false;

    /** Called after the module base has applied a new rate, and with it the placeholder tempo:
     * the next step writes the known tempo back before anything reads it. */
    void setSampleRate(float sr) {
        sampleRate = sr;
        sampleRateInv = 1.f / sr;
        reapplyPending = true;
    }

    void process(M* m, int inputId) {
        if (reapplyPending) {
            reapplyPending = false;
            if (appliedRatio > 0.f) writeRatio(m, appliedRatio, appliedRatioInv);
        }
        const float v = m->inputs[inputId].getVoltage(0);
        if (clockStyle.load(std::memory_order_relaxed) == BPM_CV) {
            if (v != lastBPMCV) {
                const double r = std::pow(2.0, static_cast<double>(v));
                writeRatio(m, static_cast<float>(r), static_cast<float>(1.0 / r));
            }
            if (!bpmCVSeen) m->tempoSyncActive = true;
            bpmCVSeen = true;
            lastBPMCV = v;
            return;
        }
        if (clockTrigger.process(v, 0.45f, 0.55f)) {
            const int t = samplesSincePulse;
            if (t > 0 && static_cast<float>(t) < 6.f * sampleRate) {
                float bpm = 60.f * sampleRate / static_cast<float>(t);
                const float whole = std::round(bpm);
                if (std::fabs(bpm - whole) < 0.015f) bpm = whole;
                if (bpm != lastBPM) writeRatio(m, bpm / 120.f, 120.f / bpm);
                lastBPM = bpm;
            } else {
                // A first edge, or one after a gap of six seconds or more, measures nothing: it
                // switches sync on at the tempo the storage holds, and the next edge sets it.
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

  private:
    void writeRatio(M* m, float ratio, float ratioInv) {
        m->storage->setTempoSyncRatios(ratio, ratioInv);
        appliedRatio = ratio;
        appliedRatioInv = ratioInv;
    }
};

}  // namespace vlk::brevoqz_rack::modules
