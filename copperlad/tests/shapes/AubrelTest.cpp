// Aubrel through the module fixture: shapes, speeds, cycle pulses, one-shot, CV and saved state.
#include "plugin.hpp"
#include "shapes/Aubrel.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

constexpr int kCycleAt300Bpm = 38400;  // one bar of four beats at 300 BPM and 48 kHz

class AubrelTest : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    ModuleFixture f{plugin.model("Aubrel")};
    Aubrel& a() { return f.as<Aubrel>(); }

    void SetUp() override {
        f.setParam(Aubrel::TEMPO_PARAM, 300.f);
        f.run(1);
    }
    void press(int param) {
        f.setParam(param, 1.f);
        f.run(8);
        f.setParam(param, 0.f);
        f.run(8);
    }
    float shapeParam() { return a().params[Aubrel::SHAPE_PARAM].getValue(); }
    std::string tooltip(int param) { return a().paramQuantities[param]->getDisplayValueString(); }
    /** Samples until the end-of-cycle output next goes high. */
    int untilPulse(int limit) {
        for (int i = 0; i < limit; ++i) {
            f.run(1);
            if (f.output(Aubrel::END_OF_CYCLE_OUTPUT) > 5.f) return i + 1;
        }
        return -1;
    }
};

}  // namespace

TEST_F(AubrelTest, ShapeButtonsWrapAndTheirTooltipsNameTheTarget) {
    EXPECT_EQ(tooltip(Aubrel::PREV_SHAPE_PARAM), "Glitch");
    EXPECT_EQ(tooltip(Aubrel::NEXT_SHAPE_PARAM), "Spring");
    press(Aubrel::PREV_SHAPE_PARAM);
    EXPECT_EQ(shapeParam(), 17.f);
    EXPECT_EQ(tooltip(Aubrel::NEXT_SHAPE_PARAM), "Bounce");
    press(Aubrel::NEXT_SHAPE_PARAM);
    EXPECT_EQ(shapeParam(), 0.f);
}

TEST_F(AubrelTest, AButtonHeldAtStartIsNoPress) {
    ModuleFixture g{plugin.model("Aubrel")};
    g.setParam(Aubrel::NEXT_SHAPE_PARAM, 1.f);
    g.run(32);
    EXPECT_EQ(g.as<Aubrel>().params[Aubrel::SHAPE_PARAM].getValue(), 0.f);
}

TEST_F(AubrelTest, ShapeCvAddsOnePointEightShapesPerVoltWrapped) {
    f.setParam(Aubrel::SHAPE_PARAM, 5.f);
    const struct {
        float volts;
        int shape;
    } cases[] = {{1.f, 7}, {10.f, 5}, {-0.2f, 5}, {-5.f, 14}, {NAN, 5}, {100.f, 5 + 0}};
    for (auto c : cases) {
        f.setInput(Aubrel::SHAPE_INPUT, c.volts);
        f.run(16);
        EXPECT_EQ(a().currentShape, c.shape) << c.volts;
    }
}

TEST_F(AubrelTest, EndOfCyclePulseIsOneMillisecondAtEveryCycleEnd) {
    int first = untilPulse(2 * kCycleAt300Bpm);
    ASSERT_GT(first, 0);
    int high = 1;
    while (f.run(1), f.output(Aubrel::END_OF_CYCLE_OUTPUT) > 5.f) ++high;
    EXPECT_EQ(high, 48);
    int next = untilPulse(2 * kCycleAt300Bpm);
    EXPECT_NEAR(next + high - 1, kCycleAt300Bpm, 2);
}

TEST_F(AubrelTest, SpeedStepsStopAtAQuarterAndFourTimes) {
    for (int i = 0; i < 4; ++i) press(Aubrel::HALF_SPEED_PARAM);
    EXPECT_EQ(a().cycleSpeed.speed, -2);
    for (int i = 0; i < 6; ++i) press(Aubrel::DOUBLE_SPEED_PARAM);
    EXPECT_EQ(a().cycleSpeed.speed, 2);
    press(Aubrel::SPEED_X1_PARAM);
    EXPECT_EQ(a().cycleSpeed.speed, 0);
    f.setInput(Aubrel::HALF_SPEED_INPUT, 0.f);
    f.run(8);
    f.setInput(Aubrel::HALF_SPEED_INPUT, 5.f);
    f.run(8);
    EXPECT_EQ(a().cycleSpeed.speed, -1);
}

TEST_F(AubrelTest, SpeedChangesAtCycleEndWaitForACountThatIsAMultipleOfTheSlowerSpeed) {
    a().speedAtCycleEnd = false;
    press(Aubrel::HALF_SPEED_PARAM);
    press(Aubrel::HALF_SPEED_PARAM);
    EXPECT_EQ(a().cycleSpeed.appliedSpeed, -2);  // immediate
    a().speedAtCycleEnd = true;
    f.run(kCycleAt300Bpm * 2);
    press(Aubrel::DOUBLE_SPEED_PARAM);
    ASSERT_EQ(a().cycleSpeed.speed, -1);
    int64_t adoptedAt = -1;
    for (int i = 0; i < 5 * kCycleAt300Bpm && adoptedAt < 0; ++i) {
        f.run(1);
        if (a().cycleSpeed.appliedSpeed == -1) adoptedAt = a().timebase.cycle;
    }
    ASSERT_GE(adoptedAt, 0);
    EXPECT_EQ(adoptedAt % 4, 0);
}

TEST_F(AubrelTest, OneShotRunsOneCycleOnResetThenIdlesAtZeroVolts) {
    f.setParam(Aubrel::LIFT_PARAM, 0.7f);  // keeps the shape off 0 V for most of the cycle
    a().oneShot = true;
    f.run(kCycleAt300Bpm / 3);
    EXPECT_TRUE(a().oneShotIdle);
    press(Aubrel::RESET_PARAM);
    EXPECT_FALSE(a().oneShotIdle);
    EXPECT_GT(untilPulse(2 * kCycleAt300Bpm), 0);  // the finished cycle still pulses
    f.run(64);
    EXPECT_TRUE(a().oneShotIdle);
    EXPECT_EQ(f.output(Aubrel::MAIN_OUTPUT), 0.f);
    // Idle, the timebase runs on: every cycle of it still ends with a pulse, one cycle apart, and
    // the main output stays at 0 V.
    const int first = untilPulse(2 * kCycleAt300Bpm);
    ASSERT_GT(first, 0);
    f.run(64);
    EXPECT_NEAR(untilPulse(2 * kCycleAt300Bpm) + 64, kCycleAt300Bpm, 2);
    EXPECT_TRUE(a().oneShotIdle);
    EXPECT_EQ(f.output(Aubrel::MAIN_OUTPUT), 0.f);
    a().oneShot = false;  // leaving one-shot restarts the cycle
    f.run(16);
    EXPECT_FALSE(a().oneShotEntered);
}

TEST_F(AubrelTest, NegativeAmountWithoutCableGivesAStepPerCycleForVariation) {
    f.setParam(Aubrel::VARIATION_AMOUNT_PARAM, -1.f);
    f.run(16);
    std::set<double> values;
    for (int cycle = 0; cycle < 4; ++cycle) {
        double first = a().engine.controls.variation;
        f.run(kCycleAt300Bpm / 2);
        EXPECT_EQ(a().engine.controls.variation, first);  // stepped: steady within a cycle
        values.insert(first);
        untilPulse(kCycleAt300Bpm);
        f.run(8);
    }
    EXPECT_GE(values.size(), 3u);
    // A cable makes the same amount scale the CV instead.
    f.setInput(Aubrel::VARIATION_INPUT, 2.5f);
    f.run(16);
    EXPECT_DOUBLE_EQ(a().engine.controls.variation, 0.0);
}

TEST_F(AubrelTest, NegativeAmountGlidesForTiming) {
    f.setParam(Aubrel::TIMING_AMOUNT_PARAM, -1.f);
    untilPulse(kCycleAt300Bpm);
    f.run(16);
    double a1 = a().engine.controls.timing;
    f.run(kCycleAt300Bpm / 4);
    double a2 = a().engine.controls.timing;
    EXPECT_NE(a1, a2);
}

TEST_F(AubrelTest, SampleOncePerCycleHoldsTheCv) {
    a().cvPerCycle = true;
    f.setParam(Aubrel::DRIFT_AMOUNT_PARAM, 1.f);
    f.setInput(Aubrel::DRIFT_INPUT, 2.5f);
    untilPulse(kCycleAt300Bpm);
    f.run(16);
    EXPECT_NEAR(a().engine.controls.drift, 0.5, 1e-6);
    f.setInput(Aubrel::DRIFT_INPUT, 5.f);
    f.run(kCycleAt300Bpm / 2);
    EXPECT_NEAR(a().engine.controls.drift, 0.5, 1e-6);
    untilPulse(kCycleAt300Bpm);
    f.run(16);
    EXPECT_NEAR(a().engine.controls.drift, 1.0, 1e-6);
}

TEST_F(AubrelTest, ShapeChangesAtCycleEndArePublishedAsPendingUntilTheCycleStarts) {
    a().shapeAtCycleEnd = true;
    f.setParam(Aubrel::SHAPE_PARAM, 4.f);
    f.run(4096);
    AubrelFrame frame;
    ASSERT_TRUE(a().copyFrame(frame));
    EXPECT_EQ(frame.pendingShape, 4);
    EXPECT_EQ(a().latchedShape, 0);
    untilPulse(kCycleAt300Bpm);
    f.run(4096 * 2);
    ASSERT_TRUE(a().copyFrame(frame));
    EXPECT_EQ(frame.pendingShape, -1);
    EXPECT_EQ(a().latchedShape, 4);
    EXPECT_EQ(frame.engine.activeShape, 4);
}

TEST_F(AubrelTest, SavedStateReadsWithItsLimits) {
    const struct {
        const char* json;
        double offset;
        int idle;
        float shape;
        bool perCycle;
    } cases[] = {
        {R"({"clockOffset": 1.25, "idleOutput": 7, "shape": 18})", 0.25, 2, 0.f, false},
        {R"({"clockOffset": -0.25, "idleOutput": 1, "shape": 9, "variationPerCycle": true})", 0.75, 1, 9.f,
         true},
        {R"({"clockOffset": 2, "cvPerCycle": false, "variationPerCycle": true})", 0.0, 2, 0.f, false},
    };
    for (const auto& c : cases) {
        json_t* root = json_loads(c.json, 0, nullptr);
        a().params[Aubrel::SHAPE_PARAM].setValue(0.f);
        a().dataFromJson(root);
        json_decref(root);
        EXPECT_DOUBLE_EQ(a().timebase.phaseOffset, c.offset) << c.json;
        EXPECT_EQ(a().idleOutput.load(), c.idle) << c.json;
        EXPECT_EQ(shapeParam(), c.shape) << c.json;
        EXPECT_EQ(a().cvPerCycle.load(), c.perCycle) << c.json;
    }

    a().oneShot = true;
    a().cycleSpeed.speed = -1;
    a().resetOnPulse = false;
    f.setParam(Aubrel::SHAPE_PARAM, 12.f);
    auto copy = f.roundTrip();
    Aubrel& b = copy->as<Aubrel>();
    EXPECT_TRUE(b.oneShot.load());
    EXPECT_FALSE(b.resetOnPulse.load());
    EXPECT_EQ(b.cycleSpeed.speed, -1);
    EXPECT_EQ(b.params[Aubrel::SHAPE_PARAM].getValue(), 12.f);
    json_t* data = copy->dataToJson();
    EXPECT_EQ(json_object_get(data, "variationPerCycle"), nullptr);
    json_decref(data);
}

TEST_F(AubrelTest, MainFollowsTheRangeAndFitsThePeak) {
    f.setParam(Aubrel::TILT_PARAM, -1.f);  // lifts Bounce's peak above 1: fitted back into range
    a().settings.range = shapes::RANGE_BIPOLAR_10;
    float most = 0.f;
    for (int i = 0; i < kCycleAt300Bpm; ++i) {
        f.run(1);
        most = std::max(most, std::abs(f.output(Aubrel::MAIN_OUTPUT)));
    }
    EXPECT_LE(most, 10.f);
    EXPECT_GT(most, 8.f);
}
