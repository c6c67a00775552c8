#include "TriPoleFilter.h"

#include "ModelFilterUnits.h"
#include "basic_blocks/dsp/PadeApproximants.h"
#include "basic_blocks/mechanics/SimdArithmetic.h"

namespace vlk::filters::TriPoleFilter {

namespace {

using vlk::basic_blocks::mechanics::add;
using vlk::basic_blocks::mechanics::mul;
using vlk::basic_blocks::mechanics::set;
using vlk::basic_blocks::mechanics::sub;

/** v / sqrt(v^2 + k), through the raw reciprocal-square-root estimate. */
__m128 sat(__m128 v, float k) {
    return mul(v, zazivi::simd::rsqrtEstimate(add(mul(v, v), set(k))));
}

/** One Newton step on o = a - G sat_k(o), from the linear solution H a. */
__m128 stageSolve(__m128 a, __m128 G, __m128 H, float k) {
    const __m128 lin = mul(H, a);
    const __m128 s = sat(lin, k);
    const __m128 slope = sub(mul(sub(_mm_setzero_ps(), G), sub(set(1.f), mul(s, s))), set(1.f));
    return sub(lin, zazivi::simd::divFast(sub(sub(a, mul(G, s)), lin), slope));
}

constexpr float kKneeOffset = 0.222161f;
constexpr float kKneeRate = -0.15064093f;
constexpr float kKnee = 7.5f;

}  // namespace

/** Linear below |z| = 7.5, an exponential knee above; the branches do not meet. */
__m128 clipper(__m128 z) {
    const __m128 absZ = zazivi::simd::abs(z);
    const __m128 knee =
        sub(set(8.2f),
            basic_blocks::dsp::expPade(mul(set(kKneeRate), zazivi::simd::abs(add(z, set(kKneeOffset))))));
    const __m128 sign = sub(_mm_and_ps(_mm_cmpgt_ps(z, _mm_setzero_ps()), set(1.f)),
                            _mm_and_ps(_mm_cmplt_ps(z, _mm_setzero_ps()), set(1.f)));
    const __m128 w = zazivi::simd::select(_mm_cmplt_ps(absZ, set(kKnee)), mul(set(0.099f), z),
                                          mul(mul(sign, knee), set(0.099f)));
    return mul(set(0.6666667f), w);
}

namespace {

/** The clipper's slope for the loop correction, taken at 10 q. */
__m128 clipperSlope(__m128 q) {
    const __m128 z = mul(set(10.f), q);
    const __m128 knee =
        add(basic_blocks::dsp::expPade(mul(set(kKneeRate), zazivi::simd::abs(add(z, set(kKneeOffset))))),
            set(0.015064093f));
    return zazivi::simd::select(_mm_cmplt_ps(zazivi::simd::abs(z), set(kKnee)), set(0.99f), knee);
}

}  // namespace

template <int subtype>
__m128 process(QuadFilterUnitState* f, __m128 in) {
    static_assert(subtype >= 0 && subtype < 12);
    constexpr int modes = subtype & 3;
    constexpr bool stage1High = modes >= 2;
    constexpr bool stage2High = modes == 1 || modes == 3;
    constexpr bool stage3High = stage1High;
    constexpr int output = subtype >> 2;
    const __m128* C = f->C;
    const __m128* R = f->R;
    const __m128 one = set(1.f), two = set(2.f);
    const __m128 u = mul(set(4.f), in);
    const __m128 y0 = R[6];
    __m128 y = y0, out1, out2, out3, c;
    for (int pass = 0; pass < 3; ++pass) {
        __m128 a1, F1;
        if constexpr (stage1High) {
            const __m128 p = sat(y, 0.88f);
            a1 = add(add(mul(C[0], p), sub(u, R[1])), R[0]);
            F1 = mul(C[0], sub(one, mul(p, p)));
        } else {
            a1 = add(sub(add(mul(C[0], sat(u, 0.88f)), R[0]), y), R[7]);
            F1 = two;
        }
        out1 = stageSolve(a1, C[0], C[1], 1.0f);
        __m128 a2, F2;
        if constexpr (stage2High) {
            a2 = add(sub(out1, R[3]), R[2]);
            F2 = two;
        } else {
            const __m128 s1 = sat(out1, 0.9f);
            a2 = add(mul(C[2], s1), R[2]);
            F2 = mul(C[2], sub(one, mul(s1, s1)));
        }
        out2 = stageSolve(a2, C[2], C[3], 0.97f);
        const __m128 q = mul(C[6], out2);
        c = clipper(mul(set(10.f), mul(set(1.5f), q)));
        __m128 a3, F3;
        if constexpr (stage3High) {
            a3 = add(sub(c, R[5]), R[4]);
            F3 = two;
        } else {
            const __m128 s2 = sat(c, 0.95f);
            a3 = add(mul(C[4], s2), R[4]);
            F3 = mul(C[4], sub(one, mul(s2, s2)));
        }
        out3 = stageSolve(a3, C[4], C[5], 1.025f);
        const __m128 loopSlope = mul(mul(mul(mul(C[6], clipperSlope(q)), F1), F2), F3);
        y = sub(y, zazivi::simd::divFast(sub(y, out3), sub(one, loopSlope)));
    }
    f->R[0] = out1;
    f->R[1] = u;
    f->R[2] = out2;
    f->R[3] = out1;
    f->R[4] = out3;
    f->R[5] = c;
    f->R[7] = y0;
    f->R[6] = y;
    for (int k = 0; k <= 6; ++k) f->C[k] = add(f->C[k], f->dC[k]);
    const __m128 quarter = set(0.25f);
    if constexpr (output == 0) return mul(quarter, out1);
    if constexpr (output == 1) return mul(quarter, out2);
    return mul(quarter, y);
}

template __m128 process<0>(QuadFilterUnitState*, __m128);
template __m128 process<1>(QuadFilterUnitState*, __m128);
template __m128 process<2>(QuadFilterUnitState*, __m128);
template __m128 process<3>(QuadFilterUnitState*, __m128);
template __m128 process<4>(QuadFilterUnitState*, __m128);
template __m128 process<5>(QuadFilterUnitState*, __m128);
template __m128 process<6>(QuadFilterUnitState*, __m128);
template __m128 process<7>(QuadFilterUnitState*, __m128);
template __m128 process<8>(QuadFilterUnitState*, __m128);
template __m128 process<9>(QuadFilterUnitState*, __m128);
template __m128 process<10>(QuadFilterUnitState*, __m128);
template __m128 process<11>(QuadFilterUnitState*, __m128);

}  // namespace vlk::filters::TriPoleFilter
