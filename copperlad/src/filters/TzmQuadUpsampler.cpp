#include "filters/TzmQuadUpsampler.hpp"

#include "filters/LaneOps.hpp"

namespace tzm {

namespace {

using namespace lanes;

// The centre gains of the two stages, twice their centre taps.
constexpr float kOuterCentre = 0.9999017f;
constexpr float kInnerCentre = 1.f;

/** Twice the even taps' sum over a history, added from the newest value to the oldest. */
template <int M>
V evenSum(const copperlad::HalfbandLaneKernel<M>& k, const V* history) {
    V s = _mm_setzero_ps();
#pragma GCC unroll 24
    for (int j = 0; j < M; ++j) s = add(s, mul(k.even[j], history[j]));
    return mul(set(2.f), s);
}

/** evenSum of two histories, their chains of additions interleaved; each one's sum is the same. */
template <int M>
void evenSums(const copperlad::HalfbandLaneKernel<M>& k, const V* ha, const V* hb, V& a, V& b) {
    V sa = _mm_setzero_ps(), sb = _mm_setzero_ps();
#pragma GCC unroll 24
    for (int j = 0; j < M; ++j) {
        sa = add(sa, mul(k.even[j], ha[j]));
        sb = add(sb, mul(k.even[j], hb[j]));
    }
    a = mul(set(2.f), sa);
    b = mul(set(2.f), sb);
}

}  // namespace

void QuadUpsampler::processPair(QuadUpsampler& a, QuadUpsampler& b, __m128 xa, __m128 xb, __m128 (&as)[4],
                                __m128 (&bs)[4]) {
    const V* outerA = a.outer_.push(xa);
    const V* outerB = b.outer_.push(xb);
    V oa, ob;
    evenSums(copperlad::kOuterLaneKernel, outerA, outerB, oa, ob);
    const V ca = mul(set(kOuterCentre), outerA[24 / 2 - 1]);
    const V cb = mul(set(kOuterCentre), outerB[24 / 2 - 1]);
    const V* innerA = a.inner_.push(oa);
    const V* innerB = b.inner_.push(ob);
    evenSums(copperlad::kInnerLaneKernel, innerA, innerB, as[0], bs[0]);
    as[1] = mul(set(kInnerCentre), innerA[8 / 2 - 1]);
    bs[1] = mul(set(kInnerCentre), innerB[8 / 2 - 1]);
    innerA = a.inner_.push(ca);
    innerB = b.inner_.push(cb);
    evenSums(copperlad::kInnerLaneKernel, innerA, innerB, as[2], bs[2]);
    as[3] = mul(set(kInnerCentre), innerA[8 / 2 - 1]);
    bs[3] = mul(set(kInnerCentre), innerB[8 / 2 - 1]);
}

void QuadUpsampler::process(__m128 x, __m128 (&xs)[4]) {
    const V* outer = outer_.push(x);
    const V a = evenSum(copperlad::kOuterLaneKernel, outer);
    const V b = mul(set(kOuterCentre), outer[24 / 2 - 1]);
    const V* inner = inner_.push(a);
    xs[0] = evenSum(copperlad::kInnerLaneKernel, inner);
    xs[1] = mul(set(kInnerCentre), inner[8 / 2 - 1]);
    inner = inner_.push(b);
    xs[2] = evenSum(copperlad::kInnerLaneKernel, inner);
    xs[3] = mul(set(kInnerCentre), inner[8 / 2 - 1]);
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
