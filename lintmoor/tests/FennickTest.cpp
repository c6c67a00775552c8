#include "Fennick.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

class FennickTest : public ::testing::Test {
  protected:
    PluginFixture plugin;
    std::unique_ptr<ModuleFixture> fixture = std::make_unique<ModuleFixture>(plugin.model("Fennick"));
};

}  // namespace

TEST_F(FennickTest, GainSettlesToTheKnobsFactor) {
    fixture->setInput(Fennick::SIGNAL_INPUT, 1.f);
    struct Case {
        float db;
        float factor;
    };
    for (Case c : {Case{-24.f, 0.0631f}, Case{24.f, 15.85f}, Case{0.f, 1.f}, Case{6.f, 1.995f}}) {
        fixture->setParam(Fennick::GAIN_PARAM, c.db);
        fixture->run(48000 / 10);
        EXPECT_NEAR(fixture->output(Fennick::SIGNAL_OUTPUT), c.factor, c.factor * 1e-3f) << c.db;
    }
}

TEST_F(FennickTest, GlidesWithAFiveMillisecondTimeConstant) {
    fixture->setInput(Fennick::SIGNAL_INPUT, 1.f);
    fixture->run(10);
    fixture->setParam(Fennick::GAIN_PARAM, 6.f);
    fixture->run(240);  // 5 ms
    const float target = std::pow(10.f, 6.f / 20.f);
    EXPECT_NEAR((fixture->output(Fennick::SIGNAL_OUTPUT) - 1.f) / (target - 1.f), 0.632f, 0.005f);
}

TEST_F(FennickTest, LongSampleTimesJumpStraightToTheTarget) {
    fixture->setSampleRate(100.f);
    fixture->setParam(Fennick::GAIN_PARAM, 24.f);
    fixture->setInput(Fennick::SIGNAL_INPUT, 1.f);
    fixture->run(1);
    EXPECT_NEAR(fixture->output(Fennick::SIGNAL_OUTPUT), 15.85f, 0.01f);
}

TEST_F(FennickTest, PassesEveryChannel) {
    fixture->setInputs(Fennick::SIGNAL_INPUT, {1.f, -2.f, 3.f});
    fixture->run(1);
    ASSERT_EQ(fixture->outputChannels(Fennick::SIGNAL_OUTPUT), 3);
    EXPECT_EQ(fixture->output(Fennick::SIGNAL_OUTPUT, 1), -2.f);
    EXPECT_EQ(fixture->output(Fennick::SIGNAL_OUTPUT, 2), 3.f);

    fixture->disconnectInput(Fennick::SIGNAL_INPUT);
    fixture->run(1);
    EXPECT_EQ(fixture->outputChannels(Fennick::SIGNAL_OUTPUT), 1);
    EXPECT_EQ(fixture->output(Fennick::SIGNAL_OUTPUT, 0), 0.f);
}

TEST_F(FennickTest, ResetReturnsToUnity) {
    fixture->setParam(Fennick::GAIN_PARAM, 24.f);
    fixture->run(1000);
    fixture->reset();
    EXPECT_EQ(fixture->as<Fennick>().appliedGain, 1.f);
    EXPECT_EQ(fixture->param(Fennick::GAIN_PARAM), 0.f);
}
