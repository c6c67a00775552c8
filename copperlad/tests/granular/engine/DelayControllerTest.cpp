#include "granular/engine/DelayController.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using rivor::DelayClock;
using rivor::DelayController;
using rivor::RandomizedParameter;

namespace {
constexpr float kRate = 48000.0f;

struct Controller {
    DelayController c;
    RandomizedParameter time{0.0f, 0.0f, 0.0f, false};
    RandomizedParameter shape{0.5f, 0.0f, 0.0f, false};
    Controller(int32_t max_delay = 192000) { c.Init(kRate, max_delay); }

    // Runs samples in 12-sample blocks; returns the outputs.
    std::vector<DelayController::Output> run(size_t samples, rivor::SeedButtonState seed, float interval,
                                             const std::vector<uint8_t>* clock = nullptr,
                                             bool frozen = false) {
        std::vector<DelayController::Output> out(samples);
        std::vector<bool> f(12, frozen);
        bool freeze[12];
        for (int i = 0; i < 12; ++i) freeze[i] = frozen;
        for (size_t done = 0; done < samples; done += 12) {
            size_t n = std::min<size_t>(12, samples - done);
            c.Render(seed, clock ? clock->data() + done : nullptr, freeze, interval, 0.0f, 0.0f, time, shape,
                     out.data() + done, n);
            seed = seed == rivor::SEED_BUTTON_PRESSED ? rivor::SEED_BUTTON_PRESSED : seed;
        }
        return out;
    }
};

std::vector<uint8_t> edges(size_t samples, size_t period) {
    std::vector<uint8_t> f(samples, 0);
    for (size_t i = 0; i < samples; i += period) f[i] = 3;
    return f;
}
}  // namespace

TEST(DelayClock, StartsAtAQuarterSecondAndTapsSwitchAtOnce) {
    DelayClock clock;
    clock.Init(kRate);
    EXPECT_EQ(clock.period, 12000.0f);
    for (int i = 0; i < 1000; ++i) clock.Process(false, false);
    clock.Process(false, true);
    for (int i = 0; i < 23999; ++i) clock.Process(false, false);
    clock.Process(false, true);
    EXPECT_EQ(clock.period, 24000.0f);
    EXPECT_EQ(clock.phase, 0.0f);
}

TEST(DelayClock, AgreeingEdgesRefineTheMeasurementByATenth) {
    DelayClock clock;
    clock.Init(kRate);
    auto edge_after = [&](int samples) {
        for (int i = 0; i < samples - 1; ++i) clock.Process(false, false);
        clock.Process(true, false);
    };
    edge_after(24000);
    edge_after(24000);
    edge_after(24000);
    EXPECT_EQ(clock.period, 24000.0f);
    edge_after(24040);  // within the 48-sample tolerance
    EXPECT_NEAR(clock.measured_period, 24004.0f, 0.01f);
}

TEST(DelayController, IntervalRatioSlots) {
    struct Case {
        float interval;
        float weight0, weight1;
    };
    // 0.5: entry 10 alone (slot 0); 0.2: entry 4 in slot 0. Rising from 0 the interval follower
    // settles 0.0025 below its target, so 0.525 weighs entries 10 and 11 as 0.575 and 0.425
    // instead of evenly (1.5 x 0.0025 x 20 = 0.075 off the middle).
    for (Case k : {Case{0.5f, 1.0f, 0.0f}, Case{0.525f, 0.575f, 0.425f}, Case{0.2f, 1.0f, 0.0f}}) {
        Controller c;
        // Let the interval ramp settle on its target.
        c.run(240, rivor::SEED_BUTTON_RELEASED, k.interval);
        EXPECT_NEAR(c.c.ratio_weight[0], k.weight0, 0.02f) << k.interval;
        EXPECT_NEAR(c.c.ratio_weight[1], k.weight1, 0.02f) << k.interval;
    }
}

TEST(DelayController, TapDelaysFollowThePeriodAndStayWithinRange) {
    Controller c;
    auto out = c.run(48000, rivor::SEED_BUTTON_RELEASED, 0.5f);
    // Time 0, interval 0.5: the loudest taps repeat at the initial period of a quarter second.
    const auto& last = out.back();
    float loudest = 0.0f;
    int32_t delay = 0;
    for (int t = 0; t < 8; ++t) {
        if (c.c.tap_gain[t] > loudest) loudest = c.c.tap_gain[t], delay = last.taps[t].delay;
        EXPECT_GE(last.taps[t].delay, 68 * 1024);
        EXPECT_LE(last.taps[t].delay, 192000 * 1024);
    }
    EXPECT_EQ(delay, 12000 * 1024);
}

TEST(DelayController, FreeModeGlidesToTheMaximumDelayAtTheCentre) {
    Controller c;
    c.run(480000, rivor::SEED_BUTTON_LOCKED, 0.5f);
    // The interval follower rests 0.0025 below the centre: 2^(-18 x 0.0025) of the maximum.
    EXPECT_NEAR(c.c.clock.period, 192000.0f * std::exp2(-18.0f * 0.0025f), 100.0f);
    Controller edge;
    edge.run(96000, rivor::SEED_BUTTON_LOCKED, 0.0f);
    EXPECT_NEAR(edge.c.clock.period, 192000.0f / 512.0f, 0.5f);
    EXPECT_EQ(edge.c.clock.beat_count, 0);
}

TEST(DelayController, FreezeSlicesTheRecordingIntoQuantisedPositions) {
    Controller c(384000);
    c.time.base = 0.5f;
    auto clock = edges(96000, 24000);
    c.run(96000, rivor::SEED_BUTTON_RELEASED, 0.5f, &clock);
    EXPECT_EQ(c.c.clock.period, 24000.0f);
    auto out = c.run(240, rivor::SEED_BUTTON_RELEASED, 0.5f, nullptr, true);
    // 384000 / 24000 = 16 slice positions with a hysteresis of 0.16 steps.
    EXPECT_EQ(c.c.quantizers[2].steps, 16);
    EXPECT_NEAR(c.c.quantizers[2].hysteresis, 0.16f, 1e-6);
    bool sounding = false;
    for (int k = 0; k < 4; ++k) sounding |= out.back().taps[2 * k].delay > 0;
    EXPECT_TRUE(sounding);
    // Slices end at most max_delay + 68 samples back.
    for (const auto& o : out)
        for (const auto& t : o.taps) EXPECT_LE(t.delay, (384000 + 68 + 24000) * 1024);
}
