#include "recorders/StepDetector.hpp"

#include <gtest/gtest.h>

namespace {

constexpr double kRate = 48000.0;

/** Feeds `seconds` of input from time `from` with value f(t), unclocked. */
template <class F>
double feed(recorders::StepDetector& d, recorders::EventLog& log, double from, double seconds, F f) {
    const int n = static_cast<int>(seconds * kRate);
    for (int i = 0; i < n; ++i) {
        double t = from + i / kRate;
        d.process(log, t, static_cast<float>(f(t)), false, false, false);
    }
    return from + n / kRate;
}

}  // namespace

TEST(StepDetector, DetectedStepsStartWhereTheInputLeftTheBand) {
    recorders::StepDetector d;
    recorders::EventLog log;
    d.start(log, 0.f, false);
    ASSERT_EQ(log.count, 1);
    double t = feed(d, log, 0.0, 0.1, [](double) { return 0.0; });
    t = feed(d, log, t, 0.1, [](double) { return 1.0; });
    ASSERT_EQ(log.count, 2);
    EXPECT_NEAR(log.times[1], 0.1, 1.0 / kRate);
    EXPECT_NEAR(log.values[1], 1.0, 1e-6);
    // Back to the same value is still a new event (a repeated note).
    t = feed(d, log, t, 0.05, [](double) { return 0.5; });
    feed(d, log, t, 0.05, [](double) { return 0.5; });
    EXPECT_EQ(log.count, 3);
}

TEST(StepDetector, SlowRampsStepFastRampsDoNot) {
    recorders::StepDetector d;
    recorders::EventLog log;
    d.start(log, 0.f, false);
    feed(d, log, 0.0, 1.0, [](double t) { return t; });  // 1 V per second
    EXPECT_GE(log.count, 11);
    EXPECT_LE(log.count, 14);
    for (int i = 1; i < log.count; ++i) EXPECT_GE(log.times[i], log.times[i - 1]);

    recorders::EventLog fast;
    d.start(fast, 0.f, false);
    double t = feed(d, fast, 0.0, 0.4, [](double t) { return 20.0 * t; });
    EXPECT_EQ(fast.count, 1);
    feed(d, fast, t, 0.05, [](double) { return 8.0; });
    EXPECT_EQ(fast.count, 2);
}

TEST(StepDetector, ClockedStepsSettleOrCloseOnTheNextTrigger) {
    recorders::StepDetector d;
    d.slewMode = 2;  // 40 ms, longer than the 5 ms limit after an edge
    recorders::EventLog log;
    d.start(log, 0.f, true);
    EXPECT_EQ(log.count, 0);
    d.process(log, 0.0, 1.f, true, true, false);
    d.process(log, 0.001, 2.f, true, false, false);
    d.process(log, 0.006, 3.f, true, false, false);  // 5 ms after the edge: closes with 3 V
    d.process(log, 0.007, 4.f, true, false, false);
    ASSERT_EQ(log.count, 1);
    EXPECT_FLOAT_EQ(log.values[0], 3.f);

    d.process(log, 0.010, 5.f, true, true, false);
    d.process(log, 0.011, 6.f, true, false, false);
    d.process(log, 0.012, 7.f, true, true, false);  // the waiting step takes the current value
    EXPECT_EQ(log.count, 3);
    EXPECT_FLOAT_EQ(log.values[1], 7.f);
    d.process(log, 0.013, -2.f, true, false, false);
    d.stop(log);
    EXPECT_FLOAT_EQ(log.values[2], -2.f);
}

TEST(StepDetector, AFullLogTakesNoMoreEventsButKeepsRefiningTheLast) {
    recorders::StepDetector d;
    recorders::EventLog log;
    d.start(log, 0.f, false);
    for (int i = 1; i < recorders::kMaxEvents; ++i) {
        log.times[i] = 0.0;
        log.values[i] = 0.f;
    }
    double t = 0.0;
    for (int k = 0; k < 1100 && !d.full(); ++k)
        t = feed(d, log, t, 0.003, [k](double) { return (k % 2) * 1.0; });
    EXPECT_TRUE(d.full());
    EXPECT_EQ(log.count, recorders::kMaxEvents);
    const float last = log.values[recorders::kMaxEvents - 1];
    feed(d, log, t, 0.01, [last](double) { return last + 0.004; });
    EXPECT_EQ(log.count, recorders::kMaxEvents);
    EXPECT_GT(log.values[recorders::kMaxEvents - 1], last);
}
