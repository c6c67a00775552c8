#include "tarnwail/Wave4Voice.hpp"
#include "tarnwail/Waves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace lintmoor;

TEST(Wave4Voice, TriangleStartsLowPeaksInTheMiddle) {
    Wave4Voice voice;
    EXPECT_FLOAT_EQ(voice.step(0.25f, 0, true), 0.f);   // phase 0.25
    EXPECT_FLOAT_EQ(voice.step(0.25f, 0, true), 1.f);   // 0.5
    EXPECT_FLOAT_EQ(voice.step(0.25f, 0, true), 0.f);   // 0.75
    EXPECT_FLOAT_EQ(voice.step(0.25f, 0, true), -1.f);  // wraps to 0
}

TEST(Wave4Voice, NesTriangleWalksThirtyTwoLevels) {
    Wave4Voice voice;
    // 20 samples per step: the last sample of each step is clear of the band-limiting corrections.
    const float d = 1.f / (32.f * 20.f);
    std::vector<float> levels;
    for (int i = 0; i < 32 * 20; ++i) {
        const float out = voice.step(d, 1, true);
        if (i % 20 == 18) levels.push_back(out);
    }
    ASSERT_EQ(levels.size(), 32u);
    for (int m = 0; m < 32; ++m) {
        const int stair = m < 16 ? m : 31 - m;
        EXPECT_NEAR(levels[size_t(m)], float(stair) / 7.5f - 1.f, 1e-5) << "step " << m;
    }
    EXPECT_NEAR(levels[15], 1.f, 1e-5);
    EXPECT_NEAR(levels[16], 1.f, 1e-5);
    EXPECT_NEAR(levels[31], -1.f, 1e-5);
}

TEST(Wave4Voice, NesTriangleStepsAreBandLimited) {
    Wave4Voice voice;
    const float d = 1.f / (32.f * 20.f + 0.37f);
    float previous = voice.step(d, 1, true);
    float largestJump = 0.f;
    for (int i = 0; i < 700; ++i) {
        const float out = voice.step(d, 1, true);
        largestJump = std::max(largestJump, std::fabs(out - previous));
        previous = out;
    }
    // A naive staircase would jump by 1/7.5 = 0.133 within one sample.
    EXPECT_LT(largestJump, 0.12f);
}

TEST(Wave4Voice, RegisterNoisePeriodsProveTheTaps) {
    // One register clock per sample: the noise clock runs at twice the phase step.
    struct Case {
        int wave;
        int period;
    };
    for (Case c : {Case{3, 32767}, Case{4, 93}}) {
        Wave4Voice voice;
        int period = 0;
        std::set<float> levels;
        do {
            levels.insert(voice.step(0.5f, c.wave, true));
            ++period;
        } while (voice.lfsr != 1 && period <= 40000);
        EXPECT_EQ(period, c.period) << "wave " << c.wave;
        EXPECT_EQ(levels, (std::set<float>{-Wave4Voice::NOISE_LEVEL, Wave4Voice::NOISE_LEVEL}));
    }
}

TEST(Wave4Voice, PitchedNoiseCoversItsLevels) {
    Wave4Voice voice;
    std::set<float> levels;
    int period = 0;
    do {
        levels.insert(voice.step(0.5f, 2, true));
        ++period;
    } while (voice.galois != 1 && period <= 70000);
    EXPECT_EQ(period, 65535);  // the 16-bit Galois register runs its maximal length
    EXPECT_EQ(levels.size(), 3072u);
    EXPECT_NEAR(*levels.begin(), -0.749939f, 1e-6);
    EXPECT_NEAR(*levels.rbegin(), 0.749939f, 1e-6);
}

TEST(Wave4Voice, SineRunsAnOctaveUp) {
    Wave4Voice voice;
    EXPECT_NEAR(voice.step(0.125f, 5, true), 1.f, 1e-6);  // phase 1/8: sin(pi/2)
    EXPECT_NEAR(voice.step(0.125f, 5, true), 0.f, 1e-6);
    EXPECT_NEAR(voice.step(0.125f, 5, true), -1.f, 1e-6);
}

TEST(Wave4Voice, GateOffIsSilentAndFreezesEverything) {
    Wave4Voice voice;
    voice.step(0.3f, 3, true);
    const Wave4Voice before = voice;
    EXPECT_EQ(voice.step(0.3f, 3, false), 0.f);
    EXPECT_EQ(voice.phase, before.phase);
    EXPECT_EQ(voice.noiseClock, before.noiseClock);
    EXPECT_EQ(voice.lfsr, before.lfsr);
}

// A crossed 1/32 of the cycle inserts its stair step where the phase crossed it; the top of the
// stair (steps 15 to 16) has no step.
TEST(Wave4Voice, NesTriangleStepsLandWhereThePhaseCrossesThem) {
    Wave4Voice voice;
    const float out = voice.step(0.05f, WAVE4_NES_TRIANGLE, true);  // crosses 1/32 at 0.625 of the sample
    MinBlepBuffer reference;
    reference.insert(1.f / 32.f / 0.05f - 1.f, 1.f / 7.5f);
    EXPECT_FLOAT_EQ(out, reference.read() + (1.f / 7.5f - 1.f));
    for (int j = 1; j < MinBlepBuffer::LENGTH; ++j) EXPECT_FLOAT_EQ(voice.blep.read(), reference.read()) << j;

    Wave4Voice top;
    top.phase = 0.49f;
    EXPECT_FLOAT_EQ(top.step(0.03f, WAVE4_NES_TRIANGLE, true), 1.f);
    for (float c : top.blep.correction) EXPECT_EQ(c, 0.f);
}
