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

/** The anti-aliasing step on registers 0 and 1, given f and F of the argument x. */
__m128 adaa(QuadWaveshaperState* s, __m128 x, __m128 f, __m128 F) {
    const Tolerances& t = tolerances();
    const __m128 dx = sub(x, s->R[0]);
    const __m128 dF = sub(F, s->R[1]);
    s->R[0] = x;
    s->R[1] = F;
    const __m128 ill = _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(dx, t.tol), _mm_cmpgt_ps(dx, t.ntol)), s->init);
    s->init = _mm_setzero_ps();
    const __m128 q = mul(dF, R(zazivi::simd::select(ill, t.tol, dx)));
    return zazivi::simd::select(ill, f, q);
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

template <int N>
__m128 fold(const FolderADAA<N>& folder, QuadWaveshaperState* s, __m128 in, __m128 drive) {
    const __m128 x = mul(in, drive);
    __m128 f, F;
    folder.evaluate(x, f, F);
    return adaa(s, x, f, F);
}

}  // namespace

__m128 ADAA_FULL_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    const __m128 x = hardClip(mul(in, drive));
    const __m128 absX = mul(sign(x), x);
    return adaa(s, x, absX, mul(mul(x, absX), set(0.5f)));
}

__m128 ADAA_POS_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    const __m128 x = hardClip(mul(in, drive));
    const __m128 f = _mm_and_ps(_mm_cmpge_ps(x, _mm_setzero_ps()), x);
    return adaa(s, x, f, mul(mul(f, f), set(0.5f)));
}

/** Keeps the negative half (it does not flip it). */
__m128 ADAA_NEG_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    const __m128 x = hardClip(mul(in, drive));
    const __m128 f = _mm_and_ps(_mm_cmple_ps(x, _mm_setzero_ps()), x);
    return adaa(s, x, f, mul(mul(f, f), set(0.5f)));
}

/** 2|x| - 1 of the undriven input, DC-blocked, then driven into the soft clip. */
__m128 ADAA_SOFTRECT_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    const __m128 absX = mul(sign(in), in);
    const __m128 f = sub(mul(set(2.f), absX), set(1.f));
    const __m128 F = sub(mul(in, absX), in);
    const __m128 z = dcBlock(s, adaa(s, in, f, F), 2, 3);
    return softClip(mul(z, drive));
}

__m128 SingleFold(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    return fold(singleFolder(), s, in, drive);
}
__m128 DualFold(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    return fold(dualFolder(), s, in, drive);
}
__m128 WestCoastFold(QuadWaveshaperState* s, __m128 in, __m128 drive) {
    return fold(westCoastFolder(), s, in, drive);
}

namespace detail {
void buildFolderTables() {
    tolerances();
    singleFolder();
    dualFolder();
    westCoastFolder();
}
}  // namespace detail

}  // namespace vlk::waveshapers
