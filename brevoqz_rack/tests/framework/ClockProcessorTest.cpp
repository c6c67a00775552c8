// The clock input turned into the engine's tempo, and the tempo-sync rounding.
#include <gtest/gtest.h>

#include "framework/ClockProcessor.h"
#include "FrameworkTestSupport.h"
#include "framework/TempoSyncSupport.h"

using qztest::TestQZModule;
using Clock = vlk::brevoqz_rack::modules::ClockProcessor<TestQZModule>;
using namespace vlk::brevoqz_rack::temposync_support;

namespace {

class ClockProcessorTest : public ::testing::Test {
  protected:
    ClockProcessorTest() {
        clock.setSampleRate(48000.f);
        m.inputs[TestQZModule::MOD_INPUT].channels = 1;
    }
    void sample(float v) {
        m.inputs[TestQZModule::MOD_INPUT].setVoltage(v);
        clock.process(&m, TestQZModule::MOD_INPUT);
    }
    /** A one-sample pulse, then low for the rest of the period. */
    void pulses(int count, int period) {
        for (int i = 0; i < count; ++i) {
            sample(10.f);
            for (int k = 1; k < period; ++k) sample(0.f);
        }
    }
    float bpm() const { return m.storage->tempoSyncRatio * 120.f; }

    TestQZModule m;
    Clock clock;
};

}  // namespace

TEST_F(ClockProcessorTest, PulseIntervalsGiveTheTempoSnappedToWholeBpm) {
    const struct {
        int period;
        float ratio;
    } cases[] = {{24000, 1.f}, {24010, 48000.f * 60.f / 24010.f / 120.f}, {24001, 1.f}, {12000, 2.f}};
    for (const auto& c : cases) {
        sample(0.f);
        pulses(3, c.period);
        EXPECT_FLOAT_EQ(m.storage->tempoSyncRatio, c.ratio) << c.period;
    }
    EXPECT_NEAR(48000.f * 60.f / 24010.f, 119.95f, 0.001f);
}

TEST_F(ClockProcessorTest, TheFirstPulseSwitchesSyncOnAndTheSecondSetsTheTempo) {
    // Any stored style but the tempo voltage's runs the pulse clock.
    for (int style : {0, 2, 255}) {
        TestQZModule fresh;
        Clock c;
        c.setSampleRate(48000.f);
        c.clockStyle = static_cast<Clock::ClockStyle>(style);
        fresh.inputs[TestQZModule::MOD_INPUT].channels = 1;
        auto step = [&](float v) {
            fresh.inputs[TestQZModule::MOD_INPUT].setVoltage(v);
            c.process(&fresh, TestQZModule::MOD_INPUT);
        };
        const float placeholder = fresh.storage->tempoSyncRatio;
        step(0.f);
        step(10.f);
        EXPECT_TRUE(fresh.tempoSyncActive) << style;
        EXPECT_EQ(fresh.storage->tempoSyncRatio, placeholder) << style;
        for (int k = 1; k < 16000; ++k) step(0.f);
        step(10.f);
        EXPECT_FLOAT_EQ(fresh.storage->tempoSyncRatio * 120.f, 180.f) << style;
        // An edge that measures leaves the switch alone.
        fresh.tempoSyncActive = false;
        for (int k = 1; k < 16000; ++k) step(0.f);
        step(10.f);
        EXPECT_FALSE(fresh.tempoSyncActive) << style;
    }
}

TEST_F(ClockProcessorTest, AKnownTempoSyncsAtTheFirstPulseAfterRepatching) {
    sample(0.f);
    pulses(3, 16000);
    clock.disconnect(&m);
    EXPECT_FALSE(m.tempoSyncActive);
    sample(0.f);
    pulses(1, 24000);
    EXPECT_TRUE(m.tempoSyncActive);
    EXPECT_FLOAT_EQ(bpm(), 180.f);
}

TEST_F(ClockProcessorTest, GapsOfSixSecondsOrMoreNeverSetATempo) {
    const float before = m.storage->tempoSyncRatio;
    sample(0.f);
    pulses(3, 288000);
    EXPECT_EQ(m.storage->tempoSyncRatio, before);
    EXPECT_TRUE(m.tempoSyncActive);  // each edge after the gap switches sync on at the held tempo
    m.tempoSyncActive = false;
    pulses(1, 288000);
    EXPECT_TRUE(m.tempoSyncActive);
    pulses(2, 287999);
    EXPECT_NE(m.storage->tempoSyncRatio, before);
    EXPECT_TRUE(m.tempoSyncActive);
    const float measured = m.storage->tempoSyncRatio;
    pulses(2, 288000);  // a long gap keeps the known tempo and the sync
    EXPECT_EQ(m.storage->tempoSyncRatio, measured);
    EXPECT_TRUE(m.tempoSyncActive);
}

TEST_F(ClockProcessorTest, TheStorageIsWrittenOnlyWhenTheTempoChanges) {
    sample(0.f);
    pulses(3, 24000);
    m.storage->tempoSyncRatio = 7.f;  // a marker: a steady clock must not write again
    pulses(3, 24000);
    EXPECT_EQ(m.storage->tempoSyncRatio, 7.f);
}

TEST_F(ClockProcessorTest, ARateChangeRestoresTheKnownTempoAtTheNextStep) {
    const float placeholder = 1.f / 120.f;  // what the module base writes on a rate change
    for (auto style : {Clock::QUARTER_NOTE, Clock::BPM_CV}) {
        clock.clockStyle = style;
        sample(0.f);
        pulses(3, 16000);
        const float known = m.storage->tempoSyncRatio;
        EXPECT_NE(known, placeholder);
        m.storage->tempoSyncRatio = placeholder;
        m.storage->tempoSyncRatioInv = 120.f;
        clock.setSampleRate(96000.f);
        sample(0.f);  // the same tempo voltage, or no edge
        EXPECT_EQ(m.storage->tempoSyncRatio, known) << style;
        EXPECT_FLOAT_EQ(m.storage->tempoSyncRatioInv, 1.f / known) << style;
        clock.disconnect(&m);
        clock.setSampleRate(48000.f);
    }
}

TEST_F(ClockProcessorTest, ARateChangeWithNoTempoKnownWritesNothing) {
    m.storage->tempoSyncRatio = 0.25f;
    clock.setSampleRate(96000.f);
    sample(0.f);
    EXPECT_EQ(m.storage->tempoSyncRatio, 0.25f);
}

TEST_F(ClockProcessorTest, TempoVoltageDoublesPerVolt) {
    clock.clockStyle = Clock::BPM_CV;
    const struct { float volts, ratio; } cases[] = {{0.f, 1.f}, {1.f, 2.f}, {-1.f, 0.5f}, {2.5f, 5.656854f}};
    for (const auto& c : cases) {
        sample(c.volts);
        EXPECT_FLOAT_EQ(m.storage->tempoSyncRatio, c.ratio) << c.volts;
        EXPECT_FLOAT_EQ(m.storage->tempoSyncRatioInv, 1.f / c.ratio) << c.volts;
    }
    EXPECT_TRUE(m.tempoSyncActive);
}

TEST_F(ClockProcessorTest, UnpatchingResetsTheCountButKeepsTheTempo) {
    sample(0.f);
    pulses(3, 24000);
    clock.disconnect(&m);
    EXPECT_FALSE(m.tempoSyncActive);
    EXPECT_EQ(clock.samplesSincePulse, -1);
    EXPECT_FLOAT_EQ(m.storage->tempoSyncRatio, 1.f);
    m.tempoSyncActive = true;
    clock.disconnect(&m);  // nothing seen since: the flag is left alone
    EXPECT_TRUE(m.tempoSyncActive);
}

TEST(TempoSync, RoundsToPlainTripletOrDottedValues) {
    const struct {
        float x, rounded;
    } cases[] = {{0.2f, 0.f}, {0.3f, 0.41503754f}, {0.5f, 0.5849625f}, {-0.4f, -1.f + 0.5849625f},
                 {2.f, 2.f},  {-3.f, -3.f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(roundTemposync(c.x), c.rounded) << c.x;
}

TEST(TempoSync, LabelsNameTheRoundedValue) {
    EXPECT_EQ(temposyncLabel(0.1f, false), temposyncLabel(0.f, false));
    EXPECT_FALSE(temposyncLabel(0.f, false).empty());
    EXPECT_NE(temposyncLabel(0.5f, false), temposyncLabel(0.f, false));
}
