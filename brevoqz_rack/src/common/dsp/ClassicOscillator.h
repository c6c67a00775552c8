#pragma once
// Oscillator type 0: a band-limited blend of pulse and ramp with a pulse sub-octave, hard sync and
// unison. Each voice walks four edges over two periods (one sub-octave cycle); every edge is a
// windowed-sinc impulse, the ramps are slope changes, and a leaky integrator makes the waveform.
#include "AbstractBlitOscillator.h"

class ClassicOscillator : public AbstractBlitOscillator {
  public:
    // Samples from an event to its slope change in the DC buffer (the kernel's centre tap).
    static constexpr int slope_latency = 6;
    enum Params {
        co_shape = 0,
        co_width,
        co_width2,
        co_sub_mix,
        co_sync,
        co_unison_detune,
        co_unison_voices
    };

    ClassicOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);

    void init(float pitch, bool is_display = false, bool random_drift_start = true) override;
    void init_ctrltypes() override;
    void init_default_values() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float FMdepth = 0.f) override;

    float dc_sum{0};
    // The base rate of the previous block (0 before the first). A slope change is read out six
    // samples after the phase moved past its event. A hard-synced slave's slopes per base cycle are
    // large and, with its offset held below note 156, follow the pitch: after a pitch jump the old
    // slopes times the new rate leave a step that the integrator keeps and that successive jumps
    // stack (a slave synced 46 semitones up, its pitch drawn anew every block, ran to 31 units). Its
    // first six samples after a change are scaled by the rate at which their phase was counted.
    float previous_cycles_per_sample{0};
    float slope[max_unison]{};
    float level[max_unison]{};
    float width1_latched[max_unison]{};
    float width2_latched[max_unison]{};
    float pitch{60};
    OscillatorBlockRamp leak_ramp;
    OnePoleSmoother<float> l_pw, l_pw2, l_shape, l_sub, l_sync;
    int id_shape{0}, id_pw{0}, id_pw2{0}, id_sub{0}, id_sync{0}, id_detune{0};
    int fm_sample{0};
    float fm_rate_inverse{1};
    Brevo::Oscillator::CharacterFilter<float> character;

  private:
    template <bool FM>
    void convolute(int voice, bool stereo);
    void setTargets();
    float leakCoefficient() const;
    float detuneAmount() const;
    float value(int id) const { return paramValues[id].f; }
};
