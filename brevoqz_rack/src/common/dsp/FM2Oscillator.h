#pragma once
// Oscillator type 6: a sine carrier phase-modulated by two sine modulators at integer ratios of
// its frequency (detuned apart by a shared offset), by its own output and, on request, by an
// outside signal. One voice; mono, copied to the right channel in stereo.
#include "Oscillator.h"
#include "OscillatorUtilities.h"
#include "PatchStorageTypes.h"

class FM2Oscillator : public Oscillator {
  public:
    enum Params {
        fm2_m1amount = 0,
        fm2_m1ratio,
        fm2_m2amount,
        fm2_m2ratio,
        fm2_m12offset,
        fm2_m12phase,
        fm2_feedback
    };

    FM2Oscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);

    void init(float pitch, bool is_display = false, bool random_drift_start = true) override;
    void init_ctrltypes() override;
    void init_default_values() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float FMdepth = 0.f) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;

    using Smoother = OnePoleSmoother<double>;
    double carrier_phase{0};
    double feedback_history[2]{0, 0};
    QuadratureOscillator modulator_1, modulator_2;
    Brevo::Oscillator::DriftLFO<> drift_source;
    float feedback_value{0};
    int feedback_mode{0};
    Smoother fm_amount, depth_1, depth_2, feedback_depth, phase_offset;
    // The carrier's radians per sample of the current block.
    double carrierStep{0};

  private:
    // Averaged: the mean of the last two outputs feeds back; Squared: its square (negative amounts).
    template <bool FM, bool Averaged, bool Squared>
    void render(const float* fm);
    float value(int i) const { return paramValues[slotStorage->param[i].id].f; }
};
