#pragma once
// The four-lane arithmetic the filters' lane steps are written in: one plain operation each, so a
// step reads like the one-filter code it mirrors and computes the same bits in every lane.
#include <zazivi/simd.hpp>

#include <algorithm>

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

/** The values of G groups; one group's are a plain vector. */
template <int G>
struct LanesOf {
    using type = Groups<G>;
};
template <>
struct LanesOf<1> {
    using type = V;
};
template <int G>
using Lanes = typename LanesOf<G>::type;

/** The number of groups a lanes type holds. */
template <class T>
constexpr int groupsOf = 1;
template <int G>
constexpr int groupsOf<Groups<G>> = G;
using zazivi::simd::divExact;
using zazivi::simd::select;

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
/** |a|: the sign bit cleared by an AND with the mask of the other bits, which can take its mask
 * straight from memory where an AND NOT of the sign bit needs it built in a register first. */
inline V absOf(V a) {
    return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
}
inline V neg(V a) {
    return _mm_xor_ps(a, set(-0.f));
}
inline bool all(V mask) {
    return _mm_movemask_ps(mask) == 0xF;
}
inline bool none(V mask) {
    return _mm_movemask_ps(mask) == 0;
}
/** std::clamp lane by lane, a NaN passing through as it does there. */
inline V clampOf(V v, V lo, V hi) {
    return select(lt(v, lo), lo, select(lt(hi, v), hi, v));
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

// The same operations on groups: each one on every group's vector in turn. They are always inlined,
// as calls would pass their vectors through memory.
#define LANES_INLINE [[gnu::always_inline]] inline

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

#undef LANES_INLINE

}  // namespace lanes
