#pragma once
// A delay line of COMB_SIZE samples (a power of two) read with the storage's 12-tap sinc table.
#include <cstring>

#include <zazivi/simd.hpp>

namespace vlk::basic_blocks::dsp {

template <int COMB_SIZE>
struct SSESincDelayLine {
    static constexpr int comb_size = COMB_SIZE;
    static constexpr int guard = 16;
    static_assert((COMB_SIZE & (COMB_SIZE - 1)) == 0, "a power of two");

    explicit SSESincDelayLine(const float* sinctable) : sinctable(sinctable) { clear(); }

    void clear() {
        std::memset(buffer, 0, sizeof(buffer));
        wp = 0;
    }

    void write(float v) {
        wp = (wp + 1) & (COMB_SIZE - 1);
        buffer[wp] = v;
        if (wp < guard) buffer[wp + COMB_SIZE] = v;
    }

    /**
     * The 12-tap windowed-sinc read at a delay of d samples after the newest write, from a table of
     * 24 floats a row (12 taps, then their differences), row = (1 - fraction) * 256. The taps start
     * five samples before the integer delay. From a delay of COMB_SIZE - 5 on, the oldest taps read
     * overwritten memory.
     */
    float read(float d) const {
        const int n = static_cast<int>(d);
        const float f = d - static_cast<float>(n);
        const int row = static_cast<int>((1.f - f) * 256.f);
        const float* x = buffer + ((wp - n - 5) & (COMB_SIZE - 1));
        const float* taps = sinctable + 24 * row;
        // Three four-lane products, then lanes (0 + 2) + (1 + 3): the same order on every target.
        __m128 sum = _mm_mul_ps(_mm_loadu_ps(x), _mm_loadu_ps(taps));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(x + 4), _mm_loadu_ps(taps + 4)));
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(x + 8), _mm_loadu_ps(taps + 8)));
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, sum);
        return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
    }

    alignas(16) float buffer[COMB_SIZE + guard];
    int wp{0};
    const float* sinctable;
};

}  // namespace vlk::basic_blocks::dsp
