#pragma once
// The maker's dispatch to the coefficient routines of the filter models, which live with their
// units. Included at the end of FilterCoefficientMaker.h.
#include "FilterCoefficientMaker.h"

#include "CutoffWarp.h"
#include "DiodeLadderFilter.h"
#include "K35Filter.h"
#include "OXBOWFilter.h"
#include "ResonanceWarp.h"
#include "TriPoleFilter.h"
#include "VintageLadder.h"

namespace vlk::filters {

template <typename Provider>
void FilterCoefficientMaker<Provider>::MakeModelCoeffs(float cutoff, float resonance, FilterType type,
                                                       FilterSubType subtype) {
    const int s = subtype;
    switch (type) {
        case fut_vintage_ladder:
            return VintageLadder::makeCoefficients(this, cutoff, resonance, s, sampleRate, sampleRateInv);
        case fut_oxbow_2pole_lp:
            return OXBOWFilter::makeCoefficients(this, OXBOWFilter::TWO_POLE, cutoff, resonance,
                                                 4 * s + OXBOWFilter::LOWPASS, sampleRateInv, provider);
        case fut_oxbow_2pole_bp:
            return OXBOWFilter::makeCoefficients(this, OXBOWFilter::TWO_POLE, cutoff, resonance,
                                                 4 * s + OXBOWFilter::BANDPASS, sampleRateInv, provider);
        case fut_oxbow_2pole_hp:
            return OXBOWFilter::makeCoefficients(this, OXBOWFilter::TWO_POLE, cutoff, resonance,
                                                 4 * s + OXBOWFilter::HIGHPASS, sampleRateInv, provider);
        case fut_oxbow_2pole_n:
            return OXBOWFilter::makeCoefficients(this, OXBOWFilter::TWO_POLE, cutoff, resonance,
                                                 4 * s + OXBOWFilter::NOTCH, sampleRateInv, provider);
        case fut_oxbow_4pole:
            return OXBOWFilter::makeCoefficients(this, OXBOWFilter::FOUR_POLE, cutoff, resonance, s,
                                                 sampleRateInv, provider);
        case fut_k35_lp:
        case fut_k35_hp: {
            // The subtype comes from saved state: the table has five entries.
            const float saturation = fut_k35_saturations[std::clamp(s, 0, 4)];
            return K35Filter::makeCoefficients(this, cutoff, resonance, type == fut_k35_lp, saturation,
                                               sampleRate, sampleRateInv, provider);
        }
        case fut_diode_ladder:
            return DiodeLadderFilter::makeCoefficients(this, cutoff, resonance, sampleRate, sampleRateInv,
                                                       provider);
        case fut_cutoffwarp_lp:
        case fut_cutoffwarp_hp:
        case fut_cutoffwarp_n:
        case fut_cutoffwarp_bp:
        case fut_cutoffwarp_ap:
            return CutoffWarp::makeCoefficients(this, cutoff, resonance, type, s, sampleRate, provider);
        case fut_reswarp_lp:
        case fut_reswarp_hp:
        case fut_reswarp_n:
        case fut_reswarp_bp:
        case fut_reswarp_ap:
            return ResonanceWarp::makeCoefficients(this, cutoff, resonance, type, sampleRate, provider);
        case fut_tripole:
            return TriPoleFilter::makeCoefficients(this, cutoff, resonance, sampleRate);
        default:  // "Off" and values outside the types change nothing
            return;
    }
}

}  // namespace vlk::filters
