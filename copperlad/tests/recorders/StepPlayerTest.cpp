#include "recorders/StepPlayer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

recorders::StepSequence steps(int n, float duration = 0.5f) {
    recorders::StepSequence seq;
    seq.length = n;
    for (int i = 0; i < n; ++i) seq.durations[i] = duration;
    return seq;
}

/** The steps played on `ticks` clock ticks (mode 1), one sample each. */
std::vector<int> playTicks(recorders::StepPlayer& p, const recorders::StepSequence& seq,
                           recorders::PlayerInput in, int ticks) {
    std::vector<int> played;
    in.mode = recorders::PLAY_CLOCK;
    for (int i = 0; i < ticks; ++i) {
        in.tick = true;
        recorders::PlayerStep s = p.process(seq, in);
        played.push_back(s.idle ? -1 : s.step);
    }
    return played;
}

}  // namespace

TEST(StepPlayer, DirectionsAndPlayLength) {
    recorders::PlayerInput in;
    recorders::StepSequence four = steps(4);
    recorders::StepPlayer forward;
    in.playLength = 3;
    EXPECT_EQ(playTicks(forward, four, in, 6), (std::vector<int>{1, 2, 0, 1, 2, 0}));

    recorders::StepPlayer ping;
    in.playLength = 0;
    in.direction = recorders::DIR_PING_PONG;
    EXPECT_EQ(playTicks(ping, four, in, 8), (std::vector<int>{1, 2, 3, 2, 1, 0, 1, 2}));

    recorders::StepPlayer random;
    in.direction = recorders::DIR_RANDOM;
    int previous = 0;
    for (int s : playTicks(random, steps(8), in, 200)) {
        EXPECT_NE(s, previous);
        previous = s;
    }
    recorders::StepPlayer two;
    EXPECT_EQ(playTicks(two, steps(2), in, 4), (std::vector<int>{1, 0, 1, 0}));

    // Shortening the play length below the current step.
    for (auto [direction, expected] :
         {std::pair{recorders::DIR_FORWARD, 0}, std::pair{recorders::DIR_REVERSE, 1},
          std::pair{recorders::DIR_PING_PONG, 1}}) {
        recorders::StepPlayer p;
        p.step = 3;
        in.direction = direction;
        in.playLength = 2;
        EXPECT_EQ(playTicks(p, four, in, 1)[0], expected) << direction;
    }
}

TEST(StepPlayer, OneShotPingPongPassThenIdle) {
    recorders::PlayerInput in;
    in.direction = recorders::DIR_PING_PONG;
    in.oneShot = true;
    recorders::StepPlayer p;
    recorders::StepSequence four = steps(4);
    in.mode = recorders::PLAY_CLOCK;
    EXPECT_TRUE(p.process(four, in).idle);  // switching one-shot on stops until a reset
    in.reset = true;
    EXPECT_TRUE(p.process(four, in).advanced);
    in.reset = false;
    EXPECT_EQ(playTicks(p, four, in, 8), (std::vector<int>{1, 2, 3, 2, 1, 0, -1, -1}));
}

TEST(StepPlayer, TriggerModeRestartsAtStepZeroAfterReset) {
    recorders::PlayerInput in;
    in.connected = true;
    recorders::StepPlayer p;
    recorders::StepSequence four = steps(4);
    auto edge = [&](bool reset) {
        in.trigger = true;
        in.reset = reset;
        recorders::PlayerStep s = p.process(four, in);
        in.trigger = in.reset = false;
        p.process(four, in);
        return s.step;
    };
    EXPECT_EQ(edge(false), 1);
    EXPECT_EQ(edge(false), 2);
    in.reset = true;
    p.process(four, in);
    in.reset = false;
    EXPECT_EQ(edge(false), 0);
    EXPECT_EQ(edge(false), 1);
    EXPECT_EQ(edge(true), 0);
}

TEST(StepPlayer, FreeModeFollowsDurationsOneStepPerSampleAtMost) {
    recorders::PlayerInput in;
    in.mode = recorders::PLAY_FREE;
    in.rate = 2.0;
    in.dt = 0.001;
    recorders::StepPlayer p;
    recorders::StepSequence four = steps(4, 0.5f);
    int advances = 0;
    for (int i = 0; i < 3000; ++i) advances += p.process(four, in).advanced ? 1 : 0;
    EXPECT_EQ(advances, 3);
    in.dt = 5.0;
    recorders::StepPlayer q;
    EXPECT_TRUE(q.process(four, in).advanced);
    EXPECT_EQ(q.process(four, in).step, 2);
}

TEST(StepPlayer, StepCvAddressing) {
    EXPECT_EQ(recorders::addressStep(2.5, 8, -1), 4);
    EXPECT_EQ(recorders::addressStep(2.45, 8, 4), 4);
    EXPECT_EQ(recorders::addressStep(2.3, 8, 4), 3);
    EXPECT_EQ(recorders::addressStep(9.0, 8, 0), 7);
    EXPECT_EQ(recorders::addressStep(NAN, 8, 3), 0);
    EXPECT_EQ(recorders::addressStep(3.0, 1, 0), 0);

    recorders::PlayerInput in;
    in.mode = recorders::PLAY_CLOCK;
    recorders::StepPlayer p;
    recorders::StepSequence eight = steps(8);
    in.addressed = 5;
    EXPECT_EQ(p.process(eight, in).step, 5);
    in.stepWaits = true;
    in.addressed = 2;
    EXPECT_EQ(p.process(eight, in).step, 5);
    in.tick = true;
    EXPECT_EQ(p.process(eight, in).step, 2);
}

TEST(ClockTicker, TicksSixteenthsAndAtOnceAfterReset) {
    shapes::Timebase tb;
    recorders::ClockTicker ticker;
    ticker.reset();
    const double dt = 1.0 / 48000.0;
    std::vector<int> at;
    for (int i = 0; i < 48000; ++i)
        if (ticker.process(tb, 120.0, 16, dt)) at.push_back(i);
    // At once, then every 0.125 s (the phase advances on the first call too).
    ASSERT_EQ(at.size(), 9u);
    EXPECT_EQ(at[0], 0);
    for (size_t k = 1; k < at.size(); ++k) EXPECT_NEAR(at[k], 6000.0 * k, 1.0) << k;
    // A change of steps per bar does not tick by itself.
    EXPECT_FALSE(ticker.process(tb, 120.0, 4, dt));
}
