#pragma once
// Four of Durrak's filters stepped at once, one per lane, for the same bits as DurrakFilter's steps.
#include "filters/DurrakCore.hpp"

#include <array>

namespace durrak {

/** A filter's samples at the oversampled rate (2 or 4 of them) and its controls for them. */
struct LaneInput {
    std::array<float, 4> x;
    float g, res;
};

/** Runs n steps of four filters (New or Classic voicing): out[filter][step]. */
template <bool New>
void processLanes(const std::array<DurrakFilter*, 4>& filters, const std::array<LaneInput, 4>& in, int n,
                  std::array<std::array<Outputs3, 4>, 4>& out);

extern template void processLanes<true>(const std::array<DurrakFilter*, 4>&, const std::array<LaneInput, 4>&,
                                        int, std::array<std::array<Outputs3, 4>, 4>&);
extern template void processLanes<false>(const std::array<DurrakFilter*, 4>&, const std::array<LaneInput, 4>&,
                                         int, std::array<std::array<Outputs3, 4>, 4>&);

/** decimateSide of four sides at once, one per lane, each output with the bits decimateSide gives. */
void decimateFour(const std::array<Side*, 4>& sides, int oversample,
                  const std::array<const std::array<Outputs3, 4>*, 4>& outputs, unsigned used,
                  std::array<Outputs3, 4>& decimated);

}  // namespace durrak
