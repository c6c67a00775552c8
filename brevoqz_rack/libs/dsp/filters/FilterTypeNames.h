#pragma once
// Display names of the filter types and their subtypes.
#include <string>

#include "QuadFilterUnitState.h"

namespace vlk::filters {

// Full display names and short menu names (without the family prefix), index = filter type.
extern const char filter_type_names[num_filter_types][32];
extern const char filter_menu_names[num_filter_types][32];
// Number of subtypes of each filter type; 0 means the type has none.
extern const int fut_subcount[num_filter_types];

// Subtype labels.
extern const char fut_def_subtypes[3][32];
extern const char fut_ldr_subtypes[4][32];
extern const char fut_vintageladder_subtypes[6][32];
extern const char fut_oxbow_2p_subtypes[2][32];
extern const char fut_oxbow_4p_subtypes[4][32];
extern const char fut_k35_subtypes[5][32];
extern const char fut_notch_subtypes[2][32];
extern const char fut_comb_subtypes[2][64];
extern const char fut_nlf_subtypes[4][32];
extern const char fut_nlf_saturators[4][16];
extern const char fut_tripole_subtypes[4][32];
extern const char fut_tripole_output_stage[3][16];

/** The K35 saturation amount of subtypes 0 to 4. */
extern const float fut_k35_saturations[5];

/**
 * The subtype's label: "None" for a type without subtypes (or a subtype it does not have, as saved
 * state may hold any value); the warp and tri-pole types join their two texts with one space.
 */
std::string filterSubtypeLabel(FilterType type, FilterSubType subtype);
}  // namespace vlk::filters
