#pragma once
// Tazmel's up-sampling to its filters' 4x rate for four channels at once, one per lane: two
// halfband stages, each lane taking the operations of one channel alone in the same order, so a
// channel gets the same bits whatever runs in the other lanes.
#include "filters/Halfband.hpp"

#include <cstddef>

namespace tzm {

/** A stage's history of M vectors, each kept twice over so that the newest M are contiguous. */
template <int M>
class UpsamplerRing {
  public:
    /** Pushes x and returns the newest M values, newest first. The position is read once: the
     * stores of the vectors may alias it, and a read after them would load it again. */
    const __m128* push(__m128 x) {
        const size_t offset = (offset_ == 0 ? sizeof data_ / 2 : offset_) - sizeof(__m128);
        offset_ = offset;
        __m128* newest = reinterpret_cast<__m128*>(reinterpret_cast<char*>(data_) + offset);
        newest[0] = newest[M] = x;
        return newest;
    }
    /** Clears the lanes that are all ones in `lanes`, as a fresh ring would start. */
    void clear(__m128 lanes) {
        for (__m128& v : data_) v = _mm_andnot_ps(lanes, v);
    }

  private:
    __m128 data_[2 * M]{};
    // The newest position in bytes, which the addressing takes as it is.
    size_t offset_ = 0;
};

class QuadUpsampler {
  public:
    /** The four 4x-rate samples xs[t] of every lane for one host sample x of each lane. */
    void process(__m128 x, __m128 (&xs)[4]);
    /** process for two up-samplers at once: each one's sums are a chain of additions, and the two
     * chains are taken side by side so that neither waits on its own last addition. */
    static void processPair(QuadUpsampler& a, QuadUpsampler& b, __m128 xa, __m128 xb, __m128 (&as)[4],
                            __m128 (&bs)[4]);
    /** Clears one lane's history, as for a channel that starts afresh. */
    void clear(int lane);
    void clear();

  private:
    void clear(__m128 lanes);

    UpsamplerRing<24> outer_;
    UpsamplerRing<8> inner_;
};

}  // namespace tzm
