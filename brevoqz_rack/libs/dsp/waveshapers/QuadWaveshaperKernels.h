#pragma once
// The kernels GetQuadWaveshaper hands out, by family, and the functions they are built from.
#include "QuadWaveshaper.h"

namespace vlk::waveshapers {

// Saturators, clippers, harmonic and digital shapes.
__m128 CLIP(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 TANH(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 ASYM_SSE2(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 SINUS_SSE2(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 DIGI_SSE2(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 VORSAT(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 OJD(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 SoftOneFold(QuadWaveshaperState* s, __m128 in, __m128 drive);

/** Chebyshev polynomials T2 to T5. */
__m128 cheb2_kernel(__m128 x);
__m128 cheb3_kernel(__m128 x);
__m128 cheb4_kernel(__m128 x);
__m128 cheb5_kernel(__m128 x);
/** The harmonic of the clipped input, DC-blocked, then driven into the soft clip. */
template <__m128 (*kernel)(__m128), bool dcBlock>
__m128 CHEBY_CORE(QuadWaveshaperState* s, __m128 in, __m128 drive);

__m128 Plus12(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 Plus13(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 Plus14(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 Plus15(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 Plus12345(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 PlusSaw3(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 PlusSqr3(QuadWaveshaperState* s, __m128 in, __m128 drive);

// Antiderivative anti-aliased rectifiers and folders.
/** A function with its antiderivative: writes f(x) and F(x). */
using ADAAFunction = void (*)(__m128 x, __m128& f, __m128& F);
void fwrect_kernel(__m128 x, __m128& f, __m128& F);
void posrect_kernel(__m128 x, __m128& f, __m128& F);
void negrect_kernel(__m128 x, __m128& f, __m128& F);
void softrect_kernel(__m128 x, __m128& f, __m128& F);
void singleFoldADAA(__m128 x, __m128& f, __m128& F);
void dualFoldADAA(__m128 x, __m128& f, __m128& F);
void westCoastFoldADAA(__m128 x, __m128& f, __m128& F);
/** The slope of F between the previous argument (register xR, its F in register aR) and x. */
template <ADAAFunction fn, int xR, int aR, bool updateInit>
__m128 ADAA(QuadWaveshaperState* s, __m128 x);

__m128 ADAA_FULL_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive);
template <int xR, int aR>
__m128 ADAA_POS_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive);
template <int xR, int aR>
__m128 ADAA_NEG_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 ADAA_SOFTRECT_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive);
template <ADAAFunction fn>
__m128 WAVEFOLDER(QuadWaveshaperState* s, __m128 in, __m128 drive);

// Table-evaluated shapes: table functions over [-1, 1], called only while a table is built.
float SinPlusX(float x);
template <int n>
float SinNX(float x);
template <int n>
float SinNXBound(float x);
template <int n>
float SinNXPlusXBound(float x);
/** The fuzzes draw fixed-seed noise, one generator per function. */
template <int S>
float FuzzTable(float x);
float FuzzEdgeTable(float x);
float FuzzCtrTable(float x);
/** Pre-clip, a table of fn over N + 1 points read with the unit-range lookup, optional DC blocker. */
template <float (*fn)(float), int N, QuadWaveshaperPtr preClip, bool dcBlock>
__m128 TableEval(QuadWaveshaperState* s, __m128 in, __m128 drive);

/** Builds the tables private to single kernels, in type order. Safe to call again. */
void buildKernelTables();

}  // namespace vlk::waveshapers
