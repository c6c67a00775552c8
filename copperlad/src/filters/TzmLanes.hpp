#pragma once
// Four of Tazmel's filters stepped at once, one per lane, for the same bits as TzmFilter::process.
#include "filters/TzmFilter.hpp"

#include <array>
#include <span>

namespace tzm {

/** A filter's four samples at the 4x rate and its controls for them. */
struct LaneInput {
    std::array<float, 4> x;
    float g, k;
    H1Coeffs h;
};

/** Four filters' samples at the 4x rate and their controls for them, one filter per lane. */
struct LaneInputs {
    __m128 x[4];
    __m128 g, k, b0, b1, a1;
};

/** Four filters of one voicing, their inputs and their results. */
struct LaneGroup {
    std::array<TzmFilter*, 4> filters;
    LaneInputs in;
    LaneResults out;
};

/** Runs four filters of one voicing over their four samples each: out[filter][sample]. */
void processLanes(const std::array<TzmFilter*, 4>& filters, const std::array<LaneInput, 4>& in,
                  std::array<std::array<Outputs3, 4>, 4>& out);

/** Runs every group as processLanes does, on x86 two at a time with their steps interleaved: a
 * step is one long chain of dependent operations, and the steps of the other group fill the time
 * the processor would otherwise spend waiting on it. */
void processLanes(std::span<LaneGroup> groups);

}  // namespace tzm
