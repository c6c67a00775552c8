#pragma once
// A cleared filter record with its four comb lines, and helpers to set and read lanes.
#include <algorithm>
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

#include <cmath>

#include "filters/FilterCoefficientMaker.h"

namespace filtertest {

/** A filter of one type and subtype with fixed coefficients, as the response plotter runs one. */
struct Filter {
    Record record;
    vlk::filters::FilterCoefficientMaker<vlk::filters::detail::BasicTuningProvider> maker;
    vlk::filters::FilterUnitFn unit;

    Filter(int type, int subtype, float cutoff, float resonance, float sampleRate = 48000.f)
        : record(sampleRate) {
        maker.sampleRate = sampleRate;
        maker.sampleRateInv = 1.f / sampleRate;
        maker.MakeCoeffs(cutoff, resonance, vlk::filters::FilterType(type), subtype, nullptr, false);
        for (int k = 0; k < 8; ++k) {
            record.state.C[k] = _mm_set1_ps(maker.C[k]);
            record.state.dC[k] = _mm_set1_ps(maker.dC[k]);
        }
        unit = vlk::filters::GetQFPtrFilterUnit(vlk::filters::FilterType(type), subtype);
    }

    float step(float x) { return lane0(unit(&record.state, _mm_set1_ps(x))); }

    /** Steady-state peak of the output for a unit sine of hz. */
    float toneGain(float hz, float amplitude = 0.1f) {
        const float sr = record.state.sampleRate;
        const int settle = static_cast<int>(sr * 0.2f), measure = static_cast<int>(sr * 0.1f);
        float peak = 0.f;
        for (int i = 0; i < settle + measure; ++i) {
            const float y = step(amplitude * std::sin(2.f * float(M_PI) * hz * i / sr));
            if (i >= settle) peak = std::max(peak, std::fabs(y));
        }
        return peak / amplitude;
    }
};

}  // namespace filtertest
