// State-variable filters: two steps of the (low, band) recursion per sample, with the state damped
// by the level of the band signal.
#include "FilterUnits.h"

namespace vlk::filters {

namespace {

enum class Tap { low, high, band };

struct SVFState {
    __m128 low, band;
};

/** One step; returns the tap. */
template <Tap tap>
__m128 step(SVFState& s, __m128 x, __m128 F, __m128 Q) {
    s.low = _mm_add_ps(s.low, _mm_mul_ps(F, s.band));
    const __m128 high = _mm_sub_ps(_mm_sub_ps(x, s.low), _mm_mul_ps(Q, s.band));
    s.band = _mm_add_ps(s.band, _mm_mul_ps(F, high));
    if constexpr (tap == Tap::low) return s.low;
    if constexpr (tap == Tap::high) return high;
    return s.band;
}

/** 1 - drive * band^2, the value the damping scale follows. */
__m128 dampingFrom(__m128 drive, __m128 band) {
    return _mm_sub_ps(_mm_set1_ps(1.f), _mm_mul_ps(drive, _mm_mul_ps(band, band)));
}

template <Tap tap>
__m128 svf12(QuadFilterUnitState* f, __m128 in) {
    detail::advanceCoefficients(f, 0, 3);
    SVFState s{f->R[1], f->R[0]};
    step<tap>(s, in, f->C[0], f->C[1]);
    const __m128 firstBand = s.band;
    const __m128 t = step<tap>(s, in, f->C[0], f->C[1]);
    const __m128 oldScale = f->R[2];
    f->R[1] = _mm_mul_ps(s.low, oldScale);
    f->R[0] = _mm_mul_ps(s.band, oldScale);
    f->R[2] = detail::dampingScale(dampingFrom(f->C[2], firstBand));
    return _mm_mul_ps(f->C[3], t);
}

template <Tap tap>
__m128 svf24(QuadFilterUnitState* f, __m128 in) {
    detail::advanceCoefficients(f, 0, 3);
    SVFState s1{f->R[1], f->R[0]};
    step<tap>(s1, in, f->C[0], f->C[1]);
    const __m128 t1 = step<tap>(s1, in, f->C[0], f->C[1]);
    SVFState s2{f->R[4], f->R[3]};
    step<tap>(s2, t1, f->C[0], f->C[1]);
    const __m128 t2 = step<tap>(s2, t1, f->C[0], f->C[1]);
    const __m128 oldScale = f->R[2];
    f->R[1] = _mm_mul_ps(s1.low, oldScale);
    f->R[0] = _mm_mul_ps(s1.band, oldScale);
    f->R[4] = _mm_mul_ps(s2.low, oldScale);
    f->R[3] = _mm_mul_ps(s2.band, oldScale);
    f->R[2] = detail::dampingScale(dampingFrom(f->C[2], s2.band));
    return _mm_mul_ps(f->C[3], t2);
}

}  // namespace

__m128 SVFLP12Aquad(QuadFilterUnitState* f, __m128 in) {
    return svf12<Tap::low>(f, in);
}
__m128 SVFHP12Aquad(QuadFilterUnitState* f, __m128 in) {
    return svf12<Tap::high>(f, in);
}
__m128 SVFBP12Aquad(QuadFilterUnitState* f, __m128 in) {
    return svf12<Tap::band>(f, in);
}
__m128 SVFLP24Aquad(QuadFilterUnitState* f, __m128 in) {
    return svf24<Tap::low>(f, in);
}
__m128 SVFHP24Aquad(QuadFilterUnitState* f, __m128 in) {
    return svf24<Tap::high>(f, in);
}
__m128 SVFBP24Aquad(QuadFilterUnitState* f, __m128 in) {
    return svf24<Tap::band>(f, in);
}

}  // namespace vlk::filters
