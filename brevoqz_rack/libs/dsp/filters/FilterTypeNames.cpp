#include "FilterTypeNames.h"

namespace vlk::filters {
const char filter_type_names[num_filter_types][32] = {"Off",
                                                      "LP 12 dB",
                                                      "LP 24 dB",
                                                      "LP Legacy Ladder",
                                                      "HP 12 dB",
                                                      "HP 24 dB",
                                                      "BP 12 dB",
                                                      "N 12 dB",
                                                      "FX Comb +",
                                                      "FX Sample & Hold",
                                                      "LP Vintage Ladder",
                                                      "LP Oxbow 12 dB",
                                                      "LP Oxbow 24 dB",
                                                      "LP K35",
                                                      "HP K35",
                                                      "LP Diode Ladder",
                                                      "LP Cutoff Warp",
                                                      "HP Cutoff Warp",
                                                      "N Cutoff Warp",
                                                      "BP Cutoff Warp",
                                                      "HP Oxbow 12 dB",
                                                      "N Oxbow 12 dB",
                                                      "BP Oxbow 12 dB",
                                                      "BP 24 dB",
                                                      "N 24 dB",
                                                      "FX Comb -",
                                                      "FX Allpass",
                                                      "FX Cutoff Warp AP",
                                                      "LP Res Warp",
                                                      "HP Res Warp",
                                                      "N Res Warp",
                                                      "BP Res Warp",
                                                      "FX Res Warp AP",
                                                      "MULTI Tri-pole"};

const char filter_menu_names[num_filter_types][32] = {"Off",
                                                      "12 dB",
                                                      "24 dB",
                                                      "Legacy Ladder",
                                                      "12 dB",
                                                      "24 dB",
                                                      "12 dB",
                                                      "12 dB",
                                                      "Comb +",
                                                      "Sample & Hold",
                                                      "Vintage Ladder",
                                                      "Oxbow 12 dB",
                                                      "Oxbow 24 dB",
                                                      "K35",
                                                      "K35",
                                                      "Diode Ladder",
                                                      "Cutoff Warp",
                                                      "Cutoff Warp",
                                                      "Cutoff Warp",
                                                      "Cutoff Warp",
                                                      "Oxbow 12 dB",
                                                      "Oxbow 12 dB",
                                                      "Oxbow 12 dB",
                                                      "24 dB",
                                                      "24 dB",
                                                      "Comb -",
                                                      "Allpass",
                                                      "Cutoff Warp Allpass",
                                                      "Resonance Warp",
                                                      "Resonance Warp",
                                                      "Resonance Warp",
                                                      "Resonance Warp",
                                                      "Resonance Warp Allpass",
                                                      "Tri-pole"};

const int fut_subcount[num_filter_types] = {0,  3,  3,  4, 3, 3, 3, 2, 2, 0, 4,  2, 4, 5, 5, 4, 12,
                                            12, 12, 12, 2, 2, 2, 3, 2, 2, 0, 12, 8, 8, 8, 8, 8, 12};

const char fut_def_subtypes[3][32] = {"Standard", "Driven", "Clean"};
const char fut_ldr_subtypes[4][32] = {"6 dB", "12 dB", "18 dB", "24 dB"};
const char fut_vintageladder_subtypes[6][32] = {
    "Type 1", "Type 1 Compensated", "Type 2", "Type 2 Compensated", "", ""};
const char fut_oxbow_2p_subtypes[2][32] = {"Standard", "Pushed"};
const char fut_oxbow_4p_subtypes[4][32] = {"6 dB", "12 dB", "18 dB", "24 dB"};
const char fut_k35_subtypes[5][32] = {"No Saturation", "Mild Saturation", "Moderate Saturation",
                                      "Heavy Saturation", "Extreme Saturation"};
const char fut_notch_subtypes[2][32] = {"Standard", "Mild"};
const char fut_comb_subtypes[2][64] = {"50% Wet", "100% Wet"};
const char fut_nlf_subtypes[4][32] = {"1 Stage", "2 Stages", "3 Stages", "4 Stages"};
const char fut_nlf_saturators[4][16] = {"tanh", "Soft Clip", "OJD", "Sine"};
const char fut_tripole_subtypes[4][32] = {"Low -> Low -> Low", "Low -> High -> Low", "High -> Low -> High",
                                          "High -> High -> High"};
const char fut_tripole_output_stage[3][16] = {"First", "Second", "Third"};

const float fut_k35_saturations[5] = {0.f, 1.f, 2.f, 3.f, 4.f};

std::string filterSubtypeLabel(FilterType type, FilterSubType subtype) {
    if (type < 0 || type >= num_filter_types || subtype < 0 || subtype >= fut_subcount[type]) return "None";
    switch (type) {
        case fut_lp12:
        case fut_lp24:
        case fut_hp12:
        case fut_hp24:
        case fut_bp12:
        case fut_bp24:
            return fut_def_subtypes[subtype];
        case fut_legacy_ladder:
        case fut_diode_ladder:
            return fut_ldr_subtypes[subtype];
        case fut_notch12:
        case fut_notch24:
            return fut_notch_subtypes[subtype];
        case fut_comb_pos:
        case fut_comb_neg:
            return fut_comb_subtypes[subtype];
        case fut_vintage_ladder:
            return fut_vintageladder_subtypes[subtype];
        case fut_oxbow_2pole_lp:
        case fut_oxbow_2pole_hp:
        case fut_oxbow_2pole_n:
        case fut_oxbow_2pole_bp:
            return fut_oxbow_2p_subtypes[subtype];
        case fut_oxbow_4pole:
            return fut_oxbow_4p_subtypes[subtype];
        case fut_k35_lp:
        case fut_k35_hp:
            return fut_k35_subtypes[subtype];
        case fut_tripole:
            // Subtypes stop at 11, so the output stage row stays within its three.
            return std::string(fut_tripole_subtypes[subtype & 3]) + " " +
                   fut_tripole_output_stage[(subtype >> 2) & 3];
        default:  // the cutoff and resonance warp types
            return std::string(fut_nlf_subtypes[subtype & 3]) + " " + fut_nlf_saturators[(subtype >> 2) & 3];
    }
}
}  // namespace vlk::filters
