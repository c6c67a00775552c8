#include "DiodeLadderFilter.h"

#include "ModelFilterUnits.h"
#include "basic_blocks/mechanics/SimdArithmetic.h"

namespace vlk::filters::DiodeLadderFilter {

namespace {

using vlk::basic_blocks::mechanics::add;
using vlk::basic_blocks::mechanics::mul;
using vlk::basic_blocks::mechanics::sub;
__m128 rcp(__m128 a) {
    return zazivi::simd::rcpRefined(a);
}

/** One trapezoidal integrator: returns the stage output and updates its state. */
__m128 integrate(__m128 s, __m128& z, __m128 a) {
    const __m128 v = mul(sub(s, z), a);
    const __m128 y = add(v, z);
    z = add(v, y);
    return y;
}

}  // namespace

template <int subtype>
__m128 process(QuadFilterUnitState* f, __m128 in) {
    static_assert(subtype >= 0 && subtype <= 3);
    for (int k = 0; k < n_cm_coeffs; ++k) f->C[k] = add(f->C[k], f->dC[k]);
    const __m128 a = f->C[0], P = f->C[1], G = f->C[2], b1 = f->C[3], b2 = f->C[4], b3 = f->C[5],
                 b4 = f->C[6], k = f->C[7];
    const __m128 one = _mm_set1_ps(1.f), half = _mm_set1_ps(0.5f);
    const __m128 h = mul(G, half);
    const __m128 onePlusG = add(one, G);
    const __m128 beta1 = rcp(sub(onePlusG, mul(G, b3)));
    const __m128 beta2 = rcp(sub(onePlusG, mul(h, b2)));
    const __m128 beta3 = rcp(sub(onePlusG, mul(h, b1)));
    const __m128 beta4 = rcp(onePlusG);
    __m128 z1 = f->R[0], z2 = f->R[1], z3 = f->R[2], z4 = f->R[3];
    const __m128 f4 = f->R[4], f3 = f->R[5];

    const __m128 o4 = mul(beta4, z4);
    const __m128 o3p = mul(beta3, add(z3, mul(h, f4)));
    const __m128 o2p = mul(beta2, add(z2, mul(h, f3)));
    const __m128 o1 = mul(beta1, add(z1, mul(G, o2p)));
    const __m128 o3 = mul(beta3, add(z3, mul(h, o4)));
    const __m128 o2 = mul(beta2, add(z2, mul(h, o3p)));
    const __m128 sigma = add(add(add(mul(mul(mul(b1, b2), b3), o1), mul(mul(b1, b2), o2)), mul(b1, o3)), o4);
    const __m128 inputGain = add(one, mul(_mm_set1_ps(0.3f), k));
    const __m128 u = mul(sub(mul(in, inputGain), mul(k, sigma)), rcp(add(one, mul(k, P))));

    const __m128 y1 = integrate(add(add(mul(u, add(one, mul(b4, b3))), o2p), mul(b3, o1)), z1, a);
    const __m128 s2 = add(add(mul(y1, add(one, mul(b3, b2))), o3p), mul(b2, o2));
    const __m128 y2 = integrate(mul(half, s2), z2, a);
    const __m128 s3 = add(add(mul(y2, add(one, mul(b2, b1))), o4), mul(b1, o3));
    const __m128 y3 = integrate(mul(half, s3), z3, a);
    const __m128 y4 = integrate(mul(half, y3), z4, a);

    f->R[0] = z1;
    f->R[1] = z2;
    f->R[2] = z3;
    f->R[3] = z4;
    f->R[4] = o4;
    f->R[5] = o3p;
    if constexpr (subtype == 0) return mul(_mm_set1_ps(0.125f), y1);
    if constexpr (subtype == 1) return mul(_mm_set1_ps(0.3f), y2);
    if constexpr (subtype == 2) return mul(_mm_set1_ps(0.6f), y3);
    return mul(_mm_set1_ps(1.2f), y4);
}

template __m128 process<0>(QuadFilterUnitState*, __m128);
template __m128 process<1>(QuadFilterUnitState*, __m128);
template __m128 process<2>(QuadFilterUnitState*, __m128);
template __m128 process<3>(QuadFilterUnitState*, __m128);

}  // namespace vlk::filters::DiodeLadderFilter
