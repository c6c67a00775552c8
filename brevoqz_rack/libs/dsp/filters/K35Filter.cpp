#include "K35Filter.h"

#include "ModelFilterUnits.h"
#include "basic_blocks/mechanics/SimdArithmetic.h"

namespace vlk::filters::K35Filter {

namespace {

using vlk::basic_blocks::mechanics::add;
using vlk::basic_blocks::mechanics::mul;
using vlk::basic_blocks::mechanics::sub;

/** One-pole section: returns the low-pass output and updates the state. */
__m128 lowpassSection(__m128 x, __m128& z, __m128 a) {
    const __m128 v = mul(sub(x, z), a);
    const __m128 lp = add(v, z);
    z = add(v, lp);
    return lp;
}

/** (1 - m) x + m tanh(saturation x): linear at m = 0, fully saturated from m = 1. */
__m128 saturate(const QuadFilterUnitState* f, __m128 x) {
    return add(mul(f->C[7], x), mul(f->C[6], basic_blocks::dsp::tanhPade(mul(x, f->C[5]))));
}

void advance(QuadFilterUnitState* f) {
    for (int k = 0; k < n_cm_coeffs; ++k) f->C[k] = add(f->C[k], f->dC[k]);
}

}  // namespace

__m128 process_lp(QuadFilterUnitState* f, __m128 in) {
    advance(f);
    const __m128 a = f->C[0], k = f->C[3];
    const __m128 y1 = lowpassSection(in, f->R[0], a);
    const __m128 S = add(mul(f->C[1], f->R[2]), mul(f->C[2], f->R[1]));
    const __m128 u = mul(f->C[4], add(y1, S));
    const __m128 y2 = lowpassSection(saturate(f, u), f->R[2], a);
    const __m128 y = mul(k, y2);
    lowpassSection(y, f->R[1], a);  // the feedback high-pass section: only its state matters
    return mul(y, zazivi::simd::rcpRefined(k));
}

__m128 process_hp(QuadFilterUnitState* f, __m128 in) {
    advance(f);
    const __m128 a = f->C[0], k = f->C[3];
    const __m128 y1 = sub(in, lowpassSection(in, f->R[1], a));
    const __m128 S = add(mul(f->C[1], f->R[0]), mul(f->C[2], f->R[2]));
    const __m128 y = mul(k, mul(f->C[4], add(y1, S)));
    const __m128 y2 = saturate(f, y);
    const __m128 hp2 = sub(y2, lowpassSection(y2, f->R[2], a));
    lowpassSection(hp2, f->R[0], a);
    return mul(y2, zazivi::simd::rcpRefined(k));
}

}  // namespace vlk::filters::K35Filter
