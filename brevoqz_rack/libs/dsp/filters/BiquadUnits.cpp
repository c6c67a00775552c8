// Biquad sections in normalised lattice form ("Clean", notch, all-pass) and in coupled form
// ("Driven"), with the state damped by the output level.
#include "FilterUnits.h"
#include "basic_blocks/mechanics/SimdArithmetic.h"

namespace vlk::filters {

namespace {

using vlk::basic_blocks::mechanics::add;
using vlk::basic_blocks::mechanics::mul;
using vlk::basic_blocks::mechanics::sub;

/** 1 - n * y^2, the value the damping scale follows. */
__m128 dampingFrom(__m128 n, __m128 y) {
    return sub(_mm_set1_ps(1.f), mul(n, mul(y, y)));
}

/** Lattice coefficient slots. */
enum { k1, k2, q1, q2, p0, p1, p2, nDamp };

struct LatticeOut {
    __m128 y, s0, s1;
};

/** One normalised lattice section; f2 and f1 may use other (earlier) reflection values. */
LatticeOut lattice(const __m128* Cf, const __m128* Cg, __m128 x, __m128 s0, __m128 s1) {
    const __m128 f2 = sub(mul(Cf[q2], x), mul(Cf[k2], s1));
    const __m128 f1 = sub(mul(Cf[q1], f2), mul(Cf[k1], s0));
    const __m128 g2 = add(mul(Cg[k2], x), mul(Cg[q2], s1));
    const __m128 g1 = add(mul(Cg[k1], f2), mul(Cg[q1], s0));
    const __m128 y = add(add(mul(Cg[p2], g2), mul(Cg[p1], g1)), mul(Cg[p0], f1));
    return {y, f1, g1};
}

/** Coupled-form slots: C[2] is the input gain, C[3] is not read. */
enum { re, im, inGain, unused, u, w, b0, nDampCF };

struct CoupledOut {
    __m128 y, s0, s1;
};

CoupledOut coupled(const __m128* C, __m128 x, __m128 s0, __m128 s1) {
    const __m128 y = add(add(mul(C[b0], x), mul(C[u], s0)), mul(C[w], s1));
    const __m128 n0 = sub(add(mul(C[inGain], x), mul(C[re], s0)), mul(C[im], s1));
    const __m128 n1 = add(mul(C[im], s0), mul(C[re], s1));
    return {y, n0, n1};
}

void advanceCoupledSlots(QuadFilterUnitState* f) {
    detail::advanceCoefficients(f, 0, 2);
    detail::advanceCoefficients(f, 4, 7);
}

}  // namespace

__m128 IIR12Bquad(QuadFilterUnitState* f, __m128 in) {
    // f2 and f1 take the reflection values from before this call's increment.
    __m128 before[n_cm_coeffs];
    for (int k = 0; k < 4; ++k) before[k] = f->C[k];
    detail::advanceCoefficients(f, 0, 7);
    const LatticeOut s = lattice(before, f->C, in, f->R[0], f->R[1]);
    const __m128 oldScale = f->R[2];
    f->R[0] = mul(s.s0, oldScale);
    f->R[1] = mul(s.s1, oldScale);
    f->R[2] = detail::dampingScale(dampingFrom(f->C[nDamp], s.y));
    return s.y;
}

__m128 IIR24Bquad(QuadFilterUnitState* f, __m128 in) {
    detail::advanceCoefficients(f, 0, 7);
    const LatticeOut a = lattice(f->C, f->C, in, f->R[0], f->R[1]);
    const LatticeOut b = lattice(f->C, f->C, a.y, f->R[2], f->R[3]);
    const __m128 oldScale = f->R[4];
    f->R[0] = mul(a.s0, oldScale);
    f->R[1] = mul(a.s1, oldScale);
    f->R[2] = mul(b.s0, oldScale);
    f->R[3] = mul(b.s1, oldScale);
    f->R[4] = detail::dampingScale(dampingFrom(f->C[nDamp], b.y));
    return b.y;
}

__m128 IIR12CFCquad(QuadFilterUnitState* f, __m128 in) {
    advanceCoupledSlots(f);
    const CoupledOut s = coupled(f->C, in, f->R[0], f->R[1]);
    const __m128 oldScale = f->R[2];
    f->R[0] = mul(s.s0, oldScale);
    f->R[1] = mul(s.s1, oldScale);
    f->R[2] = detail::dampingScale(dampingFrom(f->C[nDampCF], s.y));
    return s.y;
}

__m128 IIR24CFCquad(QuadFilterUnitState* f, __m128 in) {
    advanceCoupledSlots(f);
    const CoupledOut a = coupled(f->C, in, f->R[0], f->R[1]);
    const CoupledOut b = coupled(f->C, a.y, f->R[3], f->R[4]);
    const __m128 oldScale = f->R[2];
    f->R[0] = mul(a.s0, oldScale);
    f->R[1] = mul(a.s1, oldScale);
    f->R[3] = mul(b.s0, oldScale);
    f->R[4] = mul(b.s1, oldScale);
    f->R[2] = detail::dampingScale(dampingFrom(f->C[nDampCF], b.y));
    return b.y;
}

}  // namespace vlk::filters
