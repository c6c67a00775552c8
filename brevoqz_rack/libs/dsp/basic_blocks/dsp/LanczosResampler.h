#pragma once
// Converts a stereo stream between two fixed rates with an 8-tap Lanczos (a = 4) interpolator read
// from precomputed kernel tables. The owner pushes input samples until inputsNeeded says a draw can
// be made, draws 2 * BLOCK_SIZE output samples, then rebases the phases.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <zazivi/simd.hpp>

namespace vlk::basic_blocks::dsp {

// The kernel sampled at 8192 steps between taps, with each row's difference to the next for linear
// interpolation between steps. One copy per process, built by the first resampler.
struct LanczosTables {
    static constexpr size_t kSteps = 8192;
    static constexpr size_t kTaps = 8;
    alignas(16) float table[kSteps + 1][kTaps];
    alignas(16) float tableDX[kSteps + 1][kTaps];

    // Built on first use; the initialisation of a function-local static is safe when several threads
    // build their first resampler at once.
    static const LanczosTables& get();

  private:
    LanczosTables();
};

template <int BLOCK_SIZE>
struct LanczosResampler {
    static constexpr size_t A = 4;
    static constexpr size_t BUFFER_SZ = 4096;
    static constexpr size_t OUTPUT_SZ = 2 * BLOCK_SIZE;

    // Each sample is stored twice, BUFFER_SZ apart, so eight consecutive samples read without wrapping.
    alignas(16) float input[2][BUFFER_SZ * 2]{};
    int wp{0};
    float sri, sro;
    double phaseI{0}, phaseO{0};
    double dPhaseI{1.0}, dPhaseO;
    const LanczosTables& tables;
    // How far behind the newest input each output of a draw reads, less the draw's start: i dPhaseO.
    double drawSteps[OUTPUT_SZ];

    LanczosResampler(float inputRate, float outputRate)
        : sri(inputRate),
          sro(outputRate),
          dPhaseO(static_cast<double>(inputRate / outputRate)),
          tables(LanczosTables::get()) {
        for (size_t i = 0; i < OUTPUT_SZ; ++i) drawSteps[i] = static_cast<double>(i) * dPhaseO;
    }

    void pushSample(float left, float right) {
        input[0][wp] = left;
        input[0][wp + BUFFER_SZ] = left;
        input[1][wp] = right;
        input[1][wp + BUFFER_SZ] = right;
        wp = (wp + 1) & static_cast<int>(BUFFER_SZ - 1);
        phaseI += dPhaseI;
    }

    // Input samples still to push before n output samples can be drawn.
    size_t inputsNeeded(size_t n) const {
        const double needed = 6.0 - ((phaseI - phaseO) - static_cast<double>(n) * dPhaseO);
        return needed > 0.0 ? static_cast<size_t>(needed) : 0;
    }

    void populateNextBlockSizeOS(float* left, float* right) { populate<true, true>(left, right); }
    // The same draw of one side only; the other side's samples are not read.
    void populateNextBlockSizeOSLeft(float* left) { populate<true, false>(left, nullptr); }
    void populateNextBlockSizeOSRight(float* right) { populate<false, true>(nullptr, right); }

    void rebasePhases() {
        phaseI -= phaseO;
        phaseO = 0;
    }

  private:
    template <bool Left, bool Right>
    void populate(float* left, float* right) {
        static_assert(OUTPUT_SZ % 4 == 0);
        const double back = phaseI - phaseO;
        const double newest = static_cast<double>(wp);
        for (size_t j = 0; j < OUTPUT_SZ; j += 4) {
            __m128 l[4], r[4];
            for (size_t k = 0; k < 4; ++k) read<Left, Right>(newest - (back - drawSteps[j + k]), l[k], r[k]);
            if constexpr (Left) _mm_storeu_ps(left + j, sumLanes(l));
            if constexpr (Right) _mm_storeu_ps(right + j, sumLanes(r));
        }
        phaseO += static_cast<double>(OUTPUT_SZ) * dPhaseO;
    }

    // The input at position t - 1: ring[idx - 1] at frac 0, tending to ring[idx] as frac nears 1.
    // Gives each wanted side's eight products summed pairwise into four lanes.
    template <bool Left, bool Right>
    void read(double t, __m128& left, __m128& right) const {
        int32_t whole;
        const double b = floorOf(t, whole);
        size_t idx = static_cast<size_t>(whole & static_cast<int32_t>(BUFFER_SZ - 1));
        if (idx <= A) idx += BUFFER_SZ;
        const double frac = t - b;
        const double x = (1.0 - frac) * static_cast<double>(LanczosTables::kSteps);
        // x is in (0, kSteps]: the signed conversion gives the same whole part in fewer steps.
        const int32_t xi = static_cast<int32_t>(x);
        const float xf = static_cast<float>(x - static_cast<double>(xi));

        const __m128 w = _mm_set1_ps(xf);
        const float* row = tables.table[xi];
        const float* dx = tables.tableDX[xi];
        const __m128 k0 = _mm_add_ps(_mm_load_ps(row), _mm_mul_ps(w, _mm_load_ps(dx)));
        const __m128 k1 = _mm_add_ps(_mm_load_ps(row + 4), _mm_mul_ps(w, _mm_load_ps(dx + 4)));
        if constexpr (Left) left = products(k0, k1, &input[0][idx - A]);
        if constexpr (Right) right = products(k0, k1, &input[1][idx - A]);
    }
    // std::floor for the ring positions, which stay within a few ring lengths of zero, with the same
    // whole number as an integer; -0 gives +0, which indexes and subtracts alike. 32-bit wholes: a
    // 64-bit conversion is a library call on 32-bit ARM.
    static double floorOf(double t, int32_t& whole) {
        whole = static_cast<int32_t>(t);
        const double d = static_cast<double>(whole);
        if (!(t < d)) return d;
        whole -= 1;
        return d - 1.0;
    }
    static __m128 products(__m128 k0, __m128 k1, const float* x) {
        return _mm_add_ps(_mm_mul_ps(k0, _mm_loadu_ps(x)), _mm_mul_ps(k1, _mm_loadu_ps(x + 4)));
    }
    // Four outputs at once, each (s0 + s1) + (s2 + s3) of its own lanes s, the order one output at a
    // time would add them. The voice feeding this pushes 16-bit steps and the kernel's nonzero
    // weights are above 1e-33, so no partial sum lands in the denormal range, where the targets'
    // lanes would part from their scalar adds.
    static __m128 sumLanes(const __m128* s) {
        const __m128 ab = _mm_add_ps(_mm_shuffle_ps(s[0], s[1], _MM_SHUFFLE(2, 0, 2, 0)),
                                     _mm_shuffle_ps(s[0], s[1], _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128 cd = _mm_add_ps(_mm_shuffle_ps(s[2], s[3], _MM_SHUFFLE(2, 0, 2, 0)),
                                     _mm_shuffle_ps(s[2], s[3], _MM_SHUFFLE(3, 1, 3, 1)));
        return _mm_add_ps(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)),
                          _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1)));
    }
};

}  // namespace vlk::basic_blocks::dsp
