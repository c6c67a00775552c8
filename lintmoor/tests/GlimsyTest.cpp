#include "Glimsy.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

class GlimsyTest : public ::testing::Test {
  protected:
    PluginFixture plugin;
    std::unique_ptr<ModuleFixture> fixture = std::make_unique<ModuleFixture>(plugin.model("Glimsy"));

    float steady(float in) {
        fixture->setInput(Glimsy::IN_INPUT, in);
        fixture->run(2);
        return fixture->output(Glimsy::OUT_OUTPUT);
    }
};

}  // namespace

TEST_F(GlimsyTest, ConstantInputsGiveTheLevelsOfEachPulse) {
    EXPECT_EQ(steady(5.f), 0.f);
    EXPECT_FLOAT_EQ(steady(-5.f), 5.25f);
    // Pulse 2 alone: about 2.5 V with the default amplitude.
    EXPECT_NEAR(steady(-1.f), 2.5f, 0.05f);
    EXPECT_EQ(steady(1.f), 0.f);
}

TEST_F(GlimsyTest, DefaultThresholdsOnASaw) {
    // Pulse 1 below about -3.07 V, pulse 2 between about -2.1 V and -0.16 V.
    EXPECT_FLOAT_EQ(steady(-3.1f), 5.25f);
    EXPECT_EQ(steady(-3.04f), 0.f);
    EXPECT_EQ(steady(-2.15f), 0.f);
    EXPECT_GT(steady(-2.05f), 2.f);
    EXPECT_GT(steady(-0.2f), 2.f);
    EXPECT_EQ(steady(-0.12f), 0.f);
}

TEST_F(GlimsyTest, ZeroWidthNeverFiresPulseOne) {
    fixture->setParam(Glimsy::WIDTH_PARAM, 0.f);
    EXPECT_EQ(steady(-5.f), 0.f);
}

TEST_F(GlimsyTest, NegativeAmplitudeAndTheOverlap) {
    fixture->setParam(Glimsy::AMPLITUDE_PARAM, -1.f);
    EXPECT_NEAR(steady(-1.f), -4.38f, 0.01f);
    // Distance below Width: the pulses overlap, and there the level is (10.5 + h) / 2.
    fixture->setParam(Glimsy::DISTANCE_PARAM, 0.2f);
    const float g = -8.75f;
    const float h = std::min(g + 15.3f, 10.5f) - 10.5f;
    EXPECT_NEAR(steady(-4.f), (10.5f + h) / 2.f, 0.01f);
}

TEST_F(GlimsyTest, EdgesInsideASampleGiveTheirShare) {
    // Conditioned input x = -0.47 (In + 5); pulse 1 threshold with Width 0.4 is -2/2.2 = -0.909.
    // From In = -2.5 (x = -1.175) to In = -5 (x = 0) the line crosses it part-way, and pulse 1 is
    // high for the share of the interval after the crossing. Pulse 2's window lies below the path.
    fixture->setParam(Glimsy::DISTANCE_PARAM, 1.f);
    steady(-2.5f);
    fixture->setInput(Glimsy::IN_INPUT, -5.f);
    fixture->run(1);
    const float t1 = -0.454545f * 2.f;
    const float share = (0.f - t1) / 1.175f;
    EXPECT_NEAR(fixture->output(Glimsy::OUT_OUTPUT), 5.25f * share, 1e-4);
}

TEST_F(GlimsyTest, MonoInputServesEveryWidthChannel) {
    fixture->setParam(Glimsy::WIDTH_CV_PARAM, 1.f);
    fixture->setInputs(Glimsy::WIDTH_INPUT, {-2.f, 0.f, 2.f, 5.f});
    fixture->setInput(Glimsy::IN_INPUT, -4.f);
    fixture->run(2);
    ASSERT_EQ(fixture->outputChannels(Glimsy::OUT_OUTPUT), 4);
    // x = -0.47; pulse 1 needs x above -(2 + cv) / 2.2.
    EXPECT_EQ(fixture->output(Glimsy::OUT_OUTPUT, 0), 0.f);          // threshold 0: not above
    EXPECT_FLOAT_EQ(fixture->output(Glimsy::OUT_OUTPUT, 1), 5.25f);  // -0.909
    EXPECT_FLOAT_EQ(fixture->output(Glimsy::OUT_OUTPUT, 2), 5.25f);
    EXPECT_FLOAT_EQ(fixture->output(Glimsy::OUT_OUTPUT, 3), 5.25f);
}

TEST_F(GlimsyTest, UnpatchedGivesOneSilentChannel) {
    fixture->run(4);
    EXPECT_EQ(fixture->outputChannels(Glimsy::OUT_OUTPUT), 1);
    EXPECT_EQ(fixture->output(Glimsy::OUT_OUTPUT), 0.f);
}

TEST_F(GlimsyTest, LightsRiseAtOnceAndDecay) {
    steady(-5.f);
    EXPECT_EQ(fixture->light(Glimsy::PULSE1_LIGHT), 1.f);
    fixture->setInput(Glimsy::IN_INPUT, 5.f);
    fixture->run(1);
    fixture->run(1599);  // 1/30 s at 48 kHz: one time constant
    EXPECT_NEAR(fixture->light(Glimsy::PULSE1_LIGHT), std::exp(-1.f), 0.01f);
}

TEST_F(GlimsyTest, ResetForgetsThePreviousInput) {
    steady(5.f);
    fixture->reset();
    // From x = 0 after the reset, a jump to In = -5 (x = 0) has no crossing.
    fixture->setInput(Glimsy::IN_INPUT, -5.f);
    fixture->run(1);
    EXPECT_FLOAT_EQ(fixture->output(Glimsy::OUT_OUTPUT), 5.25f);
    EXPECT_EQ(fixture->as<Glimsy>().previous[0], 0.f);
}
