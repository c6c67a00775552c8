#include "filters/TzmQuadUpsampler.hpp"

#include "filters/LaneOps.hpp"

namespace tzm {

namespace {

using namespace lanes;

// The centre gains of the two stages, twice their centre taps.
constexpr float kOuterCentre = 0.9999017f;
constexpr float kInnerCentre = 1.f;

/** Twice the even taps' sum over the history, added from the newest value to the oldest. */
template <int M>
V evenSum(const copperlad::HalfbandLaneKernel<M>& k, const copperlad::HalfbandLaneRing<M>& ring) {
    const V* history = ring.newest();
    V s = _mm_setzero_ps();
#pragma GCC unroll 24
    for (int j = 0; j < M; ++j) s = add(s, mul(k.even[j], history[j]));
    return mul(set(2.f), s);
}

/** evenSum of two rings, their chains of additions interleaved; each ring's sum is the same. */
template <int M>
void evenSums(const copperlad::HalfbandLaneKernel<M>& k, const copperlad::HalfbandLaneRing<M>& ra,
              const copperlad::HalfbandLaneRing<M>& rb, V& a, V& b) {
    const V* ha = ra.newest();
    const V* hb = rb.newest();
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
    a.outer_.push(xa);
    b.outer_.push(xb);
    V oa, ob;
    evenSums(copperlad::kOuterLaneKernel, a.outer_, b.outer_, oa, ob);
    const V ca = mul(set(kOuterCentre), a.outer_.back(24 / 2 - 1));
    const V cb = mul(set(kOuterCentre), b.outer_.back(24 / 2 - 1));
    a.inner_.push(oa);
    b.inner_.push(ob);
    evenSums(copperlad::kInnerLaneKernel, a.inner_, b.inner_, as[0], bs[0]);
    as[1] = mul(set(kInnerCentre), a.inner_.back(8 / 2 - 1));
    bs[1] = mul(set(kInnerCentre), b.inner_.back(8 / 2 - 1));
    a.inner_.push(ca);
    b.inner_.push(cb);
    evenSums(copperlad::kInnerLaneKernel, a.inner_, b.inner_, as[2], bs[2]);
    as[3] = mul(set(kInnerCentre), a.inner_.back(8 / 2 - 1));
    bs[3] = mul(set(kInnerCentre), b.inner_.back(8 / 2 - 1));
}

void QuadUpsampler::process(__m128 x, __m128 (&xs)[4]) {
    outer_.push(x);
    const V a = evenSum(copperlad::kOuterLaneKernel, outer_);
    const V b = mul(set(kOuterCentre), outer_.back(24 / 2 - 1));
    inner_.push(a);
    xs[0] = evenSum(copperlad::kInnerLaneKernel, inner_);
    xs[1] = mul(set(kInnerCentre), inner_.back(8 / 2 - 1));
    inner_.push(b);
    xs[2] = evenSum(copperlad::kInnerLaneKernel, inner_);
    xs[3] = mul(set(kInnerCentre), inner_.back(8 / 2 - 1));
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
