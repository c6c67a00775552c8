#pragma once
// Filter type 15: a linear four-stage diode ladder in zero-delay-feedback form.
#include <algorithm>

#include "QuadFilterUnitState.h"
#include "basic_blocks/dsp/PadeApproximants.h"

namespace vlk::filters {
/** Defined in FilterCoefficientMaker.h, which includes this header for its dispatch. */
template <typename Provider>
class FilterCoefficientMaker;
}  // namespace vlk::filters

namespace vlk::filters::DiodeLadderFilter {

/** Hz of MIDI note 0: a cutoff c (semitones from A 440) is c + 69 semitones above it. */
constexpr float kMidiNoteZeroHz = 8.175799f;

template <typename Provider>
void makeCoefficients(FilterCoefficientMaker<Provider>* cm, float cutoff, float resonance, float sampleRate,
                      float sampleRateInv, Provider* provider) {
    (void)provider;  // the maker converts through its provider, or a basic one when there is none
    float f = cm->pitchIgnoringTuning(cutoff + 69.f) * kMidiNoteZeroHz;
    f = std::clamp(f, 5.f, 0.3f * sampleRate);
    const float x = 2.f * f * 3.14159265f * sampleRateInv * 0.5f;
    const float t = basic_blocks::dsp::tanPade(x);
    const float G = 2.f * sampleRate * t * sampleRateInv * 0.5f;  // prewarped one-pole gain
    const float h = G * 0.5f;
    const float b1 = h / (1.f + G);
    const float b2 = h / (1.f + G - h * b1);
    const float b3 = h / (1.f + G - h * b2);
    const float b4 = G / (1.f + G - G * b3);
    const float N[n_cm_coeffs] = {
        G / (1.f + G), b1 * b2 * b3 * b4, G, b1, b2, b3, b4, std::clamp(16.f * resonance, 0.f, 16.f)};
    cm->FromDirect(N);
}

}  // namespace vlk::filters::DiodeLadderFilter
