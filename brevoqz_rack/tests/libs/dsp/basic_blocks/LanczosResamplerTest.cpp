#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "basic_blocks/dsp/LanczosResampler.h"

using vlk::basic_blocks::dsp::LanczosResampler;
using vlk::basic_blocks::dsp::LanczosTables;

namespace {
using Resampler = LanczosResampler<8>;
constexpr double kPi = 3.141592653589793;
}  // namespace

TEST(LanczosResampler, KernelTablesPassThroughTheirTaps) {
    const auto& t = LanczosTables::get();
    EXPECT_EQ(&t, &LanczosTables::get());  // one copy
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(t.table[0][k], k == 4 ? 1.f : 0.f, 1e-7) << k;
        EXPECT_NEAR(t.table[8192][k], k == 3 ? 1.f : 0.f, 1e-7) << k;
        EXPECT_EQ(t.tableDX[100][k], t.table[101][k] - t.table[100][k]);
    }
    float sum = 0;
    for (int k = 0; k < 8; ++k) sum += t.table[4096][k];
    EXPECT_NEAR(sum, 1.f, 0.02f);
}

TEST(LanczosResampler, NeedsDrawsAndReadsOneBehindAtWholePositions) {
    auto r = std::make_unique<Resampler>(48000.f, 96000.f);
    EXPECT_EQ(r->inputsNeeded(16), 14u);
    EXPECT_EQ(r->dPhaseO, 0.5);

    // Equal rates, whole phases: output j reads the input one position behind its read point.
    auto same = std::make_unique<Resampler>(48000.f, 48000.f);
    for (int i = 0; i < 100; ++i) same->pushSample(static_cast<float>(i + 1), -static_cast<float>(i + 1));
    same->phaseO = 50;
    float left[16], right[16];
    same->populateNextBlockSizeOS(left, right);
    for (int j = 0; j < 16; ++j) {
        EXPECT_NEAR(left[j], static_cast<float>(50 + j), 1e-3) << j;
        EXPECT_NEAR(right[j], -static_cast<float>(50 + j), 1e-3) << j;
    }
    EXPECT_EQ(same->phaseO, 66.0);
    same->rebasePhases();
    EXPECT_EQ(same->phaseO, 0.0);
    EXPECT_EQ(same->phaseI, 34.0);
}

TEST(LanczosResampler, ConstantsAndSinesComeThroughAcrossTheRingsWrap) {
    struct Case {
        float out;
        float level;
        double hz;
    };
    for (const auto& c : {Case{96000.f, 0.7f, 0.0}, Case{88200.f, 1.f, 1000.0}, Case{96000.f, 1.f, 3000.0},
                          Case{192000.f, 1.f, 500.0}}) {
        auto r = std::make_unique<Resampler>(48000.f, c.out);
        long n = 0;  // input samples pushed
        auto input = [&](double pos) { return c.level * std::cos(2 * kPi * c.hz * pos / 48000.0); };
        double worst = 0;
        // Several times around the 4096-sample ring.
        for (int block = 0; block < 3000; ++block) {
            while (r->inputsNeeded(16) > 0) {
                const float x = static_cast<float>(input(static_cast<double>(n)));
                r->pushSample(x, x);
                ++n;
            }
            const double start = static_cast<double>(n) - (r->phaseI - r->phaseO);
            float left[16], right[16];
            r->populateNextBlockSizeOS(left, right);
            r->rebasePhases();
            if (block < 2) continue;
            for (int j = 0; j < 16; ++j) {
                // Output j interpolates the input one position before its read point.
                const double expected = input(start + j * r->dPhaseO - 1.0);
                worst = std::max(worst, std::fabs(left[j] - expected));
                ASSERT_EQ(left[j], right[j]);
            }
        }
        EXPECT_LT(worst, c.hz > 2000 ? 6e-3 : 4e-3) << c.out << " " << c.hz;
    }
}
