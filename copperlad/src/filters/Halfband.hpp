#pragma once
// Polyphase halfband stages for 2x up- and down-sampling: only the nonzero even taps are
// multiplied, the centre tap is a delayed, scaled sample.
#include <zazivi/simd.hpp>

#include <array>
#include <cstddef>
#include <cstring>

namespace copperlad {

extern const std::array<float, 47> kHalfbandTaps;
extern const std::array<float, 15> kHalfbandTapsInner;

/** The nonzero even taps h[0], h[2], ... and the centre weight of one table. */
template <int M>
struct HalfbandKernel {
    std::array<float, M> even;
    float centre;
};

extern const HalfbandKernel<24> kOuterKernel;
extern const HalfbandKernel<8> kInnerKernel;

/** A ring of the last M values kept twice over, so the newest M are always contiguous. */
template <int M>
class HalfbandRing {
  public:
    void push(float x) {
        pos_ = pos_ == 0 ? M - 1 : pos_ - 1;
        data_[pos_] = x;
        data_[pos_ + M] = x;
    }
    /** The value j samples back (0 = newest). */
    float back(int j) const { return data_[pos_ + j]; }
    /** The newest M values, newest first, contiguous. */
    const float* newest() const { return data_.data() + pos_; }
    void clear() {
        data_.fill(0.f);
        pos_ = 0;
    }

  private:
    std::array<float, 2 * M> data_{};
    int pos_ = 0;
};

template <int M>
float halfbandSum(const HalfbandKernel<M>& k, const HalfbandRing<M>& ring) {
    float sum = 0.f;
    for (int j = 0; j < M; ++j) sum += k.even[j] * ring.back(j);
    return sum;
}

template <int M>
class HalfbandUp {
  public:
    /** Two output samples for one input; `upGain` is twice the centre tap. */
    void process(const HalfbandKernel<M>& k, float upCentre, float x, float& first, float& second) {
        ring_.push(x);
        first = 2.f * halfbandSum(k, ring_);
        second = upCentre * ring_.back(M / 2 - 1);
    }
    void clear() { ring_.clear(); }
    /** The input history, for callers that form the sums of several stages together. */
    HalfbandRing<M>& ring() { return ring_; }

  private:
    HalfbandRing<M> ring_;
};

template <int M>
class HalfbandDown {
  public:
    /** One output for the two higher-rate samples a (first) and b (second). */
    float process(const HalfbandKernel<M>& k, float a, float b) {
        ringB_.push(b);
        ringA_.push(a);
        return halfbandSum(k, ringB_) + k.centre * ringA_.back(M / 2 - 1);
    }
    void clear() {
        ringA_.clear();
        ringB_.clear();
    }
    /** The histories of the first (A) and second (B) samples, for callers that form the sums of
     * several stages together. */
    HalfbandRing<M / 2>& ringA() { return ringA_; }
    HalfbandRing<M>& ringB() { return ringB_; }

  private:
    HalfbandRing<M> ringB_;
    HalfbandRing<M / 2> ringA_;
};

/** HalfbandRing for four independent signals at once, one per lane. */
template <int M>
class HalfbandLaneRing {
  public:
    /** Pushes x and returns the newest M values, newest first. The position is read once: the
     * stores of the vectors may alias it, and a read after them would load it again. */
    const __m128* push(__m128 x) {
        const size_t offset = (offset_ == 0 ? sizeof data_ / 2 : offset_) - sizeof(__m128);
        offset_ = offset;
        __m128* newest = at(offset);
        newest[0] = newest[M] = x;
        return newest;
    }
    /** The value j samples back (0 = newest). */
    __m128 back(int j) const { return newest()[j]; }
    /** The newest M values, newest first, contiguous. */
    const __m128* newest() const { return at(offset_); }
    /** Makes `valueBack(j)` the value j samples back, for every j < M. */
    template <class ValueBack>
    void fill(ValueBack valueBack) {
        for (int j = 0; j < M; ++j) data_[j] = data_[j + M] = valueBack(j);
        offset_ = 0;
    }
    /** Clears the lanes that are all ones in `lanes`, as a fresh ring would start. */
    void clear(__m128 lanes) {
        for (__m128& v : data_) v = _mm_andnot_ps(lanes, v);
    }

  private:
    __m128* at(size_t offset) { return reinterpret_cast<__m128*>(reinterpret_cast<char*>(data_) + offset); }
    const __m128* at(size_t offset) const {
        return reinterpret_cast<const __m128*>(reinterpret_cast<const char*>(data_) + offset);
    }

    __m128 data_[2 * M]{};
    // The newest position in bytes, which the addressing takes as it is.
    size_t offset_ = 0;
};

/** A halfband kernel with every weight in all four lanes. */
template <int M>
struct HalfbandLaneKernel {
    __m128 even[M];
    __m128 centre;
};

template <int M>
HalfbandLaneKernel<M> spreadOverLanes(const HalfbandKernel<M>& k) {
    HalfbandLaneKernel<M> lanes;
    for (int j = 0; j < M; ++j) lanes.even[j] = _mm_set1_ps(k.even[j]);
    lanes.centre = _mm_set1_ps(k.centre);
    return lanes;
}

extern const HalfbandLaneKernel<24> kOuterLaneKernel;
extern const HalfbandLaneKernel<8> kInnerLaneKernel;

}  // namespace copperlad
