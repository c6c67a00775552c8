#include "tuner/FrequencyTracker.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void configure(DualRangeTracker& t, float rate) {
    t.audio.setDecimation(4, rate, 16.f);
    t.audio.minClarity = 0.25f;
    t.slow.setDecimation(128, rate, 0.5f);
    t.slow.minClarity = 0.15f;
    t.high.setDecimation(2, rate, 100.f);
    t.resetHigh();
    for (DecimatedFrequencyTracker* d : {&t.audio, &t.slow, &t.high}) d->budget = d->unitsPerCall;
}

float track(float hz, float seconds, float rate = 48000.f, bool square = false) {
    DualRangeTracker t;
    configure(t, rate);
    float f = -1.f;
    const int n = static_cast<int>(seconds * rate);
    for (int i = 0; i < n; ++i) {
        float s = std::sin(2.f * float(M_PI) * hz * static_cast<float>(i) / rate);
        if (square) s = s >= 0.f ? 1.f : -1.f;
        f = t.push(s);
    }
    return f;
}

TEST(FrequencyTracker, WindowsAndBudgets) {
    DualRangeTracker t;
    configure(t, 48000.f);
    EXPECT_EQ(t.audio.windowSize, 1500);
    EXPECT_EQ(t.audio.unitsPerCall, 47);
    EXPECT_EQ(t.slow.unitsPerCall, 8);
    EXPECT_EQ(t.high.windowSize, 480);
    EXPECT_EQ(t.high.unitsPerCall, 30);
    configure(t, 44100.f);
    EXPECT_EQ(t.audio.windowSize, 1378);
    EXPECT_EQ(t.slow.windowSize, 1378);
    EXPECT_EQ(t.high.windowSize, 441);
}

TEST(FrequencyTracker, FindsPitchesAcrossTheRanges) {
    struct Case {
        float hz;
        float seconds;
        bool square;
    };
    const Case cases[] = {{440.f, 1.f, false},
                          {110.f, 1.f, true},
                          {1000.f, 1.f, false},
                          {2500.f, 1.f, false},
                          {6000.f, 1.f, false}};
    for (const Case& c : cases)
        EXPECT_NEAR(track(c.hz, c.seconds, 48000.f, c.square), c.hz, c.hz * 0.005f) << c.hz;
}

TEST(FrequencyTracker, SilenceHasNoPitch) {
    EXPECT_EQ(track(0.f, 1.f), -1.f);
}

TEST(FrequencyTracker, HighTrackerFollowsOnlyAboveItsRange) {
    DualRangeTracker t;
    configure(t, 48000.f);
    for (int i = 0; i < 48000; ++i) t.push(std::sin(2.f * float(M_PI) * 440.f * i / 48000.f));
    EXPECT_FALSE(t.highActive);
    for (int i = 0; i < 48000; ++i) t.push(std::sin(2.f * float(M_PI) * 4000.f * i / 48000.f));
    EXPECT_TRUE(t.highActive);
    for (int i = 0; i < 48000; ++i) t.push(std::sin(2.f * float(M_PI) * 440.f * i / 48000.f));
    EXPECT_FALSE(t.highActive);
    EXPECT_EQ(t.high.smoothedFrequency, -1.f);
}

}  // namespace
