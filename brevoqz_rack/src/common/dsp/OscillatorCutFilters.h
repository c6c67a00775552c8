#pragma once
// The Low Cut (high-pass) and High Cut (low-pass) pair that follows the S&H Noise, Window and Audio
// In oscillators. Each works only while its parameter is not deactivated; both run on two 8-sample
// halves of the block, on both channels.
#include "BrevoStorage.h"
#include "Parameter.h"
#include "filters/BiquadFilter.h"

class OscillatorCutFilters {
  public:
    using Filter =
        vlk::filters::Biquad::BiquadFilter<BrevoStorage, 8u,
                                           vlk::filters::Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>;

    explicit OscillatorCutFilters(BrevoStorage* storage) : high_cut(storage), low_cut(storage) {}

    // At (re)start: current coefficients jump to their targets, then both sets are computed from
    // the parameters' stored values, whether deactivated or not.
    void start(const Parameter& low, const Parameter& high);
    // Recomputes the active filters from the block's values (held to their ranges) and runs them.
    void apply(const Parameter& low, float lowValue, const Parameter& high, float highValue, float* left,
               float* right);

    Filter high_cut;
    Filter low_cut;

  private:
    static void snap(Filter& f);
    // The cut's angle at the oscillator rate, twice the host rate: semitones from 440 Hz.
    static double omega(Filter& f, float semitones) { return f.omega_for_note(semitones / 12.0) / 2; }
};
