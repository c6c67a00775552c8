#pragma once
// Tazmel's up-sampling to its filters' 4x rate for four channels at once, one per lane: two
// halfband stages, each lane taking the operations of one channel alone in the same order, so a
// channel gets the same bits whatever runs in the other lanes.
#include "filters/Halfband.hpp"

namespace tzm {

class QuadUpsampler {
  public:
    /** The four 4x-rate samples xs[t] of every lane for one host sample x of each lane. */
    void process(__m128 x, __m128 (&xs)[4]);
    /** process for two up-samplers at once, their chains of additions side by side. */
    static void processPair(QuadUpsampler& a, QuadUpsampler& b, __m128 xa, __m128 xb, __m128 (&as)[4],
                            __m128 (&bs)[4]);
    /** Clears one lane's history, as for a channel that starts afresh. */
    void clear(int lane);
    void clear();

  private:
    void clear(__m128 lanes);

    copperlad::HalfbandLaneRing<24> outer_;
    copperlad::HalfbandLaneRing<8> inner_;
};

}  // namespace tzm
