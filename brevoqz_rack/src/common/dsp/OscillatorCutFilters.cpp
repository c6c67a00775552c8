#include "OscillatorCutFilters.h"
#include "basic_blocks/dsp/Clamp.h"

#include <cmath>

namespace {
constexpr double kButterworthQ = 0.707;
// A NaN cut value goes to the low limit, so it cannot turn the filter's state into NaN for good.
using vlk::basic_blocks::dsp::clampNanLow;

// With no input, a state (s1, s2) gives y0 = s1, y1 = s2 - a1 s1 and then y[n] = -a1 y[n-1] -
// a2 y[n-2]. With complex poles r e^(+-j theta) that is r^n (A cos n theta + B sin n theta), which
// stays within the ring's size sqrt(A^2 + B^2).
struct FreeRing {
    double radius, cosine, sine;
    // The poles of the coefficients' targets, or none (a radius of 0) where they are not complex.
    explicit FreeRing(const OscillatorCutFilters::Filter& f) : radius(0), cosine(0), sine(0) {
        const double a1 = f.a1.target, a2 = f.a2.target;
        if (!(a2 > 0 && a1 * a1 < 4 * a2 && a2 < 1)) return;
        radius = std::sqrt(a2);
        cosine = -a1 / (2 * radius);
        sine = std::sqrt(1 - cosine * cosine);
    }
    double size(double a1, double s1, double s2) const {
        const double y1 = s2 - a1 * s1;
        const double b = (y1 / radius - s1 * cosine) / sine;
        return std::sqrt(s1 * s1 + b * b);
    }
};
}  // namespace

void OscillatorCutFilters::run(Filter& f, float* peak, float* left, float* right) const {
    for (int k = 0; k < 8; ++k) {
        if (std::fabs(left[k]) > peak[0]) peak[0] = std::fabs(left[k]);
        if (std::fabs(right[k]) > peak[1]) peak[1] = std::fabs(right[k]);
    }
    if (rounding == StepRounding::Fused)
        f.process_block_fused(left, right);
    else
        f.process_block(left, right);
}

double OscillatorCutFilters::ringPerInputPeak(const Filter& f) {
    const FreeRing ring(f);
    if (ring.radius == 0) return 0;
    const double a1 = f.a1.target, a2 = f.a2.target, b0 = f.b0.target;
    return ring.size(a1, f.b1.target - a1 * b0, f.b2.target - a2 * b0) / (1 - ring.radius);
}

void OscillatorCutFilters::snap(Filter& f, float* peak) {
    // A state built while the coefficients glided need not fit the ones they jump to: with poles
    // near z = 1 (a cut of a few Hz at the oscillator rate, theta small) a misfit rings up by about
    // 1 / sin theta, and retriggers close together stack it without bound. A state the snapped
    // section could have built itself from inputs within +-P rings within P h / (1 - r), h the
    // ring's size of its impulse response after the first sample (h / (1 - r) is at most about 2
    // for these designs): the sum over past inputs of their rings, each within h and r^m smaller m samples
    // on. The size, not the first peak, is what a later retrigger can turn into a peak. A state whose ring is
    // larger than that (P the largest input since the state was silent) does not fit and starts again from
    // silence; any other keeps its state as it is, as a settled one always does.
    const FreeRing ring(f);
    if (!f.glide_settled() && ring.radius > 0) {
        const double perPeak = ringPerInputPeak(f);
        for (int c = 0; c < 2; ++c) {
            if (ring.size(f.a1.target, f.s1[c], f.s2[c]) > peak[c] * perPeak) {
                f.s1[c] = f.s2[c] = 0;
                peak[c] = 0;
            }
        }
    }
    for (auto* c : {&f.a1, &f.a2, &f.b0, &f.b1, &f.b2}) c->current = c->target;
}

void OscillatorCutFilters::start(const Parameter& low, const Parameter& high) {
    snap(low_cut, lowInputPeak);
    snap(high_cut, highInputPeak);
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
        if (lowOn) run(low_cut, lowInputPeak, left + half, right + half);
        if (highOn) run(high_cut, highInputPeak, left + half, right + half);
    }
}
