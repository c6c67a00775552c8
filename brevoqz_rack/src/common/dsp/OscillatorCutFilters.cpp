#include "OscillatorCutFilters.h"
#include "basic_blocks/dsp/Clamp.h"

namespace {
constexpr double kButterworthQ = 0.707;
// A NaN cut value goes to the low limit, so it cannot turn the filter's state into NaN for good.
using vlk::basic_blocks::dsp::clampNanLow;
}  // namespace

void OscillatorCutFilters::run(Filter& f, float* left, float* right) const {
    if (rounding == StepRounding::Fused)
        f.process_block_fused(left, right);
    else
        f.process_block(left, right);
}

void OscillatorCutFilters::snap(Filter& f) {
    // A state built while the coefficients glided does not fit the ones they jump to: with poles
    // near z = 1 (a cut of a few Hz at the oscillator rate) the misfit rings up a hundredfold, and
    // retriggers close together stack it without bound. Such a filter starts again from silence;
    // a settled one keeps its state, as the jump is then at most a rounding step.
    if (!f.glide_settled()) f.s1[0] = f.s1[1] = f.s2[0] = f.s2[1] = 0;
    for (auto* c : {&f.a1, &f.a2, &f.b0, &f.b1, &f.b2}) c->current = c->target;
}

void OscillatorCutFilters::start(const Parameter& low, const Parameter& high) {
    snap(low_cut);
    snap(high_cut);
    low_cut.coeff_HP(omega(low_cut, low.value.f), kButterworthQ);
    high_cut.coeff_LP_decramped(omega(high_cut, high.value.f), kButterworthQ);
}

void OscillatorCutFilters::apply(const Parameter& low, float lowValue, const Parameter& high, float highValue,
                                 float* left, float* right) {
    const bool lowOn = !low.deactivated, highOn = !high.deactivated;
    if (lowOn)
        low_cut.coeff_HP(omega(low_cut, clampNanLow(lowValue, low.min_value.f, low.max_value.f)),
                         kButterworthQ);
    if (highOn)
        high_cut.coeff_LP_decramped(
            omega(high_cut, clampNanLow(highValue, high.min_value.f, high.max_value.f)), kButterworthQ);
    for (int half = 0; half < 16; half += 8) {
        if (lowOn) run(low_cut, left + half, right + half);
        if (highOn) run(high_cut, left + half, right + half);
    }
}
