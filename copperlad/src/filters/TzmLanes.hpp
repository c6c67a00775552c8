#pragma once
// Four of Tazmel's filters stepped at once, one per lane, for the same bits as TzmFilter::process.
#include "filters/TzmFilter.hpp"

#include <array>

namespace tzm {

/** A filter's four samples at the 4x rate and its controls for them. */
struct LaneInput {
    std::array<float, 4> x;
    float g, k;
    H1Coeffs h;
};

/** Runs four filters of one voicing over their four samples each: out[filter][sample]. */
void processLanes(const std::array<TzmFilter*, 4>& filters, const std::array<LaneInput, 4>& in,
                  std::array<std::array<Outputs3, 4>, 4>& out);

}  // namespace tzm
