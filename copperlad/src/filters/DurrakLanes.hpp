#pragma once
// Four of Durrak's filters stepped at once, one per lane, for the same bits as DurrakFilter's steps.
#include "filters/DurrakCore.hpp"

#include <zazivi/simd.hpp>

#include <array>
#include <span>

namespace durrak {

/** The four floats a, b, c, d in lanes 0 to 3. On armv7 each is loaded straight into its lane,
 * where _mm_setr_ps stores them to memory and loads the vector back. */
[[gnu::always_inline]] inline __m128 gatherLanes(const float& a, const float& b, const float& c,
                                                 const float& d) {
#if defined(__ARM_NEON) && !defined(__SSE2__)
    float32x4_t v = vld1q_dup_f32(&a);
    v = vld1q_lane_f32(&b, v, 1);
    v = vld1q_lane_f32(&c, v, 2);
    v = vld1q_lane_f32(&d, v, 3);
    return simde__m128_from_neon_f32(v);
#else
    return _mm_setr_ps(a, b, c, d);
#endif
}

/** Lanes 0 to 3 of v into a, b, c and d. */
[[gnu::always_inline]] inline void scatterLanes(__m128 v, float& a, float& b, float& c, float& d) {
#if defined(__ARM_NEON) && !defined(__SSE2__)
    const float32x4_t x = simde__m128_to_neon_f32(v);
    vst1q_lane_f32(&a, x, 0);
    vst1q_lane_f32(&b, x, 1);
    vst1q_lane_f32(&c, x, 2);
    vst1q_lane_f32(&d, x, 3);
#else
    alignas(16) float x[4];
    _mm_store_ps(x, v);
    a = x[0];
    b = x[1];
    c = x[2];
    d = x[3];
#endif
}

/** A filter's samples at the oversampled rate (2 or 4 of them) and its controls for them. */
struct LaneInput {
    std::array<float, 4> x;
    float g, res;
};

/** Four filters' results for one oversampled step, lane i filter i. */
struct LaneOutputs {
    alignas(16) std::array<float, 4> low, band, high;
};

/** Four filters of one voicing, their inputs and their results step by step. */
struct LaneGroup {
    std::array<DurrakFilter*, 4> filters;
    std::array<LaneInput, 4> in;
    /** The samples the steps read, step t's of the four filters in xs[t]: spreadInputs makes them
     * from in[i].x, or a caller that has them lane by lane writes them. */
    __m128 xs[4];
    std::array<LaneOutputs, 4> out;

    void spreadInputs(int n) {
        for (int t = 0; t < n; ++t) xs[t] = gatherLanes(in[0].x[t], in[1].x[t], in[2].x[t], in[3].x[t]);
    }

    /** Filter i's results, step by step. */
    std::array<Outputs3, 4> results(int i) const {
        std::array<Outputs3, 4> r;
        for (int t = 0; t < 4; ++t) r[t] = {out[t].low[i], out[t].band[i], out[t].high[i]};
        return r;
    }
};

/** The decimator rings of four sides kept lane by lane (lane i: side i) from one sample to the
 * next, so a push is one store per output and a sum reads one vector per tap, where the sides' own
 * rings take four stores and a transpose. While it holds them the sides' own rings are stale:
 * whatever else reads or clears them first gives them back (Side::releaseRings). */
class HeldRings {
  public:
    /** Takes over the rings of four distinct sides, giving back any held before. */
    void hold(const std::array<Side*, 4>& sides) {
        // Side by side rather than through the library's compare, which calls out for so little.
        if (!holding_ || sides[0] != sides_[0] || sides[1] != sides_[1] || sides[2] != sides_[2] ||
            sides[3] != sides_[3])
            take(sides);
    }
    /** Writes the rings back into their sides and lets them go. */
    void release();

    DecimRings<13, 1> rings13;
    DecimRings<9, 1> rings9;

  private:
    void take(const std::array<Side*, 4>& sides);
    template <bool ToLanes, int N>
    void transfer(DecimRings<N, 1>& lanes, DecimRings<N> Side::*rings);

    std::array<Side*, 4> sides_{};
    bool holding_ = false;
};

/** Runs n steps of every group's four filters (New or Classic voicing), one per lane, the groups'
 * steps interleaved; their samples from xs, their g and res from in. */
template <bool New>
void processLanes(std::span<LaneGroup> groups, int n);

extern template void processLanes<true>(std::span<LaneGroup>, int);
extern template void processLanes<false>(std::span<LaneGroup>, int);

/** finishSide of four sides at once, lane i side i, from the results of the group that ran their
 * filters, their decimator rings held by `held`: through the decimators, the mode mix, DC blocker, amp drive
 * and clip; y[i] with the bits finishSide gives side i. */
template <bool New>
void finishFour(HeldRings& held, const std::array<Side*, 4>& sides, int oversample, const LaneGroup& results,
                std::span<const float, 4> outGain, std::span<const float, 4> finalGain, const TapMix& mix,
                std::span<float, 4> y);

extern template void finishFour<true>(HeldRings&, const std::array<Side*, 4>&, int, const LaneGroup&,
                                      std::span<const float, 4>, std::span<const float, 4>, const TapMix&,
                                      std::span<float, 4>);
extern template void finishFour<false>(HeldRings&, const std::array<Side*, 4>&, int, const LaneGroup&,
                                       std::span<const float, 4>, std::span<const float, 4>, const TapMix&,
                                       std::span<float, 4>);

}  // namespace durrak
