#pragma once
// The Oxbow family: a two-pole state-variable model with a diode-pair resonance path (types 11,
// 20, 21, 22) and a four-pole cascade with a damped first stage and a crossfaded tap (type 12).
#include <algorithm>
#include <cmath>

#include <zazivi/FusedMultiplyAdd.hpp>

#include "QuadFilterUnitState.h"

namespace vlk::filters {
/** Defined in FilterCoefficientMaker.h, which includes this header for its dispatch. */
template <typename Provider>
class FilterCoefficientMaker;
}  // namespace vlk::filters

namespace vlk::filters::OXBOWFilter {

enum Poles { TWO_POLE = 0, FOUR_POLE = 1 };
/** The response in the low two bits of the two-pole mode value; 4 and above is "Pushed". */
enum TwoPoleResponse { LOWPASS = 0, BANDPASS = 1, HIGHPASS = 2, NOTCH = 3 };

constexpr float kCutoffCapHz = 22000.f;

/** The cutoff in Hz under the active tuning, capped at 22 kHz and, below 44 kHz, just under Nyquist. */
template <typename Provider>
float cutoffHz(const FilterCoefficientMaker<Provider>* cm, float cutoff, float sampleRateInv) {
    const float f = cm->pitchTuned(cutoff + 69.f) * 8.175799f;
    // tan(pi f / rate) changes sign past Nyquist, which a 22 kHz cap allows below 44 kHz.
    const float nyquistCap = 0.499f / sampleRateInv;
    return std::min(f, std::min(kCutoffCapHz, nyquistCap));
}

template <typename Provider>
void makeCoefficients(FilterCoefficientMaker<Provider>* cm, Poles poles, float cutoff, float resonance,
                      int mode, float sampleRateInv, Provider* provider) {
    (void)provider;
    const float f = cutoffHz(cm, cutoff, sampleRateInv);
    const float g = std::tan(sampleRateInv * f * 3.14159265f);
    if (poles == TWO_POLE) {
        const int response = mode & 3;
        const float mix[] = {0.f, 0.5f, 1.f, 0.5f};  // indexed by TwoPoleResponse
        const float N[n_cm_coeffs] = {
            g, 1.f - resonance, mix[response], response == BANDPASS ? 1.f : 0.f, mode >= 4 ? 1.f : 0.f, 0, 0,
            0};
        cm->FromDirect(N);
        return;
    }
    const float s = static_cast<float>(mode);
    const float r = std::sqrt(44000.f * sampleRateInv) * 0.022045454f;
    const float c4 = 1.f - s / 3.f;
    const float tap = static_cast<float>(static_cast<int>(3.f - s));
    const float N[n_cm_coeffs] = {
        g, 3.5f * resonance, r, 1.f / r, c4, tap, zazivi::fusedMultiplyAdd(3.f, c4, -tap), 0};
    cm->FromDirect(N);
}

}  // namespace vlk::filters::OXBOWFilter
