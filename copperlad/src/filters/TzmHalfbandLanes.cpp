#include "filters/TzmHalfbandLanes.hpp"

#include "filters/Halfband.hpp"

namespace tzm {

namespace {

// The kernels are constants, made before anything runs, so they can be read here at load.
template <int M>
LaneKernel<M> spread(const copperlad::HalfbandKernel<M>& k) {
    LaneKernel<M> lanes;
    for (int j = 0; j < M; ++j) lanes.even[j] = _mm_set1_ps(k.even[j]);
    lanes.centre = _mm_set1_ps(k.centre);
    return lanes;
}

}  // namespace

const LaneKernel<24> kOuterLaneKernel = spread(copperlad::kOuterKernel);
const LaneKernel<8> kInnerLaneKernel = spread(copperlad::kInnerKernel);

}  // namespace tzm
