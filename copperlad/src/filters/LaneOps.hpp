#pragma once
// The four-lane arithmetic the filters' lane steps are written in: one plain operation each, so a
// step reads like the one-filter code it mirrors and computes the same bits in every lane.
#include <zazivi/simd.hpp>

namespace lanes {

using V = __m128;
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
inline V absOf(V a) {
    return zazivi::simd::abs(a);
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

}  // namespace lanes
