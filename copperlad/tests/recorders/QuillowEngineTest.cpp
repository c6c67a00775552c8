#include "recorders/QuillowEngine.hpp"

#include <gtest/gtest.h>

#include <cmath>

using recorders::QuillowControls;
using recorders::QuillowEngine;
using recorders::QuillowStep;

namespace {

/** An engine on a free-running timebase; buttons are pressed for one sample. */
struct Rig {
    QuillowEngine engine;
    shapes::Timebase timebase;
    shapes::TimebaseInput in;
    QuillowControls c;

    explicit Rig(double sampleRate = 4000.0) {
        engine.setSampleRate(sampleRate);
        timebase.sampleRate = sampleRate;
        in.bpm = 120.0;
    }
    QuillowStep step() {
        shapes::Timebase::Step s = timebase.process(in);
        in.resetButton = false;
        return engine.process(c, s);
    }
    QuillowStep run(int n) {
        QuillowStep last;
        for (int i = 0; i < n; ++i) last = step();
        return last;
    }
    QuillowStep pressRecord() {
        c.recordGate = true;
        QuillowStep s = step();
        c.recordGate = false;
        return s;
    }
    QuillowStep pressPunch() {
        c.punchGate = true;
        QuillowStep s = step();
        c.punchGate = false;
        return s;
    }
    void reset() { in.resetButton = true; }
    const recorders::Take& live() { return *engine.liveTake(); }
    double barPos() const { return static_cast<double>(timebase.cycle) + timebase.phase; }
};

}  // namespace

TEST(QuillowEngine, SpeedRatios) {
    struct Case {
        double x, sync, free;
    };
    const Case cases[] = {{0.5, 2.0, std::sqrt(2.0)}, {-0.5, 0.5, 1.0 / std::sqrt(2.0)},
                          {1.4, 2.0, std::exp2(1.4)}, {-5.0, 1.0 / 16, 1.0 / 16},
                          {9.0, 16.0, 16.0},          {NAN, 1.0, 1.0}};
    for (const Case& k : cases) {
        EXPECT_DOUBLE_EQ(QuillowEngine::syncRatio(k.x), k.sync) << k.x;
        EXPECT_DOUBLE_EQ(QuillowEngine::freeRatio(k.x), k.free) << k.x;
    }
}

TEST(QuillowEngine, EffectiveBarsSnapOnALogScale) {
    recorders::Take t;
    t.mode = recorders::TAKE_FREE;
    t.bpm = 120.0;
    struct Case {
        double seconds, bars;
    };
    // At 120 BPM one bar lasts 2 s; 3 s lies between 1 and 2 bars, nearer 2 on a log scale.
    const Case cases[] = {{1.0, 0.5}, {2.0, 1.0}, {3.0, 2.0}, {0.0, 1.0}, {1000.0, 16.0}, {0.01, 0.25}};
    for (const Case& k : cases) {
        t.seconds = k.seconds;
        EXPECT_DOUBLE_EQ(recorders::effectiveBars(t), k.bars) << k.seconds;
    }
}

TEST(QuillowEngine, EmptyTakePassesTheGestureThrough) {
    Rig r;
    r.c.gesture = 3.25;
    EXPECT_DOUBLE_EQ(r.step().value, 3.25);
    r.c.gesture = 40.0;
    EXPECT_DOUBLE_EQ(r.step().value, 10.0);
    r.c.gesture = NAN;
    EXPECT_DOUBLE_EQ(r.step().value, 0.0);
}

TEST(QuillowEngine, SyncRecordingStartsOnTheNextBarAndFillsItsLength) {
    Rig r;
    r.c.lengthIndex = 2;  // 1 bar = 2 s at 120 BPM
    r.run(100);
    EXPECT_EQ(r.pressRecord().state, recorders::Q_CUED);
    int waited = 0;
    while (r.step().state == recorders::Q_CUED) ++waited;
    EXPECT_NEAR(r.barPos(), 1.0, 2.0 / 8000);
    EXPECT_EQ(r.live().length, 2000);
    EXPECT_DOUBLE_EQ(r.live().seconds, 2.0);
    EXPECT_TRUE(r.live().modified);

    // Record a ramp of the bar position; the take ends by itself after one bar.
    int samples = 0;
    QuillowStep s;
    do {
        r.c.gesture = r.timebase.phase;
        s = r.step();
        ++samples;
    } while (s.state == recorders::Q_RECORDING && samples < 10000);
    EXPECT_EQ(s.state, recorders::Q_IDLE);
    EXPECT_NEAR(samples, 8000, 2);
    EXPECT_EQ(r.engine.recordingsDone.load(), 1);
    EXPECT_NEAR(r.live().samples[1000], 0.5, 0.01);
    EXPECT_NEAR(r.live().samples[1999], 1.0, 0.01);
}

TEST(QuillowEngine, ShortTakesCueOnQuarterBarsAndAResetStartsAtOnce) {
    Rig r;
    r.c.lengthIndex = 0;  // 1/4 bar
    r.run(1100);          // bar position 0.1375
    r.pressRecord();
    while (r.step().state == recorders::Q_CUED) {
    }
    EXPECT_NEAR(r.barPos(), 0.25, 2.0 / 8000);

    Rig s;
    s.c.lengthIndex = 4;
    s.run(1100);
    s.pressRecord();
    s.run(10);
    s.reset();
    EXPECT_EQ(s.step().state, recorders::Q_RECORDING);

    // 16 bars at 20 BPM would be 48 minutes: the take is limited to 3 minutes of samples.
    Rig slow;
    slow.c.lengthIndex = 6;
    slow.c.bpm = 20.0;
    slow.pressRecord();
    slow.reset();
    slow.step();
    EXPECT_EQ(slow.live().length, recorders::kTakeCapacity);
    EXPECT_DOUBLE_EQ(slow.live().seconds, 16 * 240.0 / 20.0);
}

TEST(QuillowEngine, SyncRecordingStoppedEarlyKeepsItsLengthAndRepeatsTheLastValue) {
    Rig r;
    r.c.lengthIndex = 2;
    r.pressRecord();
    r.reset();
    r.c.gesture = 2.0;
    r.run(4000);  // half a bar
    r.c.gesture = -1.0;
    r.pressRecord();
    EXPECT_EQ(r.engine.state(), recorders::Q_IDLE);
    EXPECT_EQ(r.live().length, 2000);
    EXPECT_FLOAT_EQ(r.live().samples[500], 2.0f);
    EXPECT_FLOAT_EQ(r.live().samples[1500], r.live().samples[999]);
}

TEST(QuillowEngine, FreeRecordingLengthAndBars) {
    Rig r(48000.0);
    r.c.sync = false;
    r.pressRecord();
    r.c.gesture = 1.5;
    r.run(47999);
    r.pressRecord();
    EXPECT_EQ(r.live().mode, recorders::TAKE_FREE);
    EXPECT_EQ(r.live().length, 1000);
    EXPECT_DOUBLE_EQ(r.live().seconds, 1.0);
    EXPECT_DOUBLE_EQ(r.live().bars, 0.5);
    EXPECT_FLOAT_EQ(r.live().samples[999], 1.5f);
}

TEST(QuillowEngine, FreeRecordingEndsAtThreeMinutesOnce) {
    Rig r(1000.0);
    r.c.sync = false;
    r.pressRecord();
    int caps = 0;
    for (int i = 0; i < 181000; ++i) caps += r.step().capReached ? 1 : 0;
    EXPECT_EQ(caps, 1);
    EXPECT_EQ(r.live().length, recorders::kTakeCapacity);
    EXPECT_DOUBLE_EQ(r.live().seconds, 180.0);
    EXPECT_EQ(r.engine.state(), recorders::Q_IDLE);
}

TEST(QuillowEngine, FirstMovementStartsFreeRecordingsOnly) {
    Rig r;
    r.c.sync = false;
    r.c.startOn = 1;
    r.c.gesture = 1.0;
    EXPECT_EQ(r.pressRecord().state, recorders::Q_ARMED);
    r.c.gesture = 1.04;
    EXPECT_EQ(r.run(100).state, recorders::Q_ARMED);
    r.c.gesture = 1.06;
    EXPECT_EQ(r.step().state, recorders::Q_RECORDING);

    Rig s;
    s.c.startOn = 1;
    s.pressRecord();
    s.reset();
    EXPECT_EQ(s.step().state, recorders::Q_RECORDING);
}

TEST(QuillowEngine, PunchOnAnEmptyTakeRecordsAndThePunchButtonEndsIt) {
    Rig r;
    r.c.sync = false;
    EXPECT_EQ(r.pressPunch().state, recorders::Q_RECORDING);
    r.run(1000);
    r.pressRecord();  // not the button that started it
    EXPECT_EQ(r.engine.state(), recorders::Q_RECORDING);
    r.pressPunch();
    EXPECT_EQ(r.engine.state(), recorders::Q_IDLE);
    EXPECT_GT(r.live().length, 0);
}

namespace {

/** A free 1 s take of value 1 V, playing in a loop. */
void recordFreeTake(Rig& r, double volts = 1.0) {
    r.c.sync = false;
    r.c.gesture = volts;
    r.pressRecord();
    r.run(4000);
    r.pressRecord();
    r.run(200);
}

}  // namespace

TEST(QuillowEngine, PunchOverwritesAndUndoTwiceReturnsToTheSameTake) {
    Rig r;
    recordFreeTake(r, 1.0);
    const int32_t generation = r.live().generation;
    r.c.gesture = -2.0;
    r.pressPunch();
    EXPECT_EQ(r.engine.state(), recorders::Q_PUNCHING);
    r.run(6000);
    r.pressPunch();
    r.run(400);
    EXPECT_EQ(r.engine.state(), recorders::Q_IDLE);
    EXPECT_EQ(r.engine.punchesDone.load(), 1);
    EXPECT_NE(r.live().generation.load(), generation);
    int punched = 0;
    for (int i = 0; i < r.live().length; ++i) punched += r.live().samples[i] < -1.9f ? 1 : 0;
    EXPECT_GT(punched, 900);

    r.engine.undoRequests = 1;
    r.step();
    for (int i = 0; i < r.live().length; ++i) ASSERT_FLOAT_EQ(r.live().samples[i], 1.0f) << i;
    const recorders::Take* before = r.engine.liveTake();
    r.engine.undoRequests = 2;
    r.step();
    EXPECT_EQ(r.engine.liveTake(), before);
}

TEST(QuillowEngine, LoadingWhileRecordingDropsTheRecordingAndUndoReturnsToTheTakeBefore) {
    Rig r;
    recordFreeTake(r, 1.0);
    r.c.gesture = 3.0;
    r.pressRecord();
    r.run(100);
    recorders::Take& in = r.engine.incomingTake();
    in.clearMeta();
    in.length = 10;
    in.seconds = 0.01;
    in.mode = recorders::TAKE_FREE;
    for (int i = 0; i < 10; ++i) in.samples[i] = -4.f;
    r.engine.swapState = recorders::SWAP_NOW;
    r.step();
    EXPECT_EQ(r.engine.state(), recorders::Q_IDLE);
    EXPECT_EQ(r.live().length, 10);
    EXPECT_EQ(r.engine.takesInstalled.load(), 1);
    EXPECT_EQ(r.engine.swapState.load(), recorders::SWAP_NONE);
    r.engine.undoRequests = 1;
    r.step();
    EXPECT_EQ(r.live().length, 4000 / 4);
    EXPECT_FLOAT_EQ(r.live().samples[500], 1.0f);
}

TEST(QuillowEngine, OnceModeWaitsForAResetThenPlaysOneCycle) {
    Rig r;
    r.c.loop = false;
    r.c.idleOutput = 0;  // last value
    r.c.lengthIndex = 0;
    r.pressRecord();
    r.reset();
    int k = 0;
    while (r.step().state == recorders::Q_RECORDING) {
        r.c.gesture = ++k * 0.002;
    }
    // Not playing: the idle output holds the take's last value.
    QuillowStep s = r.run(100);
    EXPECT_DOUBLE_EQ(s.position, 1.0);
    r.reset();
    int ends = 0, playing = 0;
    for (int i = 0; i < 3000; ++i) {
        QuillowStep t = r.step();
        ends += t.endOfCycle ? 1 : 0;
        playing += t.position < 1.0 ? 1 : 0;
    }
    EXPECT_EQ(ends, 1);
    EXPECT_NEAR(playing, 2000, 10);  // a quarter bar at 120 BPM
}

TEST(QuillowEngine, ReverseLoopNeverReportsOne) {
    Rig r;
    recordFreeTake(r);
    r.c.reverse = true;
    double lowest = 1.0, highest = 0.0;
    for (int i = 0; i < 9000; ++i) {
        double p = r.step().position;
        lowest = std::min(lowest, p);
        highest = std::max(highest, p);
    }
    EXPECT_LT(highest, 1.0);
    EXPECT_GT(highest, 0.999);
    EXPECT_LT(lowest, 0.001);
}

TEST(QuillowEngine, ZeroVoltIdleOutputFallsAlongTheHoldRamp) {
    Rig r;
    r.engine.holdSamples = 8;
    recordFreeTake(r, 4.0);
    r.c.loop = false;
    r.c.idleOutput = 2;
    // Loop to Once plays out the current cycle, then stops.
    QuillowStep s;
    do {
        s = r.step();
    } while (!s.endOfCycle);
    std::vector<double> values;
    for (int i = 0; i < 12; ++i) values.push_back(r.step().value);
    EXPECT_DOUBLE_EQ(values.back(), 0.0);
    int between = 0;
    for (double v : values) between += v > 0.1 && v < 3.9 ? 1 : 0;
    EXPECT_GE(between, 5);
}

TEST(QuillowEngine, SnapshotCopiesTheTakeInBlocks) {
    Rig r;
    recordFreeTake(r, 2.5);
    r.engine.snapshotRequest = true;
    int samples = 0;
    while (!r.engine.snapshotReady.load() && samples < 100) {
        r.step();
        ++samples;
    }
    EXPECT_EQ(samples, (r.live().length + 127) / 128);
    const recorders::Take& snap = r.engine.snapshotTake();
    EXPECT_EQ(snap.length, r.live().length);
    EXPECT_EQ(snap.generation.load(), r.live().generation.load());
    EXPECT_FLOAT_EQ(snap.samples[snap.length - 1], 2.5f);
}

TEST(QuillowEngine, TraceShowsGapsWhileASyncTakeIsRecorded) {
    Rig r;
    r.pressRecord();
    r.reset();
    r.c.gesture = 1.0;
    r.run(2000);  // a quarter of the bar
    std::vector<float> raw(256), shown(256);
    r.engine.renderTrace(r.c, raw.data(), shown.data(), 256, 0, 256);
    EXPECT_FLOAT_EQ(raw[10], 1.0f);
    EXPECT_TRUE(std::isnan(raw[200]));
    EXPECT_TRUE(std::isnan(shown[200]));

    Rig empty;
    empty.c.gesture = -3.0;
    empty.engine.renderTrace(empty.c, raw.data(), shown.data(), 256, -5, -1);
    EXPECT_FLOAT_EQ(raw[0], 0.f);
    EXPECT_FLOAT_EQ(shown[255], -3.f);
}
