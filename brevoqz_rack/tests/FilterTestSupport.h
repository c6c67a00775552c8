#pragma once
// A cleared filter record with its four comb lines, and helpers to set and read lanes.
#include <array>
#include <cstring>
#include <vector>

#include "filters/QuadFilterUnitState.h"

namespace filtertest {

struct Record {
    vlk::filters::QuadFilterUnitState state;
    std::vector<float> lines[4];

    explicit Record(float sampleRate = 48000.f) {
        std::memset(&state, 0, sizeof state);
        for (int i = 0; i < 4; ++i) {
            lines[i].assign(vlk::filters::comb_line_length + vlk::filters::comb_line_tail, 0.f);
            state.delayBuffer[i] = lines[i].data();
            state.active[i] = -1;
        }
        state.sampleRate = sampleRate;
        state.sampleRateInv = 1.f / sampleRate;
    }

    /** The same coefficients in all four lanes. */
    void setC(const std::array<float, 8>& c) {
        for (int k = 0; k < 8; ++k) state.C[k] = _mm_set1_ps(c[k]);
    }

    __m128 run(vlk::filters::FilterUnitFn fn, float x) { return fn(&state, _mm_set1_ps(x)); }
};

inline float lane0(__m128 v) {
    return zazivi::simd::lane(v, 0);
}

}  // namespace filtertest
