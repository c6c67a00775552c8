#pragma once
// Oscillator type 5: a sine carrier phase-modulated by three sine modulators (two at a ratio of
// the carrier or at their own frequency, one always at its own), by its own output in two modes
// and shapes, and on request by an outside signal. Mono, copied to the right channel in stereo.
#include "Oscillator.h"
#include "OscillatorUtilities.h"
#include "PatchStorageTypes.h"

class FM3Oscillator : public Oscillator {
  public:
    enum Params {
        fm3_m1amount = 0,
        fm3_m1ratio,
        fm3_m2amount,
        fm3_m2ratio,
        fm3_m3amount,
        fm3_m3freq,
        fm3_feedback
    };

    FM3Oscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);

    void init(float pitch, bool is_display = false, bool random_drift_start = true) override;
    void init_ctrltypes() override;
    void init_default_values() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float FMdepth = 0.f) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;

    // Mode 1 feeds back the mean of the last two outputs, mode 0 the last one.
    template <int Mode, bool Stereo, bool FM>
    void process_block_internal(float pitch, float drift, float FMdepth);

    using Smoother = OnePoleSmoother<double>;
    double phase{0};
    double last_out{0}, prev_out{0};
    QuadratureOscillator mod1, mod2, mod3;
    Brevo::Oscillator::DriftLFO<> drift_source;
    float feedback_value{0};
    int feedback_mode{0};
    Smoother fm_depth, mod3_depth, mod1_depth, mod2_depth, feedback_depth;

  private:
    float value(int i) const { return paramValues[slotStorage->param[i].id].f; }
    // Radians per oscillator-rate sample of a note.
    double omega(float note) const;
    // A modulator's rotation for the block, from its ratio or (absolute) its own frequency.
    void setRatioModulator(QuadratureOscillator& m, int param, double carrier);
};
