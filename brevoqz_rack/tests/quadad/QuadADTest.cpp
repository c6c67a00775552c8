// QuadAD: parameters and time entry, state, triggers and gates, links, cycles and sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ModulatorTestSupport.h"
#include "quadad/QuadAD.h"

using vlk::brevoqz_rack::quadad::QuadAD;
using zazivi::testing::ModuleFixture;

namespace {

struct QuadADTest : ::testing::Test {
    modtest::ModulatorWorld world;
    ModuleFixture f{world.model("BrevoQZQuadAD")};
    QuadAD& m = f.as<QuadAD>();

    /** Low, then one high sample per call until the first envelope ends. */
    void pulse(int input, float high = 10.f) {
        f.setInput(input, 0.f);
        f.run(1);
        f.setInput(input, high);
        f.run(1);
        f.setInput(input, 0.f);
    }
    float peak(int output, int samples) {
        float p = 0.f;
        for (int i = 0; i < samples; ++i) {
            f.run(1);
            p = std::max(p, f.output(output));
        }
        return p;
    }
};

}  // namespace

TEST_F(QuadADTest, ParametersPortsAndNames) {
    EXPECT_EQ(m.params.size(), 68u);
    EXPECT_EQ(m.paramQuantities[2]->name, "Attack 2");
    EXPECT_EQ(m.paramQuantities[27]->name, "Link 4 EOC to 1 Attack");
    EXPECT_EQ(m.paramQuantities[28]->name, "Sum 1 ENV to 2 Output");
    EXPECT_EQ(m.paramQuantities[40]->name, "Mod 1 to Attack 3");
    EXPECT_EQ(m.paramQuantities[63]->name, "Mod 4 to Decay 4");
    EXPECT_EQ(m.paramQuantities[64]->name, "Show Mod 1");
    EXPECT_EQ(m.inputInfos[0]->name, "Trigger/Gate 0");
    EXPECT_EQ(m.outputInfos[3]->name, "ENV 3");
    EXPECT_EQ(m.getName(), "QuadAD");
    EXPECT_FLOAT_EQ(m.params[0].getValue(), -5.f);
}

TEST_F(QuadADTest, TimeTextsShowAndParse) {
    auto* q = m.paramQuantities[QuadAD::ATTACK_0];
    const struct {
        float value;
        const char* text;
    } shown[] = {{0.f, " 1.000s"}, {-1.f, " 500.0ms"}, {-8.f, "   3.9ms"}};
    for (const auto& c : shown) {
        q->setValue(c.value);
        EXPECT_EQ(q->getDisplayValueString(), c.text);
    }
    const struct {
        const char* text;
        float value;
    } typed[] = {{"250ms", -2.f},
                 {"250", -2.f},
                 {"2", 1.f},
                 {"5", std::log2(5.f)},
                 {"9", std::log2(0.009f)},
                 {"ms", -8.f},
                 {"abc", -8.f},
                 {"0.001", -8.f},
                 // Only "ms" names a unit: a number above 8 is milliseconds, an "s" after it or not.
                 {"20s", std::log2(0.02f)},
                 {"9 s", std::log2(0.009f)},
                 {"8 s", 3.f},
                 {"20", std::log2(0.02f)}};
    for (const auto& c : typed) {
        q->setDisplayValueString(c.text);
        EXPECT_NEAR(q->getValue(), c.value, 1e-5f) << c.text;
    }
}

TEST_F(QuadADTest, AttackFromZeroIsSavedAndOnlyJsonTrueSetsIt) {
    m.attackFromZero = true;
    auto copy = f.roundTrip();
    EXPECT_TRUE(copy->as<QuadAD>().attackFromZero.load());
    json_t* o = json_pack("{s:i}", "attackFromZero", 1);
    m.readModuleSpecificJson(o);
    EXPECT_FALSE(m.attackFromZero.load());
    json_decref(o);
    m.attackFromZero = true;
    o = json_object();
    m.readModuleSpecificJson(o);
    EXPECT_TRUE(m.attackFromZero.load());
    json_decref(o);
}

TEST_F(QuadADTest, IdleOutputsAreZeroAndAHeldGateAtStartDoesNotFire) {
    f.run(100);
    for (int o = 0; o < 4; ++o) EXPECT_EQ(f.output(o), 0.f);
    f.setInput(0, 10.f);
    EXPECT_EQ(peak(0, 2000), 0.f);
}

TEST_F(QuadADTest, SchmittThresholdsAreInclusive) {
    f.setInput(0, 0.f);
    f.run(1);
    f.setInput(0, 0.5f);
    EXPECT_EQ(peak(0, 100), 0.f);
    f.setInput(0, 0.55f);
    EXPECT_GT(peak(0, 500), 0.f);
}

TEST_F(QuadADTest, ADReachesTenVoltsAndEnds) {
    f.setParam(QuadAD::ATTACK_0, -7.f);
    f.setParam(QuadAD::DECAY_0, -7.f);
    pulse(0);
    EXPECT_NEAR(peak(0, 1000), 10.f, 0.05f);
    f.run(2000);
    EXPECT_EQ(f.output(0), 0.f);
}

TEST_F(QuadADTest, ARHoldsWhileTheGateIsAtLeastOneVolt) {
    f.setParam(QuadAD::ATTACK_0, -7.f);
    f.setParam(QuadAD::DECAY_0, -7.f);
    f.setParam(QuadAD::ADAR_0, 1.f);
    f.setInput(0, 0.f);
    f.run(1);
    f.setInput(0, 1.f);
    f.run(4000);
    EXPECT_NEAR(f.output(0), 10.f, 1e-4f);
    f.setInput(0, 0.9f);
    f.run(4000);
    EXPECT_EQ(f.output(0), 0.f);
}

TEST_F(QuadADTest, LinkResolutionTargetsAndChainMasks) {
    const struct {
        int v[4];
        int target[4];
        int mask[4];
    } cases[] = {
        {{1, 0, 0, 0}, {1, -1, -1, -1}, {0b0011, 0b0011, 0, 0}},
        {{0, 0, 1, 1}, {-1, -1, 3, 0}, {0b1101, 0, 0b1101, 0b1101}},
        {{1, 1, 1, 0}, {1, 2, 3, -1}, {0b1111, 0b1111, 0b1111, 0b1111}},
        {{-1, 0, 0, 0}, {0, -1, -1, -1}, {0, 0, 0, 0}},
        {{1, 1, 1, -1}, {1, 2, 3, 0}, {0b1111, 0b1111, 0b1111, 0b1111}},
        {{0, 1, -1, 0}, {-1, 2, 1, -1}, {0, 0b0110, 0b0110, 0}},
    };
    for (const auto& c : cases) {
        int target[4], mask[4];
        bool targeted[4];
        QuadAD::resolveLinks(c.v, target, targeted, mask);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(target[i], c.target[i]) << i;
            EXPECT_EQ(mask[i], c.mask[i]) << i;
        }
    }
}

TEST_F(QuadADTest, ALinkStartsTheNextEnvelopeAndCycleRepeats) {
    for (int i = 0; i < 4; ++i) {
        f.setParam(QuadAD::ATTACK_0 + i, -7.f);
        f.setParam(QuadAD::DECAY_0 + i, -7.f);
    }
    f.setParam(QuadAD::LINK_0, 1.f);
    pulse(0);
    f.run(300);
    EXPECT_GT(peak(1, 3000), 9.f);

    f.setParam(QuadAD::LINK_0, -1.f);  // envelope 1 restarts itself
    pulse(0);
    f.run(3000);
    EXPECT_GT(peak(0, 3000), 9.f);
}

TEST_F(QuadADTest, SumsCascadeAndAllFourStayBounded) {
    for (int i = 0; i < 4; ++i) {
        f.setParam(QuadAD::ADAR_0 + i, 1.f);
        f.setInput(i, 0.f);
    }
    f.run(8);
    for (int i = 0; i < 4; ++i) f.setInput(i, 10.f);
    f.run(4000);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(f.output(i), 10.f, 1e-4f);
    f.setParam(QuadAD::SUM_0, 1.f);
    f.setParam(QuadAD::SUM_0 + 1, 1.f);
    f.run(16);
    EXPECT_NEAR(f.output(2), 30.f, 1e-3f);
    // All four on: the ring is opened before output 1, so nothing grows past four envelopes.
    f.setParam(QuadAD::SUM_0 + 2, 1.f);
    f.setParam(QuadAD::SUM_0 + 3, 1.f);
    f.run(48000);
    EXPECT_NEAR(f.output(0), 10.f, 1e-3f);
    EXPECT_NEAR(f.output(3), 40.f, 1e-3f);
}

// An analog envelope charges toward 1.02, not 1: at the shortest attack (a coefficient of 1) it gets
// there in one block and the output passes 10 V, to 10.2 V and no further; four summed make 40.8 V.
TEST_F(QuadADTest, AnAnalogEnvelopePeaksAtTenPointTwoVolts) {
    for (int i = 0; i < 4; ++i) {
        f.setParam(QuadAD::MODE_0 + i, 1.f);
        f.setParam(QuadAD::ATTACK_0 + i, -8.f);
        for (int k = 0; k < 4; ++k) f.setParam(QuadAD::depthParamId(QuadAD::ATTACK_0 + i, k), -1.f);
    }
    for (int k = 0; k < 4; ++k) f.setInput(QuadAD::MOD_INPUT_0 + k, 10.f);
    f.setParam(QuadAD::SUM_0, 1.f);
    f.setParam(QuadAD::SUM_0 + 1, 1.f);
    f.setParam(QuadAD::SUM_0 + 2, 1.f);
    for (int i = 0; i < 4; ++i) f.setInput(i, 0.f);
    f.run(8);
    for (int i = 0; i < 4; ++i) f.setInput(i, 10.f);
    float one = 0.f, four = 0.f;
    for (int n = 0; n < 200; ++n) {
        f.run(1);
        one = std::max(one, f.output(0));
        four = std::max(four, f.output(3));
    }
    EXPECT_FLOAT_EQ(one, 10.2f);
    EXPECT_FLOAT_EQ(four, 40.8f);
}

TEST_F(QuadADTest, OnlySumFourToOneAddsTheDelayedOutputFour) {
    for (int i : {0, 3}) {
        f.setParam(QuadAD::ADAR_0 + i, 1.f);
        f.setInput(i, 0.f);
    }
    f.setParam(QuadAD::SUM_0 + 3, 1.f);
    f.run(8);
    f.setInput(0, 10.f);
    f.setInput(3, 10.f);
    f.run(4000);
    EXPECT_NEAR(f.output(0), 20.f, 1e-3f);
}

TEST_F(QuadADTest, PolyphonicTriggersRunPerChannel) {
    f.setParam(QuadAD::ATTACK_0, -7.f);
    f.setInputs(0, {0.f, 0.f, 0.f});
    f.run(8);
    f.setInputs(0, {0.f, 10.f, 0.f});
    f.run(200);
    EXPECT_EQ(f.outputChannels(0), 3);
    EXPECT_EQ(f.output(0, 0), 0.f);
    EXPECT_GT(f.output(0, 1), 1.f);
}

TEST_F(QuadADTest, ANewTriggerInAChainSilencesTheOthersAndStartsFromTheHighest) {
    for (int i = 0; i < 2; ++i) {
        f.setParam(QuadAD::ATTACK_0 + i, -7.f);
        f.setParam(QuadAD::DECAY_0 + i, -2.f);
    }
    f.setParam(QuadAD::LINK_0, 1.f);
    pulse(0);
    // Envelope 1 rises and falls; its end starts envelope 2, whose long decay is still high.
    float level2 = 0.f;
    for (int i = 0; i < 48000 && level2 < 5.f; ++i) {
        f.run(1);
        level2 = f.output(1);
    }
    ASSERT_GT(level2, 5.f);
    pulse(0);
    EXPECT_EQ(f.output(1), 0.f);
    f.run(8);                     // the envelope plays its blocks one block late
    EXPECT_GT(f.output(0), 5.f);  // envelope 1 starts where envelope 2 was
}

TEST_F(QuadADTest, TimesModulatedFarPastTheirRangesKeepTheEnvelopesWithinTheirTravel) {
    // Every curve, with attack and decay both driven past either end by full-depth +-10 V.
    for (int shape : {0, 1, 2}) {
        for (float volts : {10.f, -10.f}) {
            f.setParam(QuadAD::A_SHAPE_0, static_cast<float>(shape));
            f.setParam(QuadAD::D_SHAPE_0, static_cast<float>(shape));
            for (int p : {QuadAD::ATTACK_0, QuadAD::DECAY_0})
                for (int k = 0; k < 4; ++k) f.setParam(QuadAD::depthParamId(p, k), volts > 0 ? 1.f : -1.f);
            for (int k = 0; k < 4; ++k) f.setInput(QuadAD::MOD_INPUT_0 + k, std::fabs(volts));
            for (int n = 0; n < 20; ++n) {
                pulse(QuadAD::TRIGGER_0);
                for (int i = 0; i < 200; ++i) {
                    f.run(1);
                    const float v = f.output(QuadAD::OUTPUT_0);
                    ASSERT_TRUE(std::isfinite(v) && v >= 0.f && v <= 10.2f)
                        << shape << " " << volts << ": " << v;
                }
            }
        }
    }
}

TEST_F(QuadADTest, NoEngineParameterIsSaidOnStandardOutput) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(f.as<QuadAD>().brevoDisplayParameterForParamId(3), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "QuadAD::brevoDisplayParameterForParamId: no engine parameter for 3\n");
}
