#include "ZolvoLFO.hpp"

#include <zazivi/testing/ModuleFixture.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

constexpr float SAMPLE_RATE = 1000.f;  // 1 ms per sample keeps the envelope arithmetic readable

class ZolvoLFOTest : public ::testing::Test {
  protected:
    PluginFixture plugin;
    std::unique_ptr<ModuleFixture> fixture =
        std::make_unique<ModuleFixture>(plugin.model("ZolvoLFO"), SAMPLE_RATE);

    ZolvoLFO& lfo() { return fixture->as<ZolvoLFO>(); }

    // Skips delay and rise so the LFO runs at full level from the first sample.
    void runningAtOnce() {
        fixture->setParam(ZolvoLFO::DELAY_PARAM, 0.f);
        fixture->setParam(ZolvoLFO::RISE_PARAM, 0.f);
        fixture->run(1);
        ASSERT_EQ(lfo().stage, ZolvoLFO::RUNNING);
        ASSERT_EQ(lfo().level, 1.f);
    }

    // Frequency the phase advances at, Hz.
    float measuredRate() {
        const float before = lfo().phase;
        fixture->run(1);
        float delta = lfo().phase - before;
        if (delta < 0.f) delta += 1.f;
        return delta * SAMPLE_RATE;
    }

    void soloWave(int wave) {
        for (int i = 0; i < ZolvoLFO::WAVES; ++i)
            fixture->setParam(ZolvoLFO::WAVE_PARAM + i, i == wave ? 1.f : 0.f);
    }

    void clockEdge() {
        fixture->setInput(ZolvoLFO::CLOCK_INPUT, 5.f);
        fixture->run(1);
        fixture->setInput(ZolvoLFO::CLOCK_INPUT, 0.f);
    }
};

}  // namespace

TEST_F(ZolvoLFOTest, UnpatchedGateStartsAfterDelayAndRise) {
    fixture->run(299);  // delay 0.3 s
    EXPECT_EQ(lfo().stage, ZolvoLFO::DELAY);
    EXPECT_EQ(fixture->output(ZolvoLFO::LFO_OUTPUT), 0.f);
    fixture->run(2);
    EXPECT_EQ(lfo().stage, ZolvoLFO::RUNNING);
    fixture->run(250);  // half of the 0.5 s rise
    EXPECT_NEAR(lfo().level, 0.5f, 0.01f);
    fixture->run(300);
    EXPECT_EQ(lfo().level, 1.f);
    EXPECT_EQ(lfo().stage, ZolvoLFO::RUNNING);
}

TEST_F(ZolvoLFOTest, FreeRateFollowsKnobAndCvWithinLimits) {
    runningAtOnce();
    struct Case {
        float knob;
        float cv;
        float hz;
    };
    for (Case c : {Case{0.f, 0.f, 0.05f}, Case{0.5f, 0.f, 5.f}, Case{1.f, 0.f, 20.f}, Case{0.5f, 1.f, 10.f},
                   Case{1.f, 1.f, 20.f}, Case{0.f, -10.f, 0.05f}, Case{0.25f, 0.f, 0.5f}}) {
        fixture->setParam(ZolvoLFO::SPEED_PARAM, c.knob);
        fixture->setInput(ZolvoLFO::SPEED_INPUT, c.cv);
        EXPECT_NEAR(measuredRate(), c.hz, c.hz * 0.001f) << c.knob << " " << c.cv;
    }
}

TEST_F(ZolvoLFOTest, ClockedRateIsARatioOfTheMeasuredPeriod) {
    runningAtOnce();
    fixture->setInput(ZolvoLFO::CLOCK_INPUT, 0.f);
    fixture->run(1);
    // Until a second edge, the period is the initial 0.5 s.
    clockEdge();
    EXPECT_NEAR(measuredRate(), 2.f, 1e-3);
    fixture->run(98);
    clockEdge();  // 100 ms after the first
    EXPECT_NEAR(lfo().clockPeriod, 0.1f, 1e-4);
    // 1x restarts the phase on every edge, and the restarted phase advances in that same sample.
    EXPECT_NEAR(lfo().phase, 10.f / SAMPLE_RATE, 1e-6);
    EXPECT_NEAR(measuredRate(), 10.f, 0.01f);

    fixture->setInput(ZolvoLFO::SPEED_INPUT, 1.f);  // one ratio step up: 2x
    EXPECT_NEAR(measuredRate(), 20.f, 0.02f);
    fixture->setInput(ZolvoLFO::SPEED_INPUT, 10.f);  // held at 8x
    EXPECT_NEAR(measuredRate(), 80.f, 0.1f);
    fixture->setInput(ZolvoLFO::SPEED_INPUT, -10.f);  // held at 1/8x
    EXPECT_NEAR(measuredRate(), 1.25f, 0.01f);
}

TEST_F(ZolvoLFOTest, SlowRatiosRestartEveryFewEdges) {
    runningAtOnce();
    fixture->setParam(ZolvoLFO::SPEED_PARAM, 2.f / 6.f);  // 1/2x
    fixture->setInput(ZolvoLFO::CLOCK_INPUT, 0.f);
    int restarts = 0;
    for (int edge = 0; edge < 6; ++edge) {
        fixture->run(49);
        clockEdge();
        restarts += lfo().phase < 0.011f;  // restarted, then one sample at 10 Hz
    }
    EXPECT_EQ(restarts, 3);
}

TEST_F(ZolvoLFOTest, LongClockGapsKeepThePeriod) {
    runningAtOnce();
    fixture->setInput(ZolvoLFO::CLOCK_INPUT, 0.f);
    fixture->run(1);
    clockEdge();
    fixture->run(199);
    clockEdge();
    EXPECT_NEAR(lfo().clockPeriod, 0.2f, 1e-4);
    fixture->run(10500);
    clockEdge();
    EXPECT_NEAR(lfo().clockPeriod, 0.2f, 1e-4);

    fixture->disconnectInput(ZolvoLFO::CLOCK_INPUT);
    fixture->run(1);
    EXPECT_FALSE(lfo().clockSeen);
    EXPECT_EQ(lfo().clockEdgeCounter, 0);
}

TEST_F(ZolvoLFOTest, WavesMixAndNormalise) {
    runningAtOnce();
    fixture->setParam(ZolvoLFO::AMPLITUDE_PARAM, 1.f);  // 2.5 V peak
    fixture->setParam(ZolvoLFO::OFFSET_PARAM, 1.f);
    soloWave(2);
    lfo().phase = 0.1f;
    fixture->run(1);
    EXPECT_NEAR(fixture->output(ZolvoLFO::LFO_OUTPUT), 3.5f, 1e-5);
    lfo().phase = 0.6f;
    fixture->run(1);
    EXPECT_NEAR(fixture->output(ZolvoLFO::LFO_OUTPUT), -1.5f, 1e-5);

    // Square and sine at full: their average.
    fixture->setParam(ZolvoLFO::WAVE_PARAM + 1, 1.f);
    fixture->setParam(ZolvoLFO::SPEED_PARAM, 0.f);
    lfo().phase = 0.25f;
    fixture->run(1);
    const float p = lfo().phase;
    EXPECT_NEAR(fixture->output(ZolvoLFO::LFO_OUTPUT), 1.f + 2.5f * (1.f + std::sin(6.2831855f * p)) / 2.f,
                1e-4);

    // Triangle and ramps at known phases, each alone.
    struct Case {
        int wave;
        float phase;  // after the sample, at 0.05 Hz the phase barely moves
        float value;
    };
    for (Case c : {Case{0, 0.25f, 1.f}, Case{0, 0.75f, -1.f}, Case{0, 0.5f, 0.f}, Case{3, 0.75f, 0.5f},
                   Case{4, 0.75f, -0.5f}}) {
        soloWave(c.wave);
        lfo().phase = c.phase;
        fixture->run(1);
        EXPECT_NEAR(fixture->output(ZolvoLFO::LFO_OUTPUT), 1.f + 2.5f * c.value, 1e-3) << c.wave;
    }
}

TEST_F(ZolvoLFOTest, SilentFadersLeaveTheOffset) {
    runningAtOnce();
    soloWave(-1);
    fixture->setParam(ZolvoLFO::OFFSET_PARAM, -2.f);
    fixture->run(1);
    EXPECT_EQ(fixture->output(ZolvoLFO::LFO_OUTPUT), -2.f);
    EXPECT_EQ(fixture->light(ZolvoLFO::LFO_LIGHT), 0.5f);
    fixture->setInput(ZolvoLFO::WAVE_INPUT + 3, 5.f);  // +5 V = half a fader
    fixture->run(1);
    EXPECT_FLOAT_EQ(fixture->light(ZolvoLFO::WAVE_LIGHT + 3), 0.5f);
}

TEST_F(ZolvoLFOTest, OffsetIsHeldBeforeTheWaveIsAdded) {
    runningAtOnce();
    soloWave(2);
    fixture->setParam(ZolvoLFO::AMPLITUDE_PARAM, 1.f);
    fixture->setParam(ZolvoLFO::OFFSET_PARAM, 5.f);
    fixture->setInput(ZolvoLFO::OFFSET_INPUT, 10.f);
    lfo().phase = 0.f;
    fixture->run(1);
    EXPECT_NEAR(fixture->output(ZolvoLFO::LFO_OUTPUT), 12.5f, 1e-5);
}

TEST_F(ZolvoLFOTest, GateFallDuringDelayIsSilent) {
    fixture->setInput(ZolvoLFO::GATE_INPUT, 5.f);
    fixture->run(1);
    EXPECT_EQ(lfo().stage, ZolvoLFO::IDLE);  // high from the undecided state: no edge
    fixture->setInput(ZolvoLFO::GATE_INPUT, 0.f);
    fixture->run(1);
    fixture->setInput(ZolvoLFO::GATE_INPUT, 5.f);
    fixture->run(100);
    EXPECT_EQ(lfo().stage, ZolvoLFO::DELAY);
    fixture->setInput(ZolvoLFO::GATE_INPUT, 0.f);
    fixture->run(1);
    EXPECT_EQ(lfo().stage, ZolvoLFO::IDLE);
    EXPECT_EQ(lfo().level, 0.f);
}

TEST_F(ZolvoLFOTest, ReleaseFallsLinearly) {
    fixture->setParam(ZolvoLFO::DELAY_PARAM, 0.f);
    fixture->setParam(ZolvoLFO::RISE_PARAM, 0.f);
    fixture->setParam(ZolvoLFO::RELEASE_PARAM, 0.2f);
    fixture->setInput(ZolvoLFO::GATE_INPUT, 0.f);
    fixture->run(1);
    fixture->setInput(ZolvoLFO::GATE_INPUT, 5.f);
    fixture->run(10);
    EXPECT_EQ(lfo().level, 1.f);
    fixture->setInput(ZolvoLFO::GATE_INPUT, 0.f);
    fixture->run(100);
    EXPECT_NEAR(lfo().level, 0.5f, 1e-4);
    EXPECT_EQ(lfo().stage, ZolvoLFO::RELEASE);
    fixture->run(101);
    EXPECT_EQ(lfo().level, 0.f);
    EXPECT_EQ(lfo().stage, ZolvoLFO::IDLE);

    fixture->setParam(ZolvoLFO::RELEASE_PARAM, 0.f);
    fixture->setInput(ZolvoLFO::GATE_INPUT, 5.f);
    fixture->run(5);
    fixture->setInput(ZolvoLFO::GATE_INPUT, 0.f);
    fixture->run(1);
    EXPECT_EQ(lfo().level, 0.f);
    EXPECT_EQ(lfo().stage, ZolvoLFO::IDLE);
}

TEST_F(ZolvoLFOTest, EnvelopeCvsExtendTheTimes) {
    fixture->setParam(ZolvoLFO::DELAY_PARAM, 0.f);
    fixture->setInput(ZolvoLFO::DELAY_INPUT, 4.f);  // +1 s
    fixture->run(999);
    EXPECT_EQ(lfo().stage, ZolvoLFO::DELAY);
    fixture->run(2);
    EXPECT_EQ(lfo().stage, ZolvoLFO::RUNNING);
}

TEST_F(ZolvoLFOTest, SpeedQuantityShowsHertzOrTheRatio) {
    rack::engine::ParamQuantity* q = fixture->module().getParamQuantity(ZolvoLFO::SPEED_PARAM);
    q->setValue(0.5f);
    EXPECT_NEAR(q->getDisplayValue(), 5.f, 1e-4);
    EXPECT_EQ(q->getUnit(), " Hz");
    q->setDisplayValue(20.f);
    EXPECT_NEAR(q->getValue(), 1.f, 1e-5);
    q->setDisplayValue(0.05f);
    EXPECT_NEAR(q->getValue(), 0.f, 1e-5);
    q->setDisplayValue(1000.f);
    EXPECT_NEAR(q->getValue(), 1.f, 1e-5);

    fixture->setInput(ZolvoLFO::CLOCK_INPUT, 0.f);
    q->setValue(0.7f);  // snaps to the nearest of seven steps: 4/6
    EXPECT_NEAR(q->getValue(), 4.f / 6.f, 1e-6);
    EXPECT_EQ(q->getDisplayValueString(), "2x");
    EXPECT_EQ(q->getUnit(), " of clock");
    q->setValue(0.f);
    EXPECT_EQ(q->getDisplayValueString(), "1/8x");
}

TEST_F(ZolvoLFOTest, AmplitudeQuantityShowsPeakVolts) {
    rack::engine::ParamQuantity* q = fixture->module().getParamQuantity(ZolvoLFO::AMPLITUDE_PARAM);
    q->setValue(1.f);
    EXPECT_NEAR(q->getDisplayValue(), 2.5f, 1e-6);
    q->setDisplayValue(1.f);
    EXPECT_NEAR(q->getDisplayValue(), 1.f, 1e-4);
    q->setDisplayValue(9.f);
    EXPECT_NEAR(q->getValue(), 1.f, 1e-6);
}

TEST_F(ZolvoLFOTest, ResetReturnsToIdle) {
    fixture->run(500);
    fixture->setInput(ZolvoLFO::CLOCK_INPUT, 0.f);
    fixture->run(1);
    clockEdge();
    fixture->reset();
    EXPECT_EQ(lfo().stage, ZolvoLFO::IDLE);
    EXPECT_EQ(lfo().level, 0.f);
    EXPECT_EQ(lfo().phase, 0.f);
    EXPECT_FALSE(lfo().clockSeen);
    EXPECT_EQ(lfo().clockPeriod, 0.5f);
    // The gate detector stays high, so the unpatched gate does not start again.
    fixture->run(400);
    EXPECT_EQ(lfo().stage, ZolvoLFO::IDLE);
}
