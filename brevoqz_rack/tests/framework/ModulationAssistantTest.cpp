// Knob values plus four modulation inputs into per-channel values.
#include <gtest/gtest.h>

#include <cmath>

#include "FrameworkTestSupport.h"
#include "framework/ModulationAssistant.h"

using qztest::TestQZModule;
using Assistant = vlk::brevoqz_rack::modules::ModulationAssistant<TestQZModule, TestQZModule::NP, 0, 4, 0>;

namespace {

class ModulationAssistantTest : public ::testing::Test {
  protected:
    ModulationAssistantTest() { a.initialize(&m); }
    void depth(int p, int input, float d) { m.params[TestQZModule::depthParamId(p, input)].setValue(d); }
    void knob(int p, float v) { m.params[p].setValue(v); }
    void modInput(int input, std::vector<float> volts) {
        auto& port = m.inputs[TestQZModule::MOD_INPUT + input];
        port.channels = static_cast<uint8_t>(volts.size());
        for (size_t c = 0; c < volts.size(); ++c) port.voltages[c] = volts[c];
    }
    void channels(int n) { m.inputs[TestQZModule::POLY_INPUT].channels = static_cast<uint8_t>(n); }
    void block() {
        a.setupMatrix(&m);
        a.updateValues(&m);
    }

    TestQZModule m{false};
    Assistant a;
};

}  // namespace

TEST_F(ModulationAssistantTest, WithoutInputsEveryChannelTakesTheKnob) {
    depth(0, 0, 1.f);
    for (int n : {1, 4}) {
        channels(n);
        block();
        for (int c = 0; c < n; ++c) {
            EXPECT_EQ(a.values[0][c], 0.5f);
            EXPECT_EQ(a.modAmounts[0][c], 0.f);
        }
        EXPECT_EQ(a.shownValue(0), 0.f);
        EXPECT_FALSE(a.paramActive[0]);
    }
}

TEST_F(ModulationAssistantTest, DepthTimesRangeTimesATenthOfTheVoltageNothingClamped) {
    const struct {
        int param;
        float knob, depth, volts, value, display;
    } cases[] = {
        {0, 0.5f, 1.f, 10.f, 1.5f, 1.f},     // range 0..1: whole range up, past the maximum
        {0, 0.5f, -0.5f, 10.f, 0.f, -0.5f},  // half the range down
        {1, 0.f, 1.f, -5.f, -2.f, -0.5f},    // range -2..2
        {2, 10.f, 0.25f, 2.f, 15.f, 0.05f},  // range 0..100
    };
    for (const auto& c : cases) {
        for (int p = 0; p < TestQZModule::NP; ++p) depth(p, 2, 0.f);
        knob(c.param, c.knob);
        depth(c.param, 2, c.depth);
        modInput(2, {c.volts});
        for (int n : {1, 4}) {
            channels(n);
            block();
            for (int ch = 0; ch < n; ++ch)
                EXPECT_NEAR(a.values[c.param][ch], c.value, 1e-5f) << c.param << " " << n;
            EXPECT_NEAR(a.shownValue(c.param), c.display, 1e-6f);
            EXPECT_EQ(a.baseValues[c.param], c.knob);
        }
    }
}

TEST_F(ModulationAssistantTest, ZeroDepthsOrDepthsOnlyOnUnpatchedInputsChangeNothing) {
    modInput(0, {10.f});
    depth(0, 3, 1.f);  // input 3 is not patched
    for (int n : {1, 4}) {
        channels(n);
        block();
        EXPECT_EQ(a.values[0][n - 1], 0.5f) << n;
        EXPECT_EQ(a.modAmounts[0][0], 0.f);
    }
    depth(0, 3, 0.f);
    depth(0, 0, 1e-7f);  // at or below the threshold: no modulation at all
    block();
    EXPECT_FALSE(a.paramActive[0]);
    EXPECT_EQ(a.values[0][0], 0.5f);
}

TEST_F(ModulationAssistantTest, ScalarAndBroadcastPathsAgreeWithDoubleTenths) {
    depth(0, 0, 0.3f);
    depth(0, 1, -0.7f);
    modInput(0, {3.3f});
    modInput(1, {-1.7f});
    channels(1);
    block();
    const float v0 = static_cast<float>(3.3f * 0.1), v1 = static_cast<float>(-1.7f * 0.1);
    const float mod = 0.f + 0.3f * v0 + -0.7f * v1;
    EXPECT_EQ(a.values[0][0], 0.5f + mod);
    channels(4);
    block();
    EXPECT_TRUE(a.inputBroadcast[0]);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(a.values[0][c], 0.5f + mod) << c;
}

TEST_F(ModulationAssistantTest, PolyphonicInputsDriveTheirOwnChannelsAndMissingLanesReadZero) {
    depth(0, 0, 1.f);
    auto& port = m.inputs[TestQZModule::MOD_INPUT];
    // A four-channel cable left voltages behind; the new cable carries two channels.
    for (int c = 0; c < 4; ++c) port.voltages[c] = 9.f;
    modInput(0, {1.f, -2.f});
    channels(4);
    block();
    EXPECT_FLOAT_EQ(a.values[0][0], 0.6f);
    EXPECT_FLOAT_EQ(a.values[0][1], 0.3f);
    EXPECT_EQ(a.values[0][2], 0.5f);
    EXPECT_EQ(a.values[0][3], 0.5f);
    EXPECT_FLOAT_EQ(a.shownValue(0), 0.1f);
}

TEST_F(ModulationAssistantTest, RoutingWaitsForTheBlockKnobsForTheNextUpdate) {
    depth(0, 0, 1.f);
    modInput(0, {5.f});
    channels(1);
    block();
    EXPECT_FLOAT_EQ(a.values[0][0], 1.f);
    m.inputs[TestQZModule::MOD_INPUT].channels = 0;
    knob(0, 0.25f);
    a.updateValues(&m);  // between blocks: the knob moves, the routing stays
    EXPECT_FLOAT_EQ(a.values[0][0], 0.25f);
    a.setupMatrix(&m);
    a.updateValues(&m);
    EXPECT_EQ(a.values[0][0], 0.25f);
    EXPECT_FALSE(a.anyInputConnected);
}

TEST_F(ModulationAssistantTest, ANaNDepthCountsAsNoModulation) {
    modInput(0, {5.f});
    depth(0, 0, NAN);
    channels(1);
    block();
    EXPECT_FALSE(a.paramActive[0]);
    EXPECT_EQ(a.values[0][0], 0.5f);
}

TEST_F(ModulationAssistantTest, UpdatesBetweenBlocksFollowEveryKnobAndVoltageChange) {
    depth(0, 0, 1.f);
    modInput(0, {5.f});
    channels(1);
    block();
    a.updateValues(&m);  // nothing moved: the block's values stand
    EXPECT_FLOAT_EQ(a.values[0][0], 1.f);
    modInput(0, {-5.f});
    a.updateValues(&m);
    EXPECT_FLOAT_EQ(a.values[0][0], 0.f);
    EXPECT_FLOAT_EQ(a.shownAmount(0, 0), -0.5f);
    knob(0, 0.25f);
    a.updateValues(&m);
    EXPECT_FLOAT_EQ(a.values[0][0], -0.25f);
    // A knob at -0 is a knob that moved, though it compares equal to +0.
    knob(1, -0.f);
    a.updateValues(&m);
    EXPECT_TRUE(std::signbit(a.baseValues[1]));
}
