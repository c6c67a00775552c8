#pragma once
// The waveshaper library's shared shape: the type numbering, the per-group state a waveshape keeps
// between samples, and the kernel that maps a type to its four-lane function.
#include <zazivi/simd.hpp>

#include <cstdint>

namespace vlk::waveshapers {

/** Stored in saved state: the numbers never change. */
enum WaveshaperType : int32_t {
    wst_none = 0,
    wst_soft,
    wst_hard,
    wst_asym,
    wst_sine,
    wst_digital,
    wst_cheby2,
    wst_cheby3,
    wst_cheby4,
    wst_cheby5,
    wst_fwrectify,
    wst_poswav,
    wst_negwav,
    wst_softrect,
    wst_singlefold,
    wst_dualfold,
    wst_westfold,
    wst_add12,
    wst_add13,
    wst_add14,
    wst_add15,
    wst_add12345,
    wst_addsaw3,
    wst_addsqr3,
    wst_fuzz,
    wst_fuzzsoft,
    wst_fuzzheavy,
    wst_fuzzctr,
    wst_fuzzsoftedge,
    wst_sinpx,
    wst_sin2xpb,
    wst_sin3xpb,
    wst_sin7xpb,
    wst_sin10xpb,
    wst_2cyc,
    wst_7cyc,
    wst_10cyc,
    wst_2cycbound,
    wst_7cycbound,
    wst_10cycbound,
    wst_medium,
    wst_ojd,
    wst_softfold,
    n_ws_types
};

/** Per group of four channels, owned by the caller. */
struct alignas(16) QuadWaveshaperState {
    __m128 R[4];
    /** Per lane all ones until the first call after a reset; stateful kernels clear it. */
    __m128 init;

    /** Registers to zero, every lane of the mask to all ones: for every type alike. */
    void reset() {
        for (auto& r : R) r = _mm_setzero_ps();
        init = _mm_castsi128_ps(_mm_set1_epi32(-1));
    }
};

/** (state, input, drive) -> output, one sample of four lanes. */
using QuadWaveshaperPtr = __m128 (*)(QuadWaveshaperState*, __m128 in, __m128 drive);

/** The kernel of types 1 to 42; null for 0 and any other value. */
QuadWaveshaperPtr GetQuadWaveshaper(WaveshaperType type);

}  // namespace vlk::waveshapers
