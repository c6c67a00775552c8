#include "common/Timebase.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using shapes::Timebase;
using shapes::TimebaseInput;

// Samples until the first wrap, and the number of wraps over `samples`.
struct FreeRun {
    int64_t firstWrap = -1;
    int wraps = 0;
};

FreeRun runFree(double bpm, int32_t pulses, int64_t samples) {
    Timebase tb;
    TimebaseInput in;
    in.bpm = bpm;
    in.pulsesPerCycle = pulses;
    FreeRun r;
    for (int64_t i = 1; i <= samples; ++i) {
        if (tb.process(in).wrapped) {
            if (r.firstWrap < 0) r.firstWrap = i;
            ++r.wraps;
        }
    }
    return r;
}

TEST(Timebase, FreeRunningCycleLengthFollowsTheClampedTempo) {
    struct Case {
        double bpm;
        int64_t samples;  // one cycle at 48 kHz
    };
    const Case cases[] = {
        {120.0, 96000}, {10.0, 576000}, {400.0, 38400}, {std::numeric_limits<double>::quiet_NaN(), 96000}};
    for (const Case& c : cases) {
        FreeRun r = runFree(c.bpm, 4, c.samples * 3 + 10);
        EXPECT_NEAR(static_cast<double>(r.firstWrap), static_cast<double>(c.samples), 1.0) << c.bpm;
        EXPECT_EQ(r.wraps, 3) << c.bpm;
    }
}

// A clock of `period` samples, pulses one sample long, run for `samples`.
struct ClockRun {
    Timebase tb;
    TimebaseInput in;
    int64_t t = 0;
    int64_t period;
    explicit ClockRun(int64_t periodSamples, int32_t pulses = 4) : period(periodSamples) {
        in.clockConnected = true;
        in.pulsesPerCycle = pulses;
    }
    Timebase::Step step() {
        in.clock = (t % period == 0) ? 5.f : 0.f;
        ++t;
        return tb.process(in);
    }
    void run(int64_t samples) {
        for (int64_t i = 0; i < samples; ++i) step();
    }
};

TEST(Timebase, LocksOntoAClockAndSnapsOnTheFirstTwoPulses) {
    ClockRun c(24000);  // a pulse every 0.5 s, four per cycle
    Timebase::Step s = c.step();
    EXPECT_TRUE(c.tb.clockSeen);
    EXPECT_NEAR(s.phase, 0.0, 1e-4);
    c.run(23999);
    s = c.step();  // second pulse: measured and snapped
    EXPECT_TRUE(c.tb.rateKnown);
    EXPECT_NEAR(c.tb.clockRate, 0.5, 1e-9);
    EXPECT_NEAR(s.phase, 0.25 + 0.5 / 48000, 1e-9);
    c.run(24000 * 40);
    EXPECT_NEAR(c.tb.rate, 0.5, 1e-3);
    // Just after a pulse the phase sits on the pulse grid.
    double grid = c.tb.phase * 4.0;
    EXPECT_NEAR(grid - std::round(grid), 0.0, 0.01);
}

TEST(Timebase, ALatePulseResynchronisesWithoutChangingTheRate) {
    ClockRun c(24000);
    c.run(24000 * 4 + 1);
    double rate = c.tb.rate;
    c.period = 24000 * 3;  // next pulse comes three periods late
    c.t = 1;
    c.run(24000 * 3);
    c.step();
    EXPECT_FALSE(c.tb.rateKnown);
    EXPECT_EQ(c.tb.intervalCount, 0);
    EXPECT_EQ(c.tb.rate, rate);
}

TEST(Timebase, RateIsLimitedForVeryFastAndVerySlowClocks) {
    ClockRun fast(2, 4);  // a cycle of 8 samples: far shorter than 0.05 s
    fast.run(100);
    EXPECT_EQ(fast.tb.clockRate, 20.0);

    Timebase slow;
    slow.sampleRate = 100.0;  // keeps a minute-long interval short to simulate
    TimebaseInput in;
    in.clockConnected = true;
    in.pulsesPerCycle = 1;
    for (int64_t t = 0; t <= 2 * 7000; ++t) {
        in.clock = (t % 7000 == 0) ? 5.f : 0.f;
        slow.process(in);
    }
    EXPECT_NEAR(slow.clockRate, 1.0 / 60.0, 1e-12);
}

TEST(Timebase, ResetOnPulseLandsOnTheRecentPulseOrWaitsForTheNext) {
    for (int64_t delay : {240, 960}) {  // 5 ms and 20 ms after a pulse
        ClockRun c(24000);
        c.run(24000 * 4 + 1);
        c.run(delay - 1);
        c.in.reset = 5.f;
        Timebase::Step s = c.step();
        c.in.reset = 0.f;
        if (delay == 240) {
            EXPECT_TRUE(s.restarted);
            EXPECT_NEAR(s.phase, c.tb.clockRate * 0.005, 1e-6);
        } else {
            EXPECT_FALSE(s.restarted);
            EXPECT_TRUE(c.tb.restartArmed);
            while (c.t % c.period != 0) c.step();
            s = c.step();
            EXPECT_TRUE(s.restarted);
            EXPECT_EQ(s.phase, 0.0);
            EXPECT_EQ(s.cycle, 0);
        }
    }
}

TEST(Timebase, ImmediateClockedResetMovesThePulseGrid) {
    ClockRun c(24000);
    c.in.resetOnPulse = false;
    c.run(24000 * 4 + 1);
    int32_t index = c.tb.pulseIndex;
    c.run(6000);  // a quarter of a pulse period after the pulse
    c.in.reset = 5.f;
    Timebase::Step s = c.step();
    c.in.reset = 0.f;
    EXPECT_TRUE(s.restarted);
    EXPECT_EQ(s.phase, 0.0);
    double expected = 1.0 - (index / 4.0 + 1.0 / 16.0);
    expected -= std::floor(expected);
    EXPECT_NEAR(c.tb.phaseOffset, expected, 1e-9);
}

TEST(Timebase, HeldRestartKeepsPhaseAtZeroWhileFreeRunning) {
    Timebase tb;
    TimebaseInput in;
    in.restart = true;
    for (int i = 0; i < 100; ++i) {
        Timebase::Step s = tb.process(in);
        EXPECT_TRUE(s.restarted);
        EXPECT_EQ(s.phase, 0.0);
    }
    in.pulsesPerCycle = -3;  // behaves as one pulse per cycle
    in.restart = false;
    EXPECT_GT(tb.process(in).phase, 0.0);
}

TEST(Timebase, UnpluggingTheClockReleasesAnArmedRestart) {
    ClockRun c(24000);
    c.run(24000 * 2 + 2000);
    c.in.restart = true;
    c.step();
    c.in.restart = false;
    EXPECT_TRUE(c.tb.restartArmed);
    c.in.clockConnected = false;
    Timebase::Step s = c.step();
    EXPECT_TRUE(s.restarted);
    EXPECT_FALSE(c.tb.restartArmed);
    EXPECT_FALSE(c.tb.clockSeen);
}

}  // namespace
