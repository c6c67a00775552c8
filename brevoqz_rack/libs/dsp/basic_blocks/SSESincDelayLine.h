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

    alignas(16) float buffer[COMB_SIZE + guard];
    int wp{0};
    const float* sinctable;
};

}  // namespace vlk::basic_blocks::dsp
