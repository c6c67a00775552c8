#pragma once
// Runs one kernel on a fresh state with the same value in all four lanes.
#include "waveshapers/QuadWaveshaper.h"
#include "waveshapers/QuadWaveshaperKernels.h"

namespace wstest {

struct Shaper {
    vlk::waveshapers::QuadWaveshaperState state;
    vlk::waveshapers::QuadWaveshaperPtr kernel;

    explicit Shaper(vlk::waveshapers::QuadWaveshaperPtr k) : kernel(k) { state.reset(); }
    explicit Shaper(int type)
        : Shaper(vlk::waveshapers::GetQuadWaveshaper(vlk::waveshapers::WaveshaperType(type))) {}

    float operator()(float in, float drive = 1.f) {
        return zazivi::simd::lane(kernel(&state, _mm_set1_ps(in), _mm_set1_ps(drive)), 0);
    }
    bool fresh() const {
        alignas(16) int32_t m[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(m), _mm_castps_si128(state.init));
        return m[0] == -1 && m[3] == -1;
    }
};

}  // namespace wstest
