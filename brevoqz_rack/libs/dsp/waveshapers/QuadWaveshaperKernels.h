#pragma once
// The kernels GetQuadWaveshaper hands out, by family.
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
/** Harmonic N (2 to 5) of the clipped input, DC-blocked, then driven into the soft clip. */
template <int N>
__m128 CHEBY_CORE(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 Plus12(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 Plus13(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 Plus14(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 Plus15(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 Plus12345(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 PlusSaw3(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 PlusSqr3(QuadWaveshaperState* s, __m128 in, __m128 drive);

// Antiderivative anti-aliased rectifiers and folders.
__m128 ADAA_FULL_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 ADAA_POS_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 ADAA_NEG_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 ADAA_SOFTRECT_WAVE(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 SingleFold(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 DualFold(QuadWaveshaperState* s, __m128 in, __m128 drive);
__m128 WestCoastFold(QuadWaveshaperState* s, __m128 in, __m128 drive);

/** Table-evaluated shapes (types 24 to 39), by type. */
template <WaveshaperType type>
__m128 TableEval(QuadWaveshaperState* s, __m128 in, __m128 drive);

/** Builds the tables private to single kernels, in type order. Safe to call again. */
void buildKernelTables();

}  // namespace vlk::waveshapers
