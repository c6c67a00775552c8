#pragma once
// The Sine oscillator's 28 wave shapes: each turns a voice's sine s and cosine c into its value by
// folding, rectifying, gating, doubling or holding the sine on the signs of s and c. Every shape is
// one four-lane formula; a single pair is evaluated with s and c in all four lanes, so a scalar
// caller and the renderers get the same bits.
//
// Choices are lane masks with bitwise selects. Every comparison is ordered, so a NaN fails every
// test and takes the second alternative (sgn of NaN is -1).
#include <array>
#include <utility>

#include <zazivi/simd.hpp>

namespace Brevo::SineShapes {

constexpr int count = 28;

/** The shapes whose formula reads s alone; their renderers skip the cosine. */
constexpr bool usesCosine(int shape) {
    return !(shape == 0 || shape == 2 || shape == 8 || shape == 14 || shape == 17 || shape == 24);
}

namespace detail {
inline __m128 one() {
    return _mm_set1_ps(1.f);
}
inline __m128 two() {
    return _mm_set1_ps(2.f);
}
inline __m128 zero() {
    return _mm_setzero_ps();
}
inline __m128 ge0(__m128 x) {
    return _mm_cmpge_ps(x, zero());
}
inline __m128 le0(__m128 x) {
    return _mm_cmple_ps(x, zero());
}
inline __m128 lt0(__m128 x) {
    return _mm_cmplt_ps(x, zero());
}
inline __m128 neg(__m128 x) {
    return _mm_xor_ps(x, _mm_set1_ps(-0.f));
}
/** Clears the sign bit of each lane. */
inline __m128 absval(__m128 x) {
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
}
/** mask ? x : 0 */
inline __m128 keep(__m128 mask, __m128 x) {
    return _mm_and_ps(mask, x);
}
/** +1 where x >= 0 (including -0), -1 otherwise. */
inline __m128 sgn(__m128 x) {
    return zazivi::simd::select(ge0(x), one(), neg(one()));
}
/** sin 2a from the pair. */
inline __m128 doubleSine(__m128 s, __m128 c) {
    return _mm_mul_ps(two(), _mm_mul_ps(s, c));
}
/** cos 2a from the sine alone. */
inline __m128 doubleCosine(__m128 s) {
    return _mm_sub_ps(one(), _mm_mul_ps(two(), _mm_mul_ps(s, s)));
}
/** sgn(s) + (c where s c < 0, else -c): sgn(sin) (1 - |cos|) on the circle. */
inline __m128 folded(__m128 s, __m128 c) {
    const __m128 opposite = lt0(_mm_mul_ps(s, c));
    return _mm_add_ps(sgn(s), zazivi::simd::select(opposite, c, neg(c)));
}
/** 1 - |cos| over the upper half, 0 over the lower: p + p (c (2q - 1)). */
inline __m128 upperHalfFold(__m128 s, __m128 c) {
    const __m128 upper = ge0(s);
    const __m128 p = keep(upper, one());
    const __m128 q = keep(_mm_and_ps(upper, le0(c)), one());
    const __m128 sign = _mm_sub_ps(_mm_mul_ps(two(), q), one());
    return _mm_add_ps(p, _mm_mul_ps(p, _mm_mul_ps(c, sign)));
}
/** sin 2a divided by the quadrant number 1..4, through the refined reciprocal estimate. */
inline __m128 doubleSineByQuadrant(__m128 s, __m128 c) {
    const __m128 a = keep(le0(s), one());
    const __m128 b = keep(le0(c), one());
    const __m128 ab = _mm_mul_ps(a, b);
    const __m128 quadrant =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(3.f), a), b), _mm_sub_ps(one(), _mm_mul_ps(two(), ab)));
    return _mm_mul_ps(doubleSine(s, c), zazivi::simd::rcpRefined(quadrant));
}
}  // namespace detail

/** The value of shape Shape (0..27) for four (s, c) pairs. */
template <int Shape>
inline __m128 value(__m128 s, __m128 c) {
    using namespace detail;
    using zazivi::simd::select;
    static_assert(Shape >= 0 && Shape < count, "a Sine shape is 0..27");
    if constexpr (Shape == 0) {
        return s;
    } else if constexpr (Shape == 1) {
        return folded(s, c);
    } else if constexpr (Shape == 2) {
        return keep(ge0(s), s);
    } else if constexpr (Shape == 3) {
        return upperHalfFold(s, c);
    } else if constexpr (Shape == 4) {
        return keep(ge0(s), doubleSine(s, c));
    } else if constexpr (Shape == 5) {
        return keep(ge0(s), folded(doubleSine(s, c), doubleCosine(s)));
    } else if constexpr (Shape == 6) {
        return keep(ge0(s), absval(doubleSine(s, c)));
    } else if constexpr (Shape == 7) {
        return keep(ge0(s), absval(folded(doubleSine(s, c), doubleCosine(s))));
    } else if constexpr (Shape == 8) {
        return _mm_sub_ps(_mm_mul_ps(two(), keep(ge0(s), s)), one());
    } else if constexpr (Shape == 9) {
        return keep(le0(_mm_mul_ps(s, c)), s);
    } else if constexpr (Shape == 10) {
        return keep(ge0(_mm_mul_ps(s, c)), s);
    } else if constexpr (Shape == 11) {
        return _mm_sub_ps(_mm_mul_ps(two(), upperHalfFold(s, c)), one());
    } else if constexpr (Shape == 12) {
        return _mm_mul_ps(doubleSine(s, c), select(ge0(c), one(), neg(one())));
    } else if constexpr (Shape == 13) {
        const __m128 u = doubleSine(s, c);
        return keep(ge0(u), select(le0(s), neg(u), u));
    } else if constexpr (Shape == 14) {
        return keep(ge0(s), absval(doubleCosine(s)));
    } else if constexpr (Shape == 15) {
        const __m128 fall = select(ge0(s), _mm_sub_ps(one(), s), _mm_sub_ps(neg(one()), s));
        return keep(ge0(c), fall);
    } else if constexpr (Shape == 16) {
        const __m128 fall = select(ge0(s), _mm_sub_ps(one(), s), _mm_sub_ps(c, one()));
        return keep(ge0(c), fall);
    } else if constexpr (Shape == 17) {
        return _mm_sub_ps(sgn(s), s);
    } else if constexpr (Shape == 18) {
        return select(le0(c), c, _mm_mul_ps(sgn(s), doubleSine(s, c)));
    } else if constexpr (Shape == 19) {
        const __m128 u = doubleSine(s, c);
        const __m128 quadruple = neg(_mm_mul_ps(two(), _mm_mul_ps(u, doubleCosine(s))));
        return select(ge0(s), select(ge0(c), u, quadruple), s);
    } else if constexpr (Shape == 20) {
        return select(ge0(_mm_mul_ps(s, c)), s, sgn(s));
    } else if constexpr (Shape == 21) {
        return select(ge0(_mm_mul_ps(s, c)), sgn(s), s);
    } else if constexpr (Shape == 22) {
        return keep(ge0(c), s);
    } else if constexpr (Shape == 23) {
        return keep(le0(c), s);
    } else if constexpr (Shape == 24) {
        return select(ge0(s), _mm_sub_ps(one(), s), s);
    } else if constexpr (Shape == 25) {
        return keep(ge0(s), doubleSineByQuadrant(s, c));
    } else if constexpr (Shape == 26) {
        return select(_mm_and_ps(le0(s), le0(c)), zero(), s);
    } else {
        return doubleSineByQuadrant(s, c);
    }
}

/** One pair through shape Shape: the pair in all four lanes, lane 0 taken. */
template <int Shape>
inline float valueOf(float s, float c) {
    return _mm_cvtss_f32(value<Shape>(_mm_set1_ps(s), _mm_set1_ps(c)));
}

using Function = float (*)(float, float);

/** Every shape's single-pair form, indexed by the shape number. */
template <int... Shape>
constexpr std::array<Function, sizeof...(Shape)> tableOf(std::integer_sequence<int, Shape...>) {
    return {&valueOf<Shape>...};
}
constexpr std::array<Function, count> table() {
    return tableOf(std::make_integer_sequence<int, count>{});
}

}  // namespace Brevo::SineShapes
