#pragma once
// The Low Cut (high-pass) and High Cut (low-pass) pair that follows the Sine, S&H Noise, Window and
// Audio In oscillators. Each works only while its parameter is not deactivated; both run on two
// 8-sample halves of the block, on both channels.
#include "BrevoStorage.h"
#include "OscillatorUtilities.h"
#include "Parameter.h"
#include "filters/BiquadFilter.h"

class OscillatorCutFilters {
  public:
    using Filter =
        vlk::filters::Biquad::BiquadFilter<BrevoStorage, 8u,
                                           vlk::filters::Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>;

    // The Sine oscillator's cuts fuse each product with an input or a target into its sum.
    explicit OscillatorCutFilters(BrevoStorage* storage, StepRounding r = StepRounding::Separate)
        : high_cut(storage), low_cut(storage), rounding(r) {}

    // At (re)start: current coefficients jump to their targets (a filter still gliding drops its
    // state where that rings past what the new coefficients could hold), then both sets are computed from the
    // parameters' stored values, whether deactivated or not.
    void start(const Parameter& low, const Parameter& high);
    // Recomputes the active filters from the block's values (held to their ranges, a NaN to the
    // minimum) and runs them.
    void apply(const Parameter& low, float lowValue, const Parameter& high, float highValue, float* left,
               float* right);

    Filter high_cut;
    Filter low_cut;

    // The size of the ring a state that the targets could have built from inputs within +-1 can
    // carry: a retrigger mid-glide keeps a state within this times its input's largest size.
    static double ringPerInputPeak(const Filter& f);

    // The largest input size each filter took on each channel since its state was last silent.
    float lowInputPeak[2]{0, 0};
    float highInputPeak[2]{0, 0};

  private:
    StepRounding rounding;

    void run(Filter& f, float* peak, float* left, float* right) const;
    static void snap(Filter& f, float* peak);
    // The cut's angle at the oscillator rate, twice the host rate: semitones from 440 Hz.
    static double omega(Filter& f, float semitones) { return f.omega_for_note(semitones / 12.0) / 2; }
};
