// Rectifiers and wavefolders with first-order antiderivative anti-aliasing: the slope of the
// antiderivative between the previous and the current argument, or the function itself where that
// quotient is ill-conditioned.
#include "FolderADAA.h"
#include "QuadWaveshaperKernels.h"
#include "WaveshaperSteps.h"

namespace vlk::waveshapers {

using namespace steps;

namespace {

struct Tolerances {
    __m128 tol = _mm_set1_ps(1e-4f);
    __m128 ntol = _mm_set1_ps(-1e-4f);
};

const Tolerances& tolerances() {
    static const Tolerances t;  // built once, safe under concurrent first calls
    return t;
}

const FolderADAA<4>& singleFolder() {
    static const FolderADAA<4> folder({-10.f, -0.7f, 0.7f, 10.f}, {-1.f, 1.f, -1.f, 1.f});
    return folder;
}

const FolderADAA<8>& dualFolder() {
    static const FolderADAA<8> folder({-10.f, -3.f, -1.f, -0.3f, 0.3f, 1.f, 3.f, 10.f},
                                      {-1.f, -0.9f, 1.f, -1.f, 1.f, -1.f, 0.9f, 1.f});
    return folder;
}

const FolderADAA<14>& westCoastFolder() {
    static const FolderADAA<14> folder(
        {-10.f, -2.f, -1.0919092f, -0.8158816f, -0.5986599f, -0.35983598f, -0.11981198f, 0.11981198f,
         0.35983598f, 0.5986599f, 0.8158816f, 1.0919092f, 2.f, 10.f},
        {1.f, 0.9f, -0.67976564f, 0.530966f, -0.6255507f, 0.5991799f, -0.5990599f, 0.5990599f, -0.5991799f,
         0.6255507f, -0.530966f, 0.67976564f, -0.9f, -1.f});
    return folder;
}

}  // namespace

void fwrect_kernel(__m128 x, __m128& f, __m128& F) {
    f = mul(sign(x), x);
    F = mul(mul(x, f), set(0.5f));
}

void posrect_kernel(__m128 x, __m128& f, __m128& F) {
    f = _mm_and_ps(_mm_cmpge_ps(x, _mm_setzero_ps()), x);
    F = mul(mul(f, f), set(0.5f));
}

/** Keeps the negative half (it does not flip it). */
void negrect_kernel(__m128 x, __m128& f, __m128& F) {
    f = _mm_and_ps(_mm_cmple_ps(x, _mm_setzero_ps()), x);
    F = mul(mul(f, f), set(0.5f));
}

void softrect_kernel(__m128 x, __m128& f, __m128& F) {
    const __m128 absX = mul(sign(x), x);
    f = sub(mul(set(2.f), absX), set(1.f));
    F = sub(mul(x, absX), x);
}

void singleFoldADAA(__m128 x, __m128& f, __m128& F) {
    singleFolder().evaluate(x, f, F);
}
void dualFoldADAA(__m128 x, __m128& f, __m128& F) {
    dualFolder().evaluate(x, f, F);
}
void westCoastFoldADAA(__m128 x, __m128& f, __m128& F) {
    westCoastFolder().evaluate(x, f, F);
}

template <ADAAFunction fn, int xR, int aR, bool updateInit>
__m128 ADAA(QuadWaveshaperState* s, __m128 x) {
    __m128 f, F;
    fn(x, f, F);
    const Tolerances& t = tolerances();
    const __m128 dx = sub(x, s->registers[xR]);
    const __m128 dF = sub(F, s->registers[aR]);
    s->registers[xR] = x;
    s->registers[aR] = F;
    const __m128 ill = _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(dx, t.tol), _mm_cmpgt_ps(dx, t.ntol)), s->initMask);
    s->initMask = _mm_setzero_ps();
    const __m128 q = mul(dF, R(zazivi::simd::select(ill, t.tol, dx)));
    return zazivi::simd::select(ill, f, q);
}

__m128 ADAA_FULL_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    return ADAA<fwrect_kernel, 0, 1, true>(s, hardClip(mul(in, drive)));
}

template <int xR, int aR>
__m128 ADAA_POS_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    return ADAA<posrect_kernel, xR, aR, true>(s, hardClip(mul(in, drive)));
}

template <int xR, int aR>
__m128 ADAA_NEG_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    return ADAA<negrect_kernel, xR, aR, true>(s, hardClip(mul(in, drive)));
}

template __m128 ADAA_POS_WAVE<0, 1>(QuadWaveshaperState*, __m128, __m128);
template __m128 ADAA_NEG_WAVE<0, 1>(QuadWaveshaperState*, __m128, __m128);

/** 2|x| - 1 of the undriven input, DC-blocked, then driven into the soft clip. */
__m128 ADAA_SOFTRECT_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    const __m128 z = dcBlock(s, ADAA<softrect_kernel, 0, 1, false>(s, in), 2, 3);
    return softClip(mul(z, drive));
}

template <ADAAFunction fn>
__m128 WAVEFOLDER(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    return ADAA<fn, 0, 1, true>(s, mul(in, drive));
}

template __m128 WAVEFOLDER<singleFoldADAA>(QuadWaveshaperState*, __m128, __m128);
template __m128 WAVEFOLDER<dualFoldADAA>(QuadWaveshaperState*, __m128, __m128);
template __m128 WAVEFOLDER<westCoastFoldADAA>(QuadWaveshaperState*, __m128, __m128);

namespace detail {
void buildFolderTables() {
    tolerances();
    singleFolder();
    dualFolder();
    westCoastFolder();
}
}  // namespace detail

}  // namespace vlk::waveshapers
