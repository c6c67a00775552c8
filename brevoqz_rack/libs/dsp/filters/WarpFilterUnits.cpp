// The unit functions of the cutoff and resonance warp filters: one per subtype, the number of
// sections and the saturator fixed at compile time. Every product uses the coefficients found on
// entry; the increments are added afterwards.
#include "ModelFilterUnits.h"
#include "WarpSaturators.h"
#include "basic_blocks/mechanics/SimdArithmetic.h"

namespace vlk::filters {

namespace {

using vlk::basic_blocks::mechanics::add;
using vlk::basic_blocks::mechanics::mul;
using vlk::basic_blocks::mechanics::sub;

template <int sections, int saturator>
__m128 cutoffWarp(QuadFilterUnitState* f, __m128 in) {
    __m128 x = in;
    for (int k = 0; k < sections; ++k) {
        const __m128 y = add(f->R[2 * k], mul(f->C[2], x));
        const __m128 s = warp::saturate<saturator>(y);
        f->R[2 * k] = add(f->R[2 * k + 1], sub(mul(f->C[3], x), mul(f->C[0], s)));
        f->R[2 * k + 1] = sub(mul(f->C[4], x), mul(f->C[1], s));
        x = mul(f->C[5], y);
    }
    for (int i = 0; i <= 5; ++i) f->C[i] = add(f->C[i], f->dC[i]);
    return x;
}

template <int sections, int saturator>
__m128 resonanceWarp(QuadFilterUnitState* f, __m128 in) {
    __m128 x = in;
    for (int k = 0; k < sections; ++k) {
        const __m128 y = add(f->R[2 * k], mul(f->C[2], x));
        f->R[2 * k] = warp::saturate<saturator>(add(f->R[2 * k + 1], sub(mul(f->C[3], x), mul(f->C[0], y))));
        f->R[2 * k + 1] = warp::saturate<saturator>(sub(mul(f->C[4], x), mul(f->C[1], y)));
        x = y;
    }
    for (int i = 0; i <= 4; ++i) f->C[i] = add(f->C[i], f->dC[i]);
    return x;
}

}  // namespace

template <int subtype>
__m128 CutoffWarp::process(QuadFilterUnitState* f, __m128 in) {
    static_assert(subtype >= 0 && subtype < 12);
    return cutoffWarp<(subtype & 3) + 1, (subtype >> 2)>(f, in);
}

template <int subtype>
__m128 ResonanceWarp::process(QuadFilterUnitState* f, __m128 in) {
    static_assert(subtype >= 0 && subtype < 8);
    return resonanceWarp<(subtype & 3) + 1, (subtype >> 2)>(f, in);
}

#define INSTANTIATE_CUTOFF_WARP(s) template __m128 CutoffWarp::process<s>(QuadFilterUnitState*, __m128);
#define INSTANTIATE_RESONANCE_WARP(s) template __m128 ResonanceWarp::process<s>(QuadFilterUnitState*, __m128);
INSTANTIATE_CUTOFF_WARP(0)
INSTANTIATE_CUTOFF_WARP(1)
INSTANTIATE_CUTOFF_WARP(2)
INSTANTIATE_CUTOFF_WARP(3)
INSTANTIATE_CUTOFF_WARP(4)
INSTANTIATE_CUTOFF_WARP(5)
INSTANTIATE_CUTOFF_WARP(6)
INSTANTIATE_CUTOFF_WARP(7)
INSTANTIATE_CUTOFF_WARP(8)
INSTANTIATE_CUTOFF_WARP(9)
INSTANTIATE_CUTOFF_WARP(10)
INSTANTIATE_CUTOFF_WARP(11)
INSTANTIATE_RESONANCE_WARP(0)
INSTANTIATE_RESONANCE_WARP(1)
INSTANTIATE_RESONANCE_WARP(2)
INSTANTIATE_RESONANCE_WARP(3)
INSTANTIATE_RESONANCE_WARP(4)
INSTANTIATE_RESONANCE_WARP(5)
INSTANTIATE_RESONANCE_WARP(6)
INSTANTIATE_RESONANCE_WARP(7)
#undef INSTANTIATE_CUTOFF_WARP
#undef INSTANTIATE_RESONANCE_WARP

}  // namespace vlk::filters
