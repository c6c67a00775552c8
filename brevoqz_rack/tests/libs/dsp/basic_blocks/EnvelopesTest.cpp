#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BrevoStorage.h"
#include "StorageTestSupport.h"
#include "basic_blocks/modulators/ADAREnvelope.h"
#include "basic_blocks/modulators/ADSREnvelope.h"
#include "basic_blocks/modulators/DAHDEnvelope.h"

namespace {

using namespace vlk::basic_blocks::modulators;
using ADSR = ADSREnvelope<BrevoStorage, 8, TenSecondRange>;
using DAHD = DAHDEnvelope<BrevoStorage, 8, TenSecondRange>;
using ADAR = ADAREnvelope<BrevoStorage, 8, TenSecondRange>;

struct EnvelopeTest : ::testing::Test {
    BrevoStorage storage{brevotest::testConfig()};
    EnvelopeTest() { storage.setSamplerate(48000.f); }
};

TEST_F(EnvelopeTest, IdleUntilStartedAndRampsOneBlockLate) {
    ADSR env(&storage);
    for (int i = 0; i < 20; ++i) {
        env.process(0.5f, 0.5f, 0.5f, 0.5f, 1, 1, 1, true);
        ASSERT_EQ(env.level, 0.f);
        ASSERT_EQ(env.stageCode, s_complete);
    }
    env.startAttack(0.f, 1, true);
    env.process(0.3f, 0.5f, 0.5f, 0.5f, 1, 1, 1, true);
    EXPECT_EQ(env.level, 0.f);  // the previous block's end
    const float target = env.rampEnd;
    EXPECT_GT(target, 0.f);
    for (int i = 1; i < 8; ++i) env.process(0.3f, 0.5f, 0.5f, 0.5f, 1, 1, 1, true);
    EXPECT_NEAR(env.level, target * 7 / 8, 1e-7f);
    env.process(0.3f, 0.5f, 0.5f, 0.5f, 1, 1, 1, true);
    EXPECT_EQ(env.level, target);
    EXPECT_FLOAT_EQ(env.levelCubed, target * target * target);
}

TEST_F(EnvelopeTest, AttackTimesOfTheRanges) {
    ADSR fast(&storage);
    fast.startAttack(0.f, 1, true);
    int blocks = 0;
    while (fast.stageCode == s_attack) {
        for (int i = 0; i < 8; ++i) fast.process(0.f, 0.5f, 0.5f, 0.5f, 1, 1, 1, true);
        ++blocks;
    }
    EXPECT_EQ(blocks, 24);  // 3.90625 ms is 23.4 blocks
    EXPECT_FLOAT_EQ(TenSecondRange::exponent(1.f), std::log2(10.f));
    EXPECT_NEAR(std::exp2(TwoMinuteRange::exponent(1.f)), 120.f, 1e-3f);
    EXPECT_NEAR(storage.envelope_rate_linear_nowrap(TwoMinuteRange::exponent(1.f)), 8.0 / (48000.0 * 120),
                1e-9);
}

TEST_F(EnvelopeTest, DigitalDecayEndsOnTheSustainLevel) {
    ADSR env(&storage);
    env.startAttack(0.f, 1, true);
    while (env.stageCode != s_sustain) {
        env.process(0.f, 0.f, 0.5f, 0.5f, 1, 0, 1, true);
        if (env.stageCode == s_decay) {
            EXPECT_GE(env.level, 0.5f - 1e-6f);
        }
    }
    EXPECT_EQ(env.rampEnd, 0.5f);
    for (int i = 0; i < 16; ++i) env.process(0.f, 0.f, 0.5f, 0.5f, 1, 0, 1, true);
    EXPECT_EQ(env.level, 0.5f);
}

TEST_F(EnvelopeTest, ReleaseDuringTheAttackStartsFromTheEmittedLevel) {
    for (int shape : {0, 1, 2}) {
        ADSR env(&storage);
        env.startAttack(0.f, shape, true);
        for (int i = 0; i < 64; ++i) env.process(0.4f, 0.5f, 0.5f, 0.4f, shape, shape, shape, true);
        const float before = env.level;
        float jump = 0.f, last = before;
        for (int i = 0; i < 24; ++i) {
            env.process(0.4f, 0.5f, 0.5f, 0.4f, shape, shape, shape, false);
            jump = std::max(jump, std::fabs(env.level - last));
            last = env.level;
        }
        EXPECT_EQ(env.stageCode, s_release);
        EXPECT_LT(jump, 0.02f) << shape;
    }
}

TEST_F(EnvelopeTest, EndOfCycleEmitsZeroForTenMilliseconds) {
    ADSR env(&storage);
    env.startAttack(0.f, 1, true);
    while (env.stageCode != s_eoc) env.process(0.f, 0.f, 0.5f, 0.f, 1, 1, 1, false);
    EXPECT_EQ(env.endCountdown, 480);
    for (int i = 0; i < 480; ++i) {
        env.process(0.f, 0.f, 0.5f, 0.f, 1, 1, 1, false);
        ASSERT_EQ(env.level, 0.f);
        ASSERT_EQ(env.levelCubed, 0.f);
        ASSERT_EQ(env.stageCode, i < 479 ? s_eoc : s_complete) << i;
    }
}

TEST_F(EnvelopeTest, ShapesOutsideTheCodesAreLinear) {
    EXPECT_EQ(shape(5, 0.3f), 0.3f);
    EXPECT_EQ(shape(1, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(shape(0, 0.25f), 0.5f);
    EXPECT_FLOAT_EQ(shape(2, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(inverseShape(2, 0.125f), 0.5f);
    EXPECT_FLOAT_EQ(inverseShape(0, 0.5f), 0.25f);
}

TEST_F(EnvelopeTest, AnalogADSRSettlesOnTheSustainAndEnds) {
    ADSR env(&storage);
    env.startAttack(0.f, 1, false);
    for (int i = 0; i < 48000; ++i) env.process(0.1f, 0.1f, 0.6f, 0.1f, 1, 1, 1, true);
    EXPECT_EQ(env.stageCode, s_decay);
    EXPECT_NEAR(env.level, 0.6f, 1e-3f);
    int samples = 0;
    while (env.stageCode != s_complete && env.stageCode != s_eoc && samples < 480000) {
        env.process(0.1f, 0.1f, 0.6f, 0.1f, 1, 1, 1, false);
        ++samples;
    }
    EXPECT_TRUE(env.stageCode == s_complete || env.stageCode == s_eoc);
}

TEST_F(EnvelopeTest, DAHDDelayAndStages) {
    DAHD skip(&storage), delayed(&storage);
    skip.startAttack(0.f, 1, true, 0.0001f);
    EXPECT_EQ(skip.stageCode, s_attack);
    delayed.startAttack(0.f, 1, true, 0.3f);
    EXPECT_EQ(delayed.stageCode, s_delay);
    const int delaySamples = static_cast<int>(48000 * std::exp2(TenSecondRange::exponent(0.3f)));
    for (int i = 0; i < delaySamples - 16; ++i) {
        delayed.process(0.3f, 0.2f, 0.2f, 0.2f, 1, 1, 1, false);
        ASSERT_EQ(delayed.level, 0.f) << i;
    }
    int guard = 0;
    uint8_t last = delayed.stageCode;
    std::vector<int> seen = {last};
    while (delayed.stageCode != s_complete && guard++ < 1000000) {
        delayed.process(0.3f, 0.2f, 0.2f, 0.2f, 1, 1, 1, false);
        if (delayed.stageCode != last) seen.push_back(last = delayed.stageCode);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 3, 5, 8, 9}));
}

TEST_F(EnvelopeTest, AnalogDAHDRunsThroughTheTail) {
    DAHD env(&storage);
    env.startAttack(0.f, 1, false, 0.f);
    int guard = 0;
    uint8_t last = env.stageCode;
    std::vector<int> seen = {last};
    float peak = 0.f;
    while (env.stageCode != s_complete && guard++ < 2000000) {
        env.process(0.f, 0.1f, 0.1f, 0.1f, 1, 1, 1, false);
        peak = std::max(peak, env.level);
        if (env.stageCode != last) seen.push_back(last = env.stageCode);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 5, 7, 9}));
    EXPECT_GE(peak, 1.f);  // the last attack block may overshoot on its way to 1.02
    EXPECT_LT(peak, 1.02f);
}

TEST_F(EnvelopeTest, ADARDigitalAttackDecayAndGated) {
    ADAR ad(&storage), gated(&storage);
    ad.startAttack(0.f, 1, true, false);
    gated.startAttack(0.f, 1, true, true);
    std::vector<int> adStages = {ad.stageCode}, gatedStages = {gated.stageCode};
    for (int i = 0; i < 48000; ++i) {
        ad.processScaledAD(-5.f, -5.f, 1, 1, true);
        gated.processScaledAD(-5.f, -5.f, 1, 1, i < 24000);
        if (ad.stageCode != adStages.back()) adStages.push_back(ad.stageCode);
        if (gated.stageCode != gatedStages.back()) gatedStages.push_back(gated.stageCode);
    }
    EXPECT_EQ(adStages, (std::vector<int>{1, 2, 8, 9}));
    EXPECT_EQ(gatedStages, (std::vector<int>{1, 4, 2, 8, 9}));
}

TEST_F(EnvelopeTest, ADARAnalogEnds) {
    ADAR env(&storage);
    env.startAttack(0.f, 1, false, false);
    int guard = 0;
    float peak = 0.f;
    while (env.stageCode != s_complete && guard++ < 1000000) {
        env.processScaledAD(-5.f, -5.f, 1, 1, true);
        peak = std::max(peak, env.level);
    }
    EXPECT_EQ(env.stageCode, s_complete);
    EXPECT_GT(peak, 0.99f);
}

TEST_F(EnvelopeTest, TheDigitalADSRHoldsItsSustainUnclamped) {
    // The digital curves hold the sustain as it is, past full level and below 0; the analog
    // capacitor settles on one held to 0..1.
    const struct {
        float sustain;
        bool digital;
        float level;
    } cases[] = {{1.5f, true, 1.5f},   {3.f, true, 3.f},    {1.5f, false, 1.f}, {-0.5f, true, -0.5f},
                 {-0.8f, true, -0.8f}, {-0.5f, false, 0.f}, {NAN, true, 0.f}};
    for (const auto& c : cases) {
        for (int shapeCode : {0, 1, 2}) {
            ADSR adsr(&storage);
            adsr.startAttack(0.f, shapeCode, c.digital);
            for (int i = 0; i < 20000; ++i)
                adsr.process(0.f, 0.f, c.sustain, 0.f, shapeCode, shapeCode, shapeCode, true);
            EXPECT_NEAR(adsr.level, c.level, 2e-3f) << c.sustain << " " << c.digital << " " << shapeCode;
        }
    }
}

TEST_F(EnvelopeTest, ModulationFarPastTheRangesKeepsEveryEnvelopeWithinItsTravel) {
    // Times of no number, far past either end (normalised 0..1), and sustains past their levels.
    const float nan = std::nanf("");
    struct Case {
        float time, sustain;
    };
    const Case cases[] = {{nan, 0.5f}, {1e30f, 0.5f}, {-1e30f, 0.5f}, {5.f, 0.5f},           {-5.f, 0.5f},
                          {0.2f, nan}, {0.2f, -2.f},  {0.2f, 3.f},    {-INFINITY, -INFINITY}};
    // A digital ADSR holds a sustain past 0..1 as it is (an infinite one too, until its gate has
    // been low for two blocks); every other envelope stays within 0..1.02.
    auto check = [](const auto& env, const char* kind, const Case& c, int shapeCode, bool digital, int i,
                    float bottom = 0.f, float top = 1.02f) {
        ASSERT_TRUE(std::isfinite(env.level) && env.level >= bottom && env.level <= top)
            << kind << " time " << c.time << " sustain " << c.sustain << " shape " << shapeCode << " digital "
            << digital << " sample " << i << ": " << env.level;
    };
    for (const Case& c : cases) {
        for (int shapeCode : {0, 1, 2}) {
            for (bool digital : {true, false}) {
                ADSR adsr(&storage);
                DAHD dahd(&storage);
                ADAR adar(&storage);
                adsr.startAttack(0.f, shapeCode, digital);
                dahd.startAttack(0.f, shapeCode, digital, c.time);
                adar.startAttack(0.f, shapeCode, digital, false);
                const float exponent = TenSecondRange::exponent(c.time);
                for (int i = 0; i < 4000; ++i) {
                    const bool gate = i < 2000;
                    adsr.process(c.time, c.time, c.sustain, c.time, shapeCode, shapeCode, shapeCode, gate);
                    dahd.process(c.time, c.time, c.time, c.time, shapeCode, shapeCode, shapeCode, false);
                    adar.processScaledAD(exponent, exponent, shapeCode, shapeCode, gate);
                    const bool held = digital && !std::isnan(c.sustain);
                    if (!held || std::isfinite(c.sustain) || i >= 2016)
                        check(adsr, "ADSR", c, shapeCode, digital, i,
                              held && std::isfinite(c.sustain) ? std::fmin(0.f, c.sustain) : 0.f,
                              held && c.sustain > 1.f ? 1.02f * c.sustain : 1.02f);
                    check(dahd, "DAHD", c, shapeCode, digital, i);
                    check(adar, "ADAR", c, shapeCode, digital, i);
                }
            }
        }
    }
}

}  // namespace
