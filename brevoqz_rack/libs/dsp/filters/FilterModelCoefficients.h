#pragma once
// The maker's dispatch to the coefficient routines of the filter models, which live with their
// units. Included at the end of FilterCoefficientMaker.h.
#include "FilterCoefficientMaker.h"

namespace vlk::filters {

template <typename Provider>
void FilterCoefficientMaker<Provider>::MakeModelCoeffs(float cutoff, float resonance, FilterType type,
                                                       FilterSubType subtype) {
    (void)cutoff;
    (void)resonance;
    (void)subtype;
    switch (type) {
        default:  // "Off" and values outside the types change nothing
            return;
    }
}

}  // namespace vlk::filters
