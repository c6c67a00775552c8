#pragma once
// Tazmel's halfband stages four lanes at a time: a four-lane signal's history, and the kernels'
// taps spread over the lanes once, at load.
#include <zazivi/simd.hpp>

namespace tzm {

/** The last N values of a four-lane signal kept twice over, so the newest N are contiguous. */
template <int N>
class LaneRing {
  public:
    void push(__m128 x) {
        pos_ = pos_ == 0 ? N - 1 : pos_ - 1;
        data_[pos_] = x;
        data_[pos_ + N] = x;
    }
    /** The value j samples back (0 = newest). */
    __m128 back(int j) const { return data_[pos_ + j]; }
    /** The newest N values, newest first, contiguous. */
    const __m128* newest() const { return data_ + pos_; }
    /** Clears the lanes that are all ones in `lanes`. */
    void clear(__m128 lanes) {
        for (__m128& v : data_) v = _mm_andnot_ps(lanes, v);
    }

  private:
    __m128 data_[2 * N]{};
    int pos_ = 0;
};

/** A halfband kernel's taps, each in every lane. */
template <int M>
struct LaneKernel {
    __m128 even[M];
    __m128 centre;
};

extern const LaneKernel<24> kOuterLaneKernel;
extern const LaneKernel<8> kInnerLaneKernel;

}  // namespace tzm
