#include "WavetableDesign.hpp"
#include "pelmo/WavetableData.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using rivor::wav_integrated_waves;

namespace {
const int16_t* wave(int bank, int w) {
    return wav_integrated_waves + (bank * 16 + w) * 260;
}
}  // namespace

// The committed table is what the designer produces (within one step of libm's rounding).
TEST(WavetableData, IsTheDesignersOutput) {
    const std::vector<int16_t> designed = copperlad_tools::designTable();
    ASSERT_EQ(designed.size(), 49920u);
    for (size_t i = 0; i < designed.size(); ++i)
        ASSERT_LE(std::abs(designed[i] - wav_integrated_waves[i]), 1) << "sample " << i;
}

TEST(WavetableData, EveryCycleIsZeroMeanBoundedAndGuarded) {
    for (int b = 0; b < 12; ++b) {
        for (int w = 0; w < 16; ++w) {
            const int16_t* s = wave(b, w);
            // Guard samples repeat the start, so a 4-point read from any position stays inside.
            for (int k = 0; k < 4; ++k) EXPECT_EQ(s[256 + k], s[k]) << b << "/" << w;
            int peak = 0;
            for (int k = 0; k < 256; ++k) {
                int step = s[(k + 1) % 256] - s[k];
                peak = std::max(peak, std::abs(step));
                // The voice plays the step x 2^-9: no wave above full scale (5 V).
                ASSERT_LE(std::abs(step), 512) << b << "/" << w << " at " << k;
            }
            // The running sum closes the cycle: the wave is zero-mean.
            EXPECT_EQ(s[256], s[0]);
            EXPECT_GT(peak, 100) << b << "/" << w;  // nothing silent
        }
    }
}

TEST(WavetableData, NeighbouringWavesMorph) {
    // Within a bank consecutive waves differ less than the bank's ends do.
    for (int b = 0; b < 12; ++b) {
        auto distance = [&](int x, int y) {
            long d = 0;
            for (int k = 0; k < 256; ++k) {
                int sx = wave(b, x)[(k + 1) % 256] - wave(b, x)[k];
                int sy = wave(b, y)[(k + 1) % 256] - wave(b, y)[k];
                d += std::abs(sx - sy);
            }
            return d;
        };
        EXPECT_LT(distance(7, 8), distance(0, 15)) << b;
    }
}
