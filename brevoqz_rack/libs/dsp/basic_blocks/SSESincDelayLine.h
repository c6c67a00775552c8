#pragma once
// A delay line of COMB_SIZE samples (a power of two) read with the storage's 12-tap sinc table.
#include <cstring>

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
        const int start = (wp - n - 5) & (COMB_SIZE - 1);
        const float* taps = sinctable + 24 * row;
        float sum = 0.f;
        for (int t = 0; t < 12; ++t) sum += buffer[start + t] * taps[t];
        return sum;
    }

    alignas(16) float buffer[COMB_SIZE + guard];
    int wp{0};
    const float* sinctable;
};

}  // namespace vlk::basic_blocks::dsp
