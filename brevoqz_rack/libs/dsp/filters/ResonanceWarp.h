#pragma once
// Types 28-32: one to four second-order sections whose two states are saturated after every
// update; the direct path stays linear and no gain is applied.
#include <algorithm>

#include "QuadFilterUnitState.h"
#include "WarpSaturators.h"

namespace vlk::filters {
template <typename Provider>
class FilterCoefficientMaker;
}  // namespace vlk::filters

namespace vlk::filters::ResonanceWarp {

template <typename Provider>
void makeCoefficients(FilterCoefficientMaker<Provider>* cm, float freq, float reso, int type,
                      float sampleRate, Provider* provider) {
    (void)provider;
    const float r = std::clamp(reso, 0.f, 1.f);
    const float fHz = 8.175799f * cm->pitchIgnoringTuning(freq + 69.f);
    const float fc = std::min(std::max(fHz, 5.f), 0.3f * sampleRate);
    const float omega = (fc * 6.2831855f) / sampleRate;
    const warp::Response response = type == fut_reswarp_lp   ? warp::lowpass
                                    : type == fut_reswarp_hp ? warp::highpass
                                    : type == fut_reswarp_n  ? warp::notch
                                    : type == fut_reswarp_bp ? warp::bandpass
                                                             : warp::allpass;
    const warp::SectionCoefficients k = warp::sectionCoefficients(response, omega, r);
    const float N[n_cm_coeffs] = {k.a1, k.a2, k.b0, k.b1, k.b2, 0, 0, 0};
    cm->FromDirect(N);
}

}  // namespace vlk::filters::ResonanceWarp
