#include "OXBOWFilter.h"

#include <cmath>

#include "ModelFilterUnits.h"
#include "basic_blocks/mechanics/SimdArithmetic.h"

namespace vlk::filters::OXBOWFilter {

namespace {

using vlk::basic_blocks::mechanics::add;
using vlk::basic_blocks::mechanics::mul;
using vlk::basic_blocks::mechanics::set;
using vlk::basic_blocks::mechanics::sub;

// The diode pair's resistance as a polynomial of the scaled first state.
constexpr float kDiodeInputScale = 0.0876f;
constexpr float kDiode1 = 0.05f, kDiode2 = 0.185f, kDiode3 = 0.00920833f, kDiode4 = 0.0103592f;
constexpr float kPushedOffset = 1.035f;
constexpr float kResonanceBoost = 0.45f;
constexpr float gainAdjustment2Pole = 0.74f;
constexpr float gainAdjustment4Pole = 0.6f;

/**
 * The flag and tap slots ramp with the other coefficients: taken to the nearest integer (ties to
 * even), they keep their meaning while the smoothing moves them or settles an ulp away. The lanes
 * whose nearest integer is v are those within half of v, the halves included where v is even: two
 * comparisons, where a conversion to integers costs a library call per lane on armv7.
 */
template <int v>
__m128 roundsTo(__m128 x) {
    static_assert(v >= 0 && v < (1 << 22));
    const __m128 lo = set(v - 0.5f), hi = set(v + 0.5f);
    if constexpr (v % 2 == 0) return _mm_and_ps(_mm_cmpge_ps(x, lo), _mm_cmple_ps(x, hi));
    return _mm_and_ps(_mm_cmpgt_ps(x, lo), _mm_cmplt_ps(x, hi));
}

}  // namespace

__m128 process_2_pole(QuadFilterUnitState* f, __m128 in) {
    for (int k = 0; k <= 4; ++k) f->C[k] = add(f->C[k], f->dC[k]);
    const __m128 g = f->C[0], R = f->C[1], m = f->C[2];
    __m128 s1 = f->R[0], s2 = f->R[1];

    const __m128 q = mul(set(kDiodeInputScale), s1);
    const __m128 d = add(
        set(1.f), mul(q, add(set(kDiode1),
                             mul(q, add(set(kDiode2), mul(q, add(set(kDiode3), mul(q, set(kDiode4)))))))));
    const __m128 t = sub(d, zazivi::simd::select(roundsTo<1>(f->C[4]), set(kPushedOffset), set(1.f)));
    const __m128 Rt = add(R, t);
    const __m128 num = sub(sub(sub(in, mul(mul(set(2.f), s1), Rt)), mul(g, s1)), s2);
    const __m128 v = zazivi::simd::divFast(num, add(set(1.f), mul(g, add(mul(set(2.f), Rt), g))));
    const __m128 y1 = add(mul(v, g), s1);
    s1 = add(mul(v, g), y1);
    const __m128 y2 = add(mul(y1, g), s2);
    s2 = add(mul(y1, g), y2);
    f->R[0] = s1;
    f->R[1] = s2;

    const __m128 one = set(1.f), half = set(0.5f);
    const __m128 mixed = add(mul(sub(one, m), y2), mul(m, v));
    const __m128 bpLow = add(mul(sub(half, m), y2), mul(m, y1));
    const __m128 bpHigh = add(mul(sub(one, m), y1), mul(sub(m, half), v));
    const __m128 bp = zazivi::simd::select(_mm_cmplt_ps(m, half), bpLow, bpHigh);
    const __m128 o = zazivi::simd::select(roundsTo<0>(f->C[3]), mixed, bp);
    return mul(o, set(gainAdjustment2Pole));
}

__m128 process_4_pole(QuadFilterUnitState* f, __m128 in) {
    for (int k = 0; k <= 6; ++k) f->C[k] = add(f->C[k], f->dC[k]);
    const __m128 g = f->C[0], k = f->C[1], r = f->C[2], rInv = f->C[3], x = f->C[6];
    const __m128 tap = f->C[5];
    const __m128 one = set(1.f);
    const __m128 onePlusGInv = zazivi::simd::rcpRefined(add(one, g));
    const __m128 lpc = mul(g, onePlusGInv);
    __m128 s1 = f->R[0], s2 = f->R[1], s3 = f->R[2], s4 = f->R[3];

    const __m128 S = mul(add(mul(lpc, add(mul(lpc, add(mul(lpc, s1), s2)), s3)), s4), onePlusGInv);
    const __m128 Gp = mul(mul(mul(lpc, lpc), lpc), lpc);
    const __m128 y0 = mul(sub(in, mul(k, S)), zazivi::simd::rcpRefined(add(one, mul(k, Gp))));

    __m128 v = mul(sub(y0, s1), lpc);
    const __m128 y1 = add(v, s1);
    s1 = add(y1, v);

    // The later stages and the output read y1, not the damped first state: they run before the
    // arctangents, so only the output lives across those calls instead of every stage's values.
    v = mul(sub(y1, s2), lpc);
    const __m128 y2 = add(v, s2);
    s2 = add(y2, v);
    v = mul(sub(y2, s3), lpc);
    const __m128 y3 = add(v, s3);
    s3 = add(y3, v);
    v = mul(sub(y3, s4), lpc);
    const __m128 y4 = add(v, s4);
    s4 = add(y4, v);
    f->R[1] = s2;
    f->R[2] = s3;
    f->R[3] = s4;

    const __m128 oneMinusX = sub(one, x);
    __m128 out = _mm_setzero_ps();
    out = zazivi::simd::select(roundsTo<0>(tap), add(mul(oneMinusX, y4), mul(x, y3)), out);
    out = zazivi::simd::select(roundsTo<1>(tap), add(mul(oneMinusX, y3), mul(x, y2)), out);
    out = zazivi::simd::select(roundsTo<2>(tap), add(mul(oneMinusX, y2), mul(x, y1)), out);
    out = zazivi::simd::select(roundsTo<3>(tap), y1, out);
    out = mul(mul(out, add(one, mul(set(kResonanceBoost), k))), set(gainAdjustment4Pole));

    // The first stage is damped by an arctangent, to at most pi/2 / r; idle lanes hold zero.
    alignas(16) float damped[4], rr[4], ri[4];
    _mm_store_ps(damped, s1);
    _mm_store_ps(rr, r);
    _mm_store_ps(ri, rInv);
    for (int lane = 0; lane < 4; ++lane) {
        damped[lane] = f->active[lane] ? std::atan(damped[lane] * rr[lane]) * ri[lane] : 0.f;
    }
    f->R[0] = _mm_load_ps(damped);
    return out;
}

}  // namespace vlk::filters::OXBOWFilter
