#pragma once
// Filter types 13 and 14: a Sallen-Key style filter of three one-pole sections with a saturator in
// the feedback loop, its amount chosen by the subtype.
#include <algorithm>
#include <cmath>

#include "QuadFilterUnitState.h"
#include "basic_blocks/dsp/PadeApproximants.h"

namespace vlk::filters {
/** Defined in FilterCoefficientMaker.h, which includes this header for its dispatch. */
template <typename Provider>
class FilterCoefficientMaker;
}  // namespace vlk::filters

namespace vlk::filters::K35Filter {

template <typename Provider>
void makeCoefficients(FilterCoefficientMaker<Provider>* cm, float cutoff, float resonance, bool lowpass,
                      float saturation, float sampleRate, float sampleRateInv, Provider* provider) {
    (void)provider;
    float f = cm->pitchIgnoringTuning(cutoff + 69.f) * 8.175799f;
    f = std::clamp(f, 5.f, 0.3f * sampleRate);
    const float t = basic_blocks::dsp::tanPade(3.14159265f * f * sampleRateInv);
    const float G = 2.f * sampleRate * t * sampleRateInv * 0.5f;
    const float k = std::clamp(1.96f * resonance, 0.01f, 1.96f);
    const float a = G / (1.f + G);
    const float c1 = lowpass ? k * (1.f - a) / (1.f + G) : 1.f / (1.f + G);
    const float c2 = lowpass ? -1.f / (1.f + G) : -a / (1.f + G);
    const float alpha0 = 1.f / (1.f - k * a + a * (k * a));
    const float m = std::fmin(saturation, 1.f);
    const float N[n_cm_coeffs] = {a, c1, c2, k, alpha0, saturation, m, 1.f - m};
    cm->FromDirect(N);
}

}  // namespace vlk::filters::K35Filter
