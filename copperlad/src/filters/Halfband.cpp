#include "filters/Halfband.hpp"

namespace copperlad {

namespace {

constexpr std::array<float, 12> kOuterHalf = {-0.00034338742f, 0.0008441998f, -0.0018007541f, 0.0033930577f,
                                              -0.00586634f,    0.009565587f,  -0.0149720535f, 0.022921346f,
                                              -0.03509257f,    0.05584767f,   -0.1012438f,    0.31666234f};

constexpr std::array<float, 47> outerTaps() {
    std::array<float, 47> h{};
    for (int i = 0; i < 12; ++i) h[2 * i] = h[46 - 2 * i] = kOuterHalf[i];
    h[23] = 0.49995086f;
    return h;
}

template <int M, size_t N>
constexpr HalfbandKernel<M> kernelOf(const std::array<float, N>& h) {
    HalfbandKernel<M> k{};
    for (int j = 0; j < M; ++j) k.even[j] = h[2 * j];
    k.centre = h[N / 2];
    return k;
}

}  // namespace

const std::array<float, 47> kHalfbandTaps = outerTaps();
const std::array<float, 15> kHalfbandTapsInner = {-0.0037376557f, 0.f,  0.020569894f,  0.f, -0.07232191f, 0.f,
                                                  0.30537048f,    0.5f, 0.30537048f,   0.f, -0.07232191f, 0.f,
                                                  0.020569894f,   0.f,  -0.0037376557f};
const HalfbandKernel<24> kOuterKernel = kernelOf<24>(outerTaps());
const HalfbandKernel<8> kInnerKernel = kernelOf<8>(
    std::array<float, 15>{-0.0037376557f, 0.f, 0.020569894f, 0.f, -0.07232191f, 0.f, 0.30537048f, 0.5f,
                          0.30537048f, 0.f, -0.07232191f, 0.f, 0.020569894f, 0.f, -0.0037376557f});
// Spread here, beside the kernels they come from, so they are made after them.
const HalfbandLaneKernel<24> kOuterLaneKernel = spreadOverLanes(kOuterKernel);
const HalfbandLaneKernel<8> kInnerLaneKernel = spreadOverLanes(kInnerKernel);

}  // namespace copperlad
