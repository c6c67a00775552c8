#include "filters/TzmQuadUpsampler.hpp"

#include "filters/LaneOps.hpp"

#include <tuple>

namespace tzm {

namespace {

using namespace lanes;

// The centre gains of the two stages, twice their centre taps.
constexpr float kOuterCentre = 0.9999017f;
constexpr float kInnerCentre = 1.f;

/** The 4x samples of G up-samplers' histories side by side: each one's sums are a chain of
 * additions, and the chains are taken together so that none waits on its own last addition. */
template <int G>
void upsample(copperlad::HalfbandLaneRing<24>* const (&outer)[G],
              copperlad::HalfbandLaneRing<8>* const (&inner)[G], const V (&x)[G], V* const (&xs)[G]) {
    V a[G], b[G], first[G], second[G];
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    const auto up = [](const auto& k, V centre, auto* const* rings, const V* in, V* one, V* two) {
        copperlad::halfbandUpByLanes<std::tuple_size_v<decltype(k.even)>, G>(k, centre, rings, in, one, two);
    };
    const auto& outerKernel = copperlad::kOuterKernel;
    const auto& innerKernel = copperlad::kInnerKernel;
#else
    const auto up = [](const auto& k, V centre, auto* const* rings, const V* in, V* one, V* two) {
        copperlad::halfbandUp<sizeof(k.even) / sizeof(V), G>(k, centre, rings, in, one, two);
    };
    const auto& outerKernel = copperlad::kOuterLaneKernel;
    const auto& innerKernel = copperlad::kInnerLaneKernel;
#endif
    up(outerKernel, set(kOuterCentre), outer, x, a, b);
    up(innerKernel, set(kInnerCentre), inner, a, first, second);
    for (int g = 0; g < G; ++g) {
        xs[g][0] = first[g];
        xs[g][1] = second[g];
    }
    up(innerKernel, set(kInnerCentre), inner, b, first, second);
    for (int g = 0; g < G; ++g) {
        xs[g][2] = first[g];
        xs[g][3] = second[g];
    }
}

}  // namespace

void QuadUpsampler::processPair(QuadUpsampler& a, QuadUpsampler& b, __m128 xa, __m128 xb, __m128 (&as)[4],
                                __m128 (&bs)[4]) {
    upsample<2>({&a.outer_, &b.outer_}, {&a.inner_, &b.inner_}, {xa, xb}, {as, bs});
}

void QuadUpsampler::process(__m128 x, __m128 (&xs)[4]) {
    upsample<1>({&outer_}, {&inner_}, {x}, {xs});
}

void QuadUpsampler::clear(__m128 lanes) {
    outer_.clear(lanes);
    inner_.clear(lanes);
}

void QuadUpsampler::clear(int lane) {
    const auto bit = [lane](int i) { return i == lane ? -1 : 0; };
    clear(_mm_castsi128_ps(_mm_setr_epi32(bit(0), bit(1), bit(2), bit(3))));
}

void QuadUpsampler::clear() {
    clear(_mm_castsi128_ps(_mm_set1_epi32(-1)));
}

}  // namespace tzm
