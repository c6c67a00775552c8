#pragma once
// Four of Durrak's filters stepped at once, one per lane, for the same bits as DurrakFilter's steps.
#include "filters/DurrakCore.hpp"

#include <array>
#include <span>

namespace durrak {

/** A filter's samples at the oversampled rate (2 or 4 of them) and its controls for them. */
struct LaneInput {
    std::array<float, 4> x;
    float g, res;
};

/** Four filters of one voicing, their inputs and their results: out[filter][step]. */
struct LaneGroup {
    std::array<DurrakFilter*, 4> filters;
    std::array<LaneInput, 4> in;
    std::array<std::array<Outputs3, 4>, 4> out;
};

/** Runs n steps of every group's four filters (New or Classic voicing), one per lane, the groups'
 * steps interleaved. */
template <bool New>
void processLanes(std::span<LaneGroup> groups, int n);

extern template void processLanes<true>(std::span<LaneGroup>, int);
extern template void processLanes<false>(std::span<LaneGroup>, int);

/** decimateSide of four sides at once, one per lane, each output with the bits decimateSide gives. */
void decimateFour(const std::array<Side*, 4>& sides, int oversample,
                  const std::array<const std::array<Outputs3, 4>*, 4>& outputs, unsigned used,
                  std::array<Outputs3, 4>& decimated);

}  // namespace durrak
