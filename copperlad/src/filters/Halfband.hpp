#pragma once
// Polyphase halfband stages for 2x up- and down-sampling: only the nonzero even taps are
// multiplied, the centre tap is a delayed, scaled sample.
#include "filters/LaneOps.hpp"

#include <zazivi/simd.hpp>

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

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
    /** Pushes x and returns the newest M values, newest first. */
    const float* push(float x) {
        pos_ = pos_ == 0 ? M - 1 : pos_ - 1;
        data_[pos_] = x;
        data_[pos_ + M] = x;
        return data_.data() + pos_;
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

#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
// On armv7 the compiler spends an address instruction beside almost every vector load of an
// unrolled sum; these loads update their pointer themselves, in the one instruction. The memory
// operand tells the compiler which vector is read.

/** The vector at p, p then one vector on. */
[[gnu::always_inline]] inline float32x4_t loadForward(const __m128*& p) {
    float32x4_t v;
    asm("vld1.32 {%e0-%f0}, [%1]!" : "=w"(v), "+r"(p) : "m"(*p));
    return v;
}
/** The vector at p, p then `step` bytes on (the caller holds -16 in a register to walk back). */
[[gnu::always_inline]] inline float32x4_t loadStepping(const __m128*& p, int step) {
    float32x4_t v;
    asm("vld1.32 {%e0-%f0}, [%1], %3" : "=w"(v), "+r"(p) : "m"(*p), "r"(step));
    return v;
}
/** Weights 4i .. 4i + 3 of `w` in one vector, for the products by one lane of it. */
template <size_t M>
[[gnu::always_inline]] inline float32x4_t weightsAt(const std::array<float, M>& w, int i) {
    return vld1q_f32(&w[4 * i]);
}
/** Lane L of the weights vectors `w` (L counted over all of them): its half and lane in it. */
template <int L, int N>
[[gnu::always_inline]] inline float32x2_t weightHalf(const float32x4_t (&w)[N]) {
    return L % 4 < 2 ? vget_low_f32(w[L / 4]) : vget_high_f32(w[L / 4]);
}
#endif

// The stages below are written once over the lane type T: a float for one signal (HalfbandRing),
// a vector for four (HalfbandLaneRing), G histories side by side so that each one's chain of
// additions overlaps the others'. A ring's push gives its newest M values, newest first.

/** The halfband sums of G histories, out[g] from newest[g]: the taps from the newest value to the
 * oldest, each added to the sum so far from zero. */
template <int M, int G, class K, class T>
[[gnu::always_inline]] inline void halfbandSums(const K& k, const T* const* newest, T* out) {
    T s[G];
    for (int g = 0; g < G; ++g) s[g] = T{};
#pragma GCC unroll 24
    for (int j = 0; j < M; ++j)
        for (int g = 0; g < G; ++g) s[g] = lanes::mulAdd(s[g], k.even[j], newest[g][j]);
    for (int g = 0; g < G; ++g) out[g] = s[g];
}

/** One 2x up stage of G histories: x[g] into rings[g], its two output samples first[g] and
 * second[g]; `upCentre` is twice the centre tap. */
template <int M, int G, class K, class Ring, class T>
[[gnu::always_inline]] inline void halfbandUp(const K& k, T upCentre, Ring* const* rings, const T* x,
                                              T* first, T* second) {
    const T* newest[G];
    for (int g = 0; g < G; ++g) newest[g] = rings[g]->push(x[g]);
    halfbandSums<M, G>(k, newest, first);
    for (int g = 0; g < G; ++g) {
        first[g] = lanes::mul(lanes::broadcast<T>(2.f), first[g]);
        second[g] = lanes::mul(upCentre, newest[g][M / 2 - 1]);
    }
}

#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
/** halfbandUp of four-lane histories with the kernel's weights as lanes of vectors held in
 * registers: each tap is one load that steps its own pointer and one multiply-accumulate by a lane,
 * which rounds the product before it adds, the same sums as halfbandUp's. */
template <int M, int G, class Ring>
[[gnu::always_inline]] inline void halfbandUpByLanes(const HalfbandKernel<M>& k, __m128 upCentre,
                                                     Ring* const* rings, const __m128* x, __m128* first,
                                                     __m128* second) {
    float32x4_t w[M / 4];
    for (int i = 0; i < M / 4; ++i) w[i] = weightsAt(k.even, i);
    const __m128* newest[G];
    const __m128* next[G];
    float32x4_t s[G];
    for (int g = 0; g < G; ++g) {
        newest[g] = next[g] = rings[g]->push(x[g]);
        s[g] = vdupq_n_f32(0.f);
    }
    [&]<int... J>(std::integer_sequence<int, J...>) {
        const auto tap = [&]<int L>(std::integral_constant<int, L>) {
            for (int g = 0; g < G; ++g)
                s[g] = vmlaq_lane_f32(s[g], loadForward(next[g]), weightHalf<L>(w), L % 2);
        };
        (tap(std::integral_constant<int, J>{}), ...);
    }
    (std::make_integer_sequence<int, M>{});
    for (int g = 0; g < G; ++g) {
        first[g] = vmulq_f32(vdupq_n_f32(2.f), s[g]);
        second[g] = vmulq_f32(upCentre, newest[g][M / 2 - 1]);
    }
}
#endif

/** One 2x down stage of G histories: the higher-rate samples a[g] (first) and b[g] (second) into
 * ringsA[g] and ringsB[g], their output out[g]. */
template <int M, int G, class K, class RingA, class RingB, class T>
[[gnu::always_inline]] inline void halfbandDown(const K& k, RingA* const* ringsA, RingB* const* ringsB,
                                                const T* a, const T* b, T* out) {
    const T* newest[G];
    const T* centre[G];
    for (int g = 0; g < G; ++g) {
        newest[g] = ringsB[g]->push(b[g]);
        centre[g] = ringsA[g]->push(a[g]);
    }
    halfbandSums<M, G>(k, newest, out);
    for (int g = 0; g < G; ++g) out[g] = lanes::mulAdd(out[g], k.centre, centre[g][M / 2 - 1]);
}

template <int M>
class HalfbandUp {
  public:
    /** Two output samples for one input; `upCentre` is twice the centre tap. */
    void process(const HalfbandKernel<M>& k, float upCentre, float x, float& first, float& second) {
        HalfbandRing<M>* const rings[1] = {&ring_};
        halfbandUp<M, 1>(k, upCentre, rings, &x, &first, &second);
    }
    void clear() { ring_.clear(); }
    /** The input history, for callers that keep it elsewhere for a while. */
    HalfbandRing<M>& ring() { return ring_; }

  private:
    HalfbandRing<M> ring_;
};

template <int M>
class HalfbandDown {
  public:
    /** One output for the two higher-rate samples a (first) and b (second). */
    float process(const HalfbandKernel<M>& k, float a, float b) {
        HalfbandRing<M / 2>* const ringsA[1] = {&ringA_};
        HalfbandRing<M>* const ringsB[1] = {&ringB_};
        float out;
        halfbandDown<M, 1>(k, ringsA, ringsB, &a, &b, &out);
        return out;
    }
    void clear() {
        ringA_.clear();
        ringB_.clear();
    }
    /** The histories of the first (A) and second (B) samples, for callers that keep them elsewhere
     * for a while. */
    HalfbandRing<M / 2>& ringA() { return ringA_; }
    HalfbandRing<M>& ringB() { return ringB_; }

  private:
    HalfbandRing<M> ringB_;
    HalfbandRing<M / 2> ringA_;
};

}  // namespace copperlad
