// Closed-formula and global-table waveshapes: clippers, saturators, the bit crusher and the
// Chebyshev and additive harmonic shapes.
#include "QuadWaveshaperKernels.h"
#include "WaveshaperSteps.h"
#include "WaveshaperTables.h"
#include "filters/WarpSaturators.h"

namespace vlk::waveshapers {

using namespace steps;

__m128 CLIP(QuadWaveshaperState*, __m128 in, __m128 drive) {
    return hardClip(mul(in, drive));
}

__m128 TANH(QuadWaveshaperState*, __m128 in, __m128 drive) {
    return softClip(mul(in, drive));
}

__m128 ASYM_SSE2(QuadWaveshaperState*, __m128 in, __m128 drive) {
    return centredLookup(globalWaveshaperTables.shapers[wst_asym], mul(in, drive), 32.f);
}

__m128 SINUS_SSE2(QuadWaveshaperState*, __m128 in, __m128 drive) {
    return centredLookup(globalWaveshaperTables.shapers[wst_sine], mul(in, drive), 256.f);
}

/** A mid-riser quantiser with step drive / 16. */
__m128 DIGI_SSE2(QuadWaveshaperState*, __m128 in, __m128 drive) {
    const __m128 t = add(set(0.5f), mul(mul(set(16.f), in), R(drive)));
    const __m128 e = _mm_cvtepi32_ps(zazivi::simd::roundToInt(t));
    return mul(drive, mul(set(0.0625f), sub(e, set(0.5f))));
}

/** 2x - x |x|: odd, slope 2 at 0 and 0 at ±1. */
__m128 VORSAT(QuadWaveshaperState*, __m128 in, __m128 drive) {
    const __m128 x = hardClip(mul(in, drive));
    return sub(mul(set(2.f), x), mul(sign(x), mul(x, x)));
}

__m128 OJD(QuadWaveshaperState*, __m128 in, __m128 drive) {
    return filters::warp::ojd(mul(in, drive));
}

/** x / (0.4 + 0.7 x^2): peaks near ±0.756 and falls back towards 0. */
__m128 SoftOneFold(QuadWaveshaperState*, __m128 in, __m128 drive) {
    const __m128 x = mul(in, drive);
    return mul(x, R(add(set(0.4f), mul(set(0.7f), mul(x, x)))));
}

namespace {

template <int N>
__m128 chebyshev(__m128 x) {
    const __m128 x2 = mul(x, x);
    if constexpr (N == 2) return sub(mul(set(2.f), x2), set(1.f));
    if constexpr (N == 3) return mul(sub(mul(set(4.f), x2), set(3.f)), x);
    if constexpr (N == 4) return add(mul(mul(set(8.f), x2), sub(x2, set(1.f))), set(1.f));
    if constexpr (N == 5) {
        const __m128 x3 = mul(x2, x);
        const __m128 x5 = mul(x3, x2);
        return add(mul(set(16.f), x5), add(mul(set(-20.f), x3), mul(set(5.f), x)));
    }
}

/** The Chebyshev sum of the soft-clipped, scaled input; coefficients in increasing order. */
template <int count>
__m128 additive(QuadWaveshaperState* s, __m128 in, __m128 drive, float scale, const float (&c)[count],
                bool dcBlocked) {
    const __m128 t = softClip(mul(mul(in, set(scale)), drive));
    __m128 previous = set(1.f), current = t;
    __m128 sum = add(_mm_setzero_ps(), mul(set(c[0]), current));
    for (int n = 1; n < count; ++n) {
        const __m128 next = sub(mul(mul(set(2.f), current), t), previous);
        previous = current;
        current = next;
        sum = add(sum, mul(set(c[n]), current));
    }
    return dcBlocked ? dcBlock(s, sum) : sum;
}

constexpr float kAdditiveScale = 0.66f;

}  // namespace

template <int N>
__m128 CHEBY_CORE(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    const __m128 z = dcBlock(s, chebyshev<N>(hardClip(in)));
    return softClip(mul(z, drive));
}

template __m128 CHEBY_CORE<2>(QuadWaveshaperState*, __m128, __m128);
template __m128 CHEBY_CORE<3>(QuadWaveshaperState*, __m128, __m128);
template __m128 CHEBY_CORE<4>(QuadWaveshaperState*, __m128, __m128);
template __m128 CHEBY_CORE<5>(QuadWaveshaperState*, __m128, __m128);

// The shapes whose sums hold even harmonics are DC-blocked.
__m128 Plus12(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    static constexpr float c[] = {0.5f, 0.5f};
    return additive(s, in, drive, kAdditiveScale, c, true);
}
__m128 Plus13(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    static constexpr float c[] = {0.5f, 0.f, 0.5f};
    return additive(s, in, drive, kAdditiveScale, c, false);
}
__m128 Plus14(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    static constexpr float c[] = {0.5f, 0.f, 0.f, 0.5f};
    return additive(s, in, drive, kAdditiveScale, c, true);
}
__m128 Plus15(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    static constexpr float c[] = {0.5f, 0.f, 0.f, 0.f, 0.5f};
    return additive(s, in, drive, kAdditiveScale, c, false);
}
__m128 Plus12345(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    static constexpr float c[] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f};
    return additive(s, in, drive, kAdditiveScale, c, true);
}
__m128 PlusSaw3(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    static constexpr float c[] = {-0.5142857f, 0.25714284f, -0.12857142f};
    return additive(s, in, drive, -kAdditiveScale, c, true);
}
__m128 PlusSqr3(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    static constexpr float c[] = {1.1076922f, 0.f, -0.27692306f, 0.f, 0.069230765f};
    return additive(s, in, drive, kAdditiveScale, c, false);
}

}  // namespace vlk::waveshapers
