#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>

#include "WaveshaperTestSupport.h"
#include "basic_blocks/dsp/MinimalStandardRandom.h"
#include "waveshapers/FirstUseClaim.h"

namespace {

using namespace vlk::waveshapers;
using wstest::Shaper;

TEST(TableEvalWaveshapers, ClipAndTableEnds) {
    struct Case {
        int type;
        float in, drive, expected, tolerance;
    };
    for (auto c : {Case{wst_sinpx, 1.f, 1.f, 1.f, 1e-6f}, Case{wst_sinpx, -2.f, 1.f, -1.f, 1e-6f},
                   Case{wst_sinpx, 0.5f, 1.f, 0.5f - 1.f, 1e-5f}, Case{wst_2cyc, 0.25f, 2.f, 0.f, 1e-5f},
                   Case{wst_7cycbound, 1.f, 1.f, 0.f, 1e-6f}, Case{wst_10cycbound, -1.f, 3.f, 0.f, 1e-6f},
                   Case{wst_sin3xpb, 1.f, 1.f, 1.f, 1e-6f}, Case{wst_sin3xpb, -5.f, 1.f, -1.f, 1e-6f},
                   Case{wst_sin2xpb, 0.f, 1.f, 0.f, 1e-6f}}) {
        Shaper s(c.type);
        EXPECT_NEAR(s(c.in, c.drive), c.expected, c.tolerance) << c.type << " at " << c.in;
    }
}

// Entry 0 of a "Fuzz" table: 0.9 x -1 plus a draw over [-0.1, 0.1) from the k-th output of the
// shared generator (seed 2112; the first output is 101948352).
float fuzzEntryZero(int k) {
    StorageRandom generator{2112};
    uint32_t g = 0;
    for (int i = 0; i < k; ++i) g = generator();
    return 0.9f * -1.f + std::fma(StorageRandom::unitOf(g), 0.2f, -0.1f);
}

TEST(TableEvalWaveshapers, FuzzAndFuzzSoftClipShareOneGeneratorInTheOrderOfFirstUse) {
    // Whichever of the two this process called first holds draws 1 to 1025, the other 1026 to 2050.
    Shaper fuzz(wst_fuzz), soft(wst_fuzzsoft);
    const float f = fuzz(-1.f), s = soft(-50.f);  // both read entry 0: -1 after either pre-clip
    const float first = fuzzEntryZero(1), second = fuzzEntryZero(1026);
    EXPECT_FLOAT_EQ(first, 0.9f * -1.f + std::fma(0.0474734f, 0.2f, -0.1f));
    EXPECT_TRUE((f == first && s == second) || (f == second && s == first)) << f << " " << s;
    EXPECT_NEAR(fuzz(-1.f), 0.9999f * f, 1e-6f);  // a constant decays through the DC blocker
}

TEST(TableEvalWaveshapers, TheFirstUserKeepsItsClaim) {
    // Calling type 25 first gives it the noise type 24 gets when called first, and the reverse.
    for (int firstUser : {0, 1}) {
        FirstUseClaim claim;
        EXPECT_TRUE(claim.isFirst(firstUser));
        EXPECT_FALSE(claim.isFirst(1 - firstUser));
        EXPECT_TRUE(claim.isFirst(firstUser));
    }
    // Two threads asking at once agree.
    for (int round = 0; round < 100; ++round) {
        FirstUseClaim claim;
        bool zero = false, one = false;
        std::thread a([&] { zero = claim.isFirst(0); });
        std::thread b([&] { one = claim.isFirst(1); });
        a.join();
        b.join();
        EXPECT_NE(zero, one) << round;
    }
}

TEST(TableEvalWaveshapers, SoftPreClipReachesTheTableEnd) {
    Shaper a(wst_fuzzctr), b(wst_fuzzctr);
    EXPECT_EQ(a(4.f), b(50.f));
}

}  // namespace
