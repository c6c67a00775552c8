#pragma once
// Types 16-19 and 27: one to four second-order sections whose state feedback passes through a
// saturator, so the response moves with the level while the signal passed on stays linear.
#include <algorithm>
#include <cmath>

#include "QuadFilterUnitState.h"
#include "WarpSaturators.h"

namespace vlk::filters {
template <typename Provider>
class FilterCoefficientMaker;
}  // namespace vlk::filters

namespace vlk::filters::CutoffWarp {

/** Output gain of the low- and high-pass per subtype, evening out the level across subtypes. */
constexpr float nlf_gain_compensation[12] = {1.53273f,  1.33407f,  1.08197f,  0.958219f,
                                             1.27374f,  0.932342f, 0.761765f, 0.665462f,
                                             0.776856f, 0.597575f, 0.496207f, 0.471714f};

template <typename Provider>
void makeCoefficients(FilterCoefficientMaker<Provider>* cm, float freq, float reso, int type, int subType,
                      float sampleRate, Provider* provider) {
    (void)provider;
    // The subtype comes from saved state: the compensation table has twelve entries.
    subType = std::clamp(subType, 0, 11);
    const float r = std::clamp(reso, 0.f, 1.f);
    const float fHz = 8.175799f * cm->pitchIgnoringTuning(freq + 69.f);
    const float fc = std::min(std::max(fHz, 5.f), 0.3f * sampleRate);
    const float fn = (fc + fc) / sampleRate;
    const float omega = fn * 3.14159265f;
    const warp::Response response = type == fut_cutoffwarp_lp   ? warp::lowpass
                                    : type == fut_cutoffwarp_hp ? warp::highpass
                                    : type == fut_cutoffwarp_n  ? warp::notch
                                    : type == fut_cutoffwarp_bp ? warp::bandpass
                                                                : warp::allpass;
    const warp::SectionCoefficients k = warp::sectionCoefficients(response, omega, r);
    const bool ojd = subType >= 8;
    float g = 1.f;
    if (response == warp::lowpass) {
        const float kLP = ojd ? 1.f / std::pow(std::max(r, 0.1f), 0.5f) : 1.f;
        g = nlf_gain_compensation[subType] * kLP / std::pow(std::max(fn, 0.001f), 0.1f);
    } else if (response == warp::highpass) {
        const float kHP = ojd ? 1.f / std::pow(std::max(r, 0.35f), 0.5f) : 1.f;
        g = nlf_gain_compensation[subType] * kHP / std::pow(std::max(1.f - fn, 0.001f), 0.1f);
    }
    const float N[n_cm_coeffs] = {k.a1, k.a2, k.b0, k.b1, k.b2, g, 0, 0};
    cm->FromDirect(N);
}

}  // namespace vlk::filters::CutoffWarp
