#pragma once
// Filter type 10: two oversampled non-linear transistor ladders, a Runge-Kutta model at four times
// the rate (subtypes 0, 1) and a Huovilainen-style model at twice the rate (subtypes 2, 3).
#include <algorithm>
#include <cmath>

#include "QuadFilterUnitState.h"

namespace vlk::filters {
/** Defined in FilterCoefficientMaker.h, which includes this header for its dispatch. */
template <typename Provider>
class FilterCoefficientMaker;
}  // namespace vlk::filters

namespace vlk::filters::VintageLadder {

template <typename Provider>
void makeCoefficients(FilterCoefficientMaker<Provider>* cm, float cutoff, float resonance, int subtype,
                      float sampleRate, float sampleRateInv) {
    if (subtype < 0 || subtype > 3) return;
    float f = cm->pitchIgnoringTuning(cutoff + 69.f) * 8.175799f;
    f = std::clamp(f, 5.f, 0.3f * sampleRate);
    if (subtype <= 1) {
        // "Compensated" feeds back the last stage less a fixed part of the input.
        const float N[n_cm_coeffs] = {2.f * 3.14159265f * f,
                                      4.5f * std::clamp(resonance, 0.f, 1.f),
                                      subtype == 1 ? 0.666f : 0.f,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0};
        cm->FromDirect(N);
        return;
    }
    float r = std::clamp(resonance, 0.f, 0.9925f);
    if (subtype == 3) r = std::min(r, 0.944f);
    const float N[n_cm_coeffs] = {f, r, f * sampleRateInv, subtype == 3 ? 0.5f : 0.f, 0, 0, 0, 0};
    cm->FromDirect(N);
}

}  // namespace vlk::filters::VintageLadder
