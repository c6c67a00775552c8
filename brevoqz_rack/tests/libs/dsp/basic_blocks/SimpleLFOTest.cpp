#include <gtest/gtest.h>

#include <cmath>

#include "BrevoStorage.h"
#include "StorageTestSupport.h"
#include "basic_blocks/dsp/PanLaws.h"
#include "basic_blocks/modulators/SimpleLFO.h"

namespace {

using LFO = vlk::basic_blocks::modulators::SimpleLFO<BrevoStorage, 8>;

struct SimpleLFOTest : ::testing::Test {
    BrevoStorage storage{brevotest::testConfig()};
    SimpleLFOTest() { storage.setSamplerate(48000.f); }
};

TEST_F(SimpleLFOTest, RateZeroIsOneHertz) {
    LFO lfo(&storage, 17);
    lfo.process_block(0.f, 0.f, LFO::RAMP_UP, false);
    EXPECT_NEAR(lfo.cyclePhase, 1.f / 6000.f, 1e-9f);
    lfo.process_block(0.f, 0.f, LFO::RAMP_UP, true);
    EXPECT_NEAR(lfo.cyclePhase, 0.f, 1e-9f);
}

TEST_F(SimpleLFOTest, WrapsOnlyAboveOneAndStepsInsideTheBlock) {
    LFO lfo(&storage, 17);
    lfo.cyclePhase = 1.f - 1.f / 6000.f;
    lfo.process_block(0.f, 0.f, LFO::PULSE, false);
    EXPECT_LE(lfo.cyclePhase, 1.f);  // reaching 1 does not wrap
    lfo.blockEndValue = -1.f;
    lfo.cyclePhase = 1.f - 1.f / 6000.f + 3e-7f;  // wraps to just above 0
    lfo.process_block(0.f, 0.f, LFO::PULSE, false);
    EXPECT_LT(lfo.cyclePhase, 1e-6f);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(lfo.blockOutput[i], -1.f);  // n saturates at 7
    EXPECT_EQ(lfo.blockOutput[7], 1.f);
}

TEST_F(SimpleLFOTest, PulseWidthFollowsTheDeform) {
    struct Case {
        float phase, deform, value;
    };
    for (auto c : {Case{0.25f, 0.f, 1.f}, Case{0.75f, 0.f, -1.f}, Case{0.95f, 1.f, 1.f}}) {
        LFO lfo(&storage, 3);
        lfo.cyclePhase = c.phase;
        lfo.process_block(-30.f, c.deform, LFO::PULSE, false);
        EXPECT_EQ(lfo.blockEndValue, c.value);
    }
}

TEST_F(SimpleLFOTest, RandomTriggerPulsesByDeform) {
    auto pulses = [&](float deform) {
        LFO lfo(&storage, 99);
        int count = 0;
        for (int b = 0; b < 48000; ++b) {  // 8 s at 10 Hz: 80 cycles
            lfo.process_block(std::log2(10.f), deform, LFO::RANDOM_TRIGGER, false);
            if (lfo.blockEndValue == 1.f && lfo.blockOutput[0] == -1.f) ++count;
        }
        return count;
    };
    EXPECT_EQ(pulses(-1.f), 0);
    EXPECT_NEAR(pulses(1.f), 80, 1);
    EXPECT_NEAR(pulses(0.f), 40, 15);
}

TEST_F(SimpleLFOTest, SeedsAndDisplayRepeat) {
    LFO a(&storage, 2147483647ul * 2), b(&storage, 1);  // unsigned long is 32 bits on the target
    EXPECT_EQ(a.noiseValue, b.noiseValue);
    LFO c(&storage, 5), d(&storage, 77);
    c.attackForDisplay(LFO::SMOOTH_NOISE);
    d.attackForDisplay(LFO::SINE);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.noiseHistory[i], d.noiseHistory[i]);
    for (int i = 0; i < 100; ++i) {
        c.process_block(3.f, 0.5f, LFO::SMOOTH_NOISE, false);
        d.process_block(3.f, 0.5f, LFO::SMOOTH_NOISE, false);
        ASSERT_EQ(c.blockEndValue, d.blockEndValue);
    }
    LFO bounded(&storage, 123);
    for (int i = 0; i < 1000; ++i) {
        const float r = bounded.randomSource();
        ASSERT_GE(r, -1.f);
        ASSERT_LT(r, 1.f);
    }
}

TEST_F(SimpleLFOTest, ShapesAtQuarterCycle) {
    struct Case {
        int shape;
        float value;
    };
    for (auto c : {Case{LFO::SINE, 1.f}, Case{LFO::RAMP_UP, -0.5f}, Case{LFO::RAMP_DOWN, 0.5f},
                   Case{LFO::TRIANGLE, 1.f}, Case{9, 0.f}}) {
        LFO lfo(&storage, 1);
        lfo.cyclePhase = 0.25f - 1.f / 6000.f;
        lfo.process_block(0.f, 0.f, c.shape, false);
        EXPECT_NEAR(lfo.blockEndValue, c.value, 1e-3f) << c.shape;
        EXPECT_NEAR(lfo.blockOutput[7], c.value * 7 / 8, 1e-3f);
    }
}

TEST_F(SimpleLFOTest, PhasesFarOutsideTheCycleComeBackInOneBlock) {
    struct Case {
        float rate;
        float offset;
    };
    // A rate modulated far up (many cycles per block), offsets of many cycles and of no number.
    for (auto c : {Case{60.f, 0.f}, Case{0.f, 1e9f}, Case{0.f, -1e9f}, Case{0.f, NAN}, Case{0.f, INFINITY}}) {
        LFO lfo(&storage, 5);
        for (int b = 0; b < 4; ++b) {
            lfo.shiftPhaseOffset(c.offset + static_cast<float>(b));
            lfo.process_block(c.rate, 0.f, LFO::RAMP_UP, false);
            EXPECT_GE(lfo.cyclePhase, 0.f) << c.rate << " " << c.offset;
            EXPECT_LE(lfo.cyclePhase, 1.f) << c.rate << " " << c.offset;
            EXPECT_LE(std::fabs(lfo.blockEndValue), 1.f);
        }
    }
}

TEST_F(SimpleLFOTest, NoiseCorrelationFollowsTheDeformPastItsKnob) {
    // One noise step from a cleared filter with a draw of 0.5 gives (1 - k)^2 x 0.5 / sqrt(1 - k),
    // k = 2a - a^2, a = 0.64 |deform|. Past the knob the correlation is followed; only the filter's
    // two edges hold k, just below 1 (deform +-1.5625) and just above -1 (past +-3.7722).
    constexpr float kEdge = 0.99999994f;
    struct Case {
        float deform;
        double k;
    };
    const Case cases[] = {{0.f, 0.0},    {1.f, 0.8704},    {1.25f, 0.96},      {-1.25f, 0.96},
                          {2.5f, 0.64},  {-3.75f, -0.96},  {1.5625f, kEdge},   {-1.5625f, kEdge},
                          {8.f, -kEdge}, {-1e30f, -kEdge}, {INFINITY, -kEdge}, {NAN, 0.0}};
    for (const Case& c : cases) {
        LFO lfo(&storage, 3);
        lfo.randomSource = [] { return 0.5f; };
        lfo.noiseState[0] = lfo.noiseState[1] = 0.f;
        lfo.cyclePhase = 1.f;
        lfo.process_block(0.f, c.deform, LFO::SH_NOISE, false);
        const double expected = (1 - c.k) * (1 - c.k) * 0.5 / std::sqrt(1 - c.k);
        // the level compensation is an 8-bit estimate
        EXPECT_NEAR(lfo.noiseValue, expected, 4e-3 * expected + 1e-6) << c.deform;
    }
}

TEST_F(SimpleLFOTest, NoisePastTheFarEdgeStaysFiniteAndIsForgottenInACycle) {
    for (int shape : {LFO::SMOOTH_NOISE, LFO::SH_NOISE}) {
        for (float deform : {-8.f, 8.f, 4.f, INFINITY, NAN}) {
            LFO lfo(&storage, 11);
            for (int b = 0; b < 20000; ++b) {
                lfo.process_block(std::log2(200.f), deform, shape, false);
                ASSERT_TRUE(std::isfinite(lfo.blockEndValue)) << shape << " " << deform << " block " << b;
            }
            // 200 Hz is a cycle of 30 blocks, a noise step each: five cycles later the four steps the
            // smooth noise draws through are all uncorrelated again.
            for (int b = 0; b < 150; ++b) lfo.process_block(std::log2(200.f), 0.f, shape, false);
            for (int b = 0; b < 2000; ++b) {
                lfo.process_block(std::log2(200.f), 0.f, shape, false);
                EXPECT_LT(std::fabs(lfo.blockEndValue), 8.f) << shape << " " << deform;
            }
        }
    }
}

TEST(PanLaws, TruncatedSeries) {
    float s, c;
    vlk::basic_blocks::dsp::pan_laws::sinCos(s, c, 0.f);
    EXPECT_EQ(s, 0.f);
    EXPECT_NEAR(c, 1.0045f, 1e-4f);
    vlk::basic_blocks::dsp::pan_laws::sinCos(s, c, 0.78539819f);
    EXPECT_EQ(s, c);
    EXPECT_NEAR(s, 0.7071f, 1e-3f);
}

}  // namespace
