#pragma once
// The four-lane arithmetic the filters' lane steps are written in: one plain operation each, so a
// step reads like the one-filter code it mirrors and computes the same bits in every lane.
#include <zazivi/simd.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace lanes {

using V = __m128;

/** G lane groups' vectors side by side, for a step written once for one group (a plain V) and for
 * several: each operation on them is the same operation on every group's vector, one after the
 * other, so the groups' chains of dependent steps interleave in the instruction stream instead of
 * one group's whole step coming after the other's. */
template <int G>
struct Groups {
    V v[G];
};

/** The values of G groups; one group's are a plain vector, and width 0 is one float, no lane. */
template <int G>
struct LanesOf {
    using type = Groups<G>;
};
template <>
struct LanesOf<1> {
    using type = V;
};
template <>
struct LanesOf<0> {
    using type = float;
};
template <int G>
using Lanes = typename LanesOf<G>::type;

/** The number of groups a lanes type holds. */
template <class T>
constexpr int groupsOf = 1;
template <int G>
constexpr int groupsOf<Groups<G>> = G;

/** The width W with Lanes<W> = T: groupsOf, but 0 for one float. Records written once over a lanes
 * type take this width rather than T, as a vector type loses its attributes as a class template's
 * argument. */
template <class T>
constexpr int widthOf = groupsOf<T>;
template <>
constexpr int widthOf<float> = 0;
using zazivi::simd::select;

// The groups' operations, one lane's and the mask tests are always inlined: as calls they would pass
// their vectors through memory, which costs more than their arithmetic. The filters' steps and
// saturators written over lanes types are marked the same way, and so are the sides handed to
// choose and selectComputed, lambdas the compiler would otherwise call.
#define LANES_INLINE [[gnu::always_inline]] inline
#define LANES_SIDE [&]() __attribute__((always_inline))

/** The correctly rounded quotient of each lane. On armv7, where NEON has no division, the four VFP
 * divisions run on the single registers that alias the vectors' lanes (s0-s3 and s4-s7 are q0 and
 * q1), with no trip through memory or the core registers. */
inline V divExact(V a, V b) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    register float32x4_t x asm("q0") = a;
    register float32x4_t y asm("q1") = b;
    asm("vdiv.f32 s0, s0, s4\n\tvdiv.f32 s1, s1, s5\n\tvdiv.f32 s2, s2, s6\n\tvdiv.f32 s3, s3, s7"
        : "+w"(x)
        : "w"(y));
    return x;
#else
    return zazivi::simd::divExact(a, b);
#endif
}

inline V set(float x) {
    return _mm_set1_ps(x);
}
inline V add(V a, V b) {
    return _mm_add_ps(a, b);
}
inline V sub(V a, V b) {
    return _mm_sub_ps(a, b);
}
inline V mul(V a, V b) {
    return _mm_mul_ps(a, b);
}
/** add(a, mul(b, c)). On armv7 in one NEON multiply-accumulate, which rounds the product before it
 * adds (chained, not fused) under the same fixed vector rounding mode as its multiply and add: the
 * same bits in one instruction. */
inline V mulAdd(V a, V b, V c) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    return vmlaq_f32(a, b, c);
#else
    return _mm_add_ps(a, _mm_mul_ps(b, c));
#endif
}
inline V gt(V a, V b) {
    return _mm_cmpgt_ps(a, b);
}
inline V ge(V a, V b) {
    return _mm_cmpge_ps(a, b);
}
inline V lt(V a, V b) {
    return _mm_cmplt_ps(a, b);
}
inline V le(V a, V b) {
    return _mm_cmple_ps(a, b);
}
inline V eq(V a, V b) {
    return _mm_cmpeq_ps(a, b);
}
/** |a|: the sign bit cleared by an AND with the mask of the other bits, which can take its mask
 * straight from memory where an AND NOT of the sign bit needs it built in a register first. */
inline V absOf(V a) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    // NEON's absolute value clears the sign bit and nothing else (no flush of a subnormal), in one
    // instruction that keeps its operand.
    return vabsq_f32(a);
#else
    return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
#endif
}
// |a| against a bound b that is not below zero (nor NaN): |a| > b, |a| < b and |a| <= b. NEON
// compares the magnitudes in one instruction, with the same answer as the compare of absOf(a),
// a NaN false as there.
inline V absAbove(V a, V b) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    return vreinterpretq_f32_u32(vcagtq_f32(a, b));
#else
    return _mm_cmpgt_ps(absOf(a), b);
#endif
}
inline V absBelow(V a, V b) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    return vreinterpretq_f32_u32(vcaltq_f32(a, b));
#else
    return _mm_cmplt_ps(absOf(a), b);
#endif
}
inline V absAtMost(V a, V b) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    return vreinterpretq_f32_u32(vcaleq_f32(a, b));
#else
    return _mm_cmple_ps(absOf(a), b);
#endif
}
inline V neg(V a) {
    return _mm_xor_ps(a, set(-0.f));
}
// all and none read the lanes' sign bits, as a movemask does. On armv7 the movemask goes through
// memory; the lanes as signed integers tell the same in a pairwise step: every sign bit is set when
// the larger of each pair is negative, none when the smaller of each is not, and the two results
// move to core registers in one transfer, where one AND or OR of them sets the flag the branch
// reads. They are always inlined: the steps test masks where their values are still in registers,
// and Tazmel's steps run fewer instructions so.
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
/** Both lanes of t in core registers, lane 0 in the low half, in one transfer (the compiler's own
 * way goes through memory). */
LANES_INLINE uint64_t pairOut(int32x2_t t) {
    uint64_t pair;
    asm("vmov %Q0, %R0, %P1" : "=r"(pair) : "w"(t));
    return pair;
}
#endif
LANES_INLINE bool all(V mask) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    const int32x4_t m = vreinterpretq_s32_f32(mask);
    const uint64_t pair = pairOut(vpmax_s32(vget_low_s32(m), vget_high_s32(m)));
    return static_cast<int32_t>(static_cast<uint32_t>(pair) & static_cast<uint32_t>(pair >> 32)) < 0;
#else
    return _mm_movemask_ps(mask) == 0xF;
#endif
}
LANES_INLINE bool none(V mask) {
#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
    const int32x4_t m = vreinterpretq_s32_f32(mask);
    const uint64_t pair = pairOut(vpmin_s32(vget_low_s32(m), vget_high_s32(m)));
    return static_cast<int32_t>(static_cast<uint32_t>(pair) | static_cast<uint32_t>(pair >> 32)) >= 0;
#else
    return _mm_movemask_ps(mask) == 0;
#endif
}
/** y with the sign of x (y negated where x is below zero). */
inline V signOf(V x, V y) {
    return select(lt(x, _mm_setzero_ps()), neg(y), y);
}
inline V maxOf(V a, V b) {
    return _mm_max_ps(a, b);
}
inline V minOf(V a, V b) {
    return _mm_min_ps(a, b);
}
inline V andOf(V a, V b) {
    return _mm_and_ps(a, b);
}
inline V orOf(V a, V b) {
    return _mm_or_ps(a, b);
}
inline V xorOf(V a, V b) {
    return _mm_xor_ps(a, b);
}
/** b where the mask m is clear, 0 where it is set: select(m, 0, b) in one operation. */
inline V andNotOf(V m, V b) {
    return _mm_andnot_ps(m, b);
}

// The same operations on groups: each one on every group's vector in turn.
LANES_INLINE V part(V x, int) {
    return x;
}
template <int G>
LANES_INLINE V part(const Groups<G>& x, int g) {
    return x.v[g];
}
LANES_INLINE void put(V& x, int, V v) {
    x = v;
}
template <int G>
LANES_INLINE void put(Groups<G>& x, int g, V v) {
    x.v[g] = v;
}

template <class... A>
constexpr int widest = std::max({groupsOf<A>...});

/** f of every group's parts; a plain vector stands for the same value in every group. */
template <class F, class... A>
LANES_INLINE Lanes<widest<A...>> eachGroup(F f, const A&... a) {
    constexpr int G = widest<A...>;
    Lanes<G> r;
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) put(r, g, f(part(a, g)...));
    return r;
}

template <class A, class B>
concept Grouped = groupsOf<A> >
1 || groupsOf<B> > 1;

#define LANES_GROUPED(name)                                                 \
    template <class A, class B>                                             \
    requires Grouped<A, B> LANES_INLINE auto name(const A& a, const B& b) { \
        return eachGroup([](V x, V y) { return name(x, y); }, a, b);        \
    }
LANES_GROUPED(add)
LANES_GROUPED(sub)
LANES_GROUPED(mul)
LANES_GROUPED(divExact)
LANES_GROUPED(gt)
LANES_GROUPED(ge)
LANES_GROUPED(lt)
LANES_GROUPED(le)
LANES_GROUPED(eq)
LANES_GROUPED(absAbove)
LANES_GROUPED(absBelow)
LANES_GROUPED(absAtMost)
LANES_GROUPED(signOf)
LANES_GROUPED(maxOf)
LANES_GROUPED(minOf)
LANES_GROUPED(andOf)
LANES_GROUPED(orOf)
LANES_GROUPED(xorOf)
LANES_GROUPED(andNotOf)
#undef LANES_GROUPED

template <int G>
LANES_INLINE Groups<G> absOf(const Groups<G>& a) {
    return eachGroup([](V x) { return absOf(x); }, a);
}
template <int G>
LANES_INLINE Groups<G> neg(const Groups<G>& a) {
    return eachGroup([](V x) { return neg(x); }, a);
}
template <class M, class A, class B>
requires(groupsOf<M> > 1 || Grouped<A, B>) LANES_INLINE auto select(const M& m, const A& a, const B& b) {
    return eachGroup([](V c, V x, V y) { return select(c, x, y); }, m, a, b);
}
/** Whether no lane of any group is set. */
template <int G>
LANES_INLINE bool none(const Groups<G>& m) {
    V any = m.v[0];
    for (int g = 1; g < G; ++g) any = _mm_or_ps(any, m.v[g]);
    return none(any);
}
/** Whether every lane of every group is set. */
template <int G>
LANES_INLINE bool all(const Groups<G>& m) {
    V every = m.v[0];
    for (int g = 1; g < G; ++g) every = _mm_and_ps(every, m.v[g]);
    return all(every);
}

// One lane: a step written over a lanes type T also compiles for T = float, with the plain scalar
// operation in each place, so the one-filter path is the same source as the four-lane one. A compare
// gives a bool there (hold masks in `auto` or Mask<T>, never in T), and each operation gives the bits
// the vector one gives in every lane, NaN and signed zeros included.

/** x in every lane of every group of a T: a plain float for one lane. */
template <class T>
LANES_INLINE T broadcast(float x) {
    if constexpr (std::is_same_v<T, float>) {
        return x;
    } else if constexpr (groupsOf<T> > 1) {
        T r;
        for (V& v : r.v) v = set(x);
        return r;
    } else {
        return set(x);
    }
}

LANES_INLINE float add(float a, float b) {
    return a + b;
}
LANES_INLINE float sub(float a, float b) {
    return a - b;
}
LANES_INLINE float mul(float a, float b) {
    return a * b;
}
LANES_INLINE float mulAdd(float a, float b, float c) {
    return a + b * c;
}
LANES_INLINE float divExact(float a, float b) {
    return a / b;
}
LANES_INLINE bool gt(float a, float b) {
    return a > b;
}
LANES_INLINE bool ge(float a, float b) {
    return a >= b;
}
LANES_INLINE bool lt(float a, float b) {
    return a < b;
}
LANES_INLINE bool le(float a, float b) {
    return a <= b;
}
LANES_INLINE bool eq(float a, float b) {
    return a == b;
}
LANES_INLINE float select(bool m, float a, float b) {
    return m ? a : b;
}
LANES_INLINE bool all(bool m) {
    return m;
}
LANES_INLINE bool none(bool m) {
    return !m;
}
LANES_INLINE float absOf(float a) {
    return std::fabs(a);
}
LANES_INLINE bool absAbove(float a, float b) {
    return std::fabs(a) > b;
}
LANES_INLINE bool absBelow(float a, float b) {
    return std::fabs(a) < b;
}
LANES_INLINE bool absAtMost(float a, float b) {
    return std::fabs(a) <= b;
}
LANES_INLINE float neg(float a) {
    return -a;
}
/** y with the sign of x, as the vector signOf: negated where x is below zero. */
LANES_INLINE float signOf(float x, float y) {
    return x < 0.f ? -y : y;
}
/** a where a > b, else b, as maxps: a NaN in either gives b, and of two zeros b. This is
 * std::max(b, a) (not std::max(a, b)), so a scalar std::max(x, c) reads maxOf(c, x). */
LANES_INLINE float maxOf(float a, float b) {
    return a > b ? a : b;
}
/** a where a < b, else b, as minps: std::min(b, a), so a scalar std::min(x, c) reads minOf(c, x). */
LANES_INLINE float minOf(float a, float b) {
    return a < b ? a : b;
}
// Masks combine as bools; a mask with a value keeps the value where it is set and gives +0 elsewhere,
// as the AND of a vector mask does; two values combine bit by bit (the sign-bit steps).
LANES_INLINE bool andOf(bool a, bool b) {
    return a && b;
}
LANES_INLINE bool orOf(bool a, bool b) {
    return a || b;
}
LANES_INLINE bool xorOf(bool a, bool b) {
    return a != b;
}
LANES_INLINE float andOf(bool m, float x) {
    return m ? x : 0.f;
}
LANES_INLINE float andOf(float x, bool m) {
    return m ? x : 0.f;
}
LANES_INLINE float andNotOf(bool m, float b) {
    return m ? 0.f : b;
}
LANES_INLINE bool andNotOf(bool m, bool b) {
    return !m && b;
}
LANES_INLINE float andOf(float a, float b) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(a) & std::bit_cast<uint32_t>(b));
}
LANES_INLINE float orOf(float a, float b) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(a) | std::bit_cast<uint32_t>(b));
}
LANES_INLINE float xorOf(float a, float b) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(a) ^ std::bit_cast<uint32_t>(b));
}

/** select(m, whereSet(), whereClear()) with each side computed only where it is needed: one lane
 * computes the one it takes, vectors whereClear always and whereSet only where a lane is set (put
 * the rarer side there). */
template <class M, class FSet, class FClear>
LANES_INLINE auto selectComputed(const M& m, FSet whereSet, FClear whereClear) {
    if constexpr (std::is_same_v<M, bool>) {
        return m ? whereSet() : whereClear();
    } else {
        const auto clear = whereClear();
        if (none(m)) return clear;
        return select(m, whereSet(), clear);
    }
}

/** select(m, whereSet(), whereClear()): one lane computes only the side it takes, vectors both. */
template <class M, class FSet, class FClear>
LANES_INLINE auto choose(const M& m, FSet whereSet, FClear whereClear) {
    if constexpr (std::is_same_v<M, bool>)
        return m ? whereSet() : whereClear();
    else
        return select(m, whereSet(), whereClear());
}

/** andOf(m, rest()): one lane computes rest only where m is set (as && does), vectors always. */
template <class M, class F>
LANES_INLINE auto andThen(const M& m, F rest) {
    if constexpr (std::is_same_v<M, bool>)
        return m && rest();
    else
        return andOf(m, rest());
}

/** std::clamp(v, lo, hi) lane by lane, for bounds lo <= hi that are not NaN, in two operations:
 * minOf(hi, v) is hi < v ? hi : v, and maxOf(lo, w) is lo > w ? lo : w, which takes lo exactly where
 * v < lo (there w is v). A NaN v passes through as the comparisons fail, and a v equal to a bound,
 * a zero of either sign included, comes out as itself, as from std::clamp; the other order,
 * minOf(hi, maxOf(lo, v)), gives the same bits in every case. One float, a vector or groups (with
 * bounds of one vector for every group). */
template <class T, class B>
LANES_INLINE T clampOf(const T& v, const B& lo, const B& hi) {
    return maxOf(lo, minOf(hi, v));
}

/** The type a compare of two T gives. */
template <class T>
using Mask = decltype(lt(std::declval<T>(), std::declval<T>()));

}  // namespace lanes
