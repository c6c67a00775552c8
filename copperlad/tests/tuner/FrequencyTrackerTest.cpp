#include "tuner/FrequencyTracker.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

float sine(double hz, int i, float rate) {
    return static_cast<float>(std::sin(2.0 * M_PI * std::fmod(hz * i / rate, 1.0)));
}

float track(float hz, float seconds, float rate = 48000.f, bool square = false) {
    DualRangeTracker t;
    t.configure(rate);
    float f = -1.f;
    const int n = static_cast<int>(seconds * rate);
    for (int i = 0; i < n; ++i) {
        float s = sine(hz, i, rate);
        if (square) s = s >= 0.f ? 1.f : -1.f;
        f = t.push(s);
    }
    return f;
}

TEST(FrequencyTracker, WindowsAndBudgets) {
    DualRangeTracker t;
    t.configure(48000.f);
    EXPECT_EQ(t.audio.windowSize, 1500);
    EXPECT_EQ(t.audio.unitsPerCall, 47);
    EXPECT_EQ(t.slow.unitsPerCall, 8);
    EXPECT_EQ(t.high.windowSize, 480);
    EXPECT_EQ(t.high.unitsPerCall, 30);
    t.configure(44100.f);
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
    const Case cases[] = {{440.f, 1.f, false},  {110.f, 1.f, true},   {1000.f, 1.f, false},
                          {2500.f, 1.f, false}, {6000.f, 1.f, false}, {30.f, 1.f, false},
                          {1499.f, 1.f, false}, {1600.f, 1.f, false}, {7000.f, 1.f, false}};
    for (const Case& c : cases)
        EXPECT_NEAR(track(c.hz, c.seconds, 48000.f, c.square), c.hz, c.hz * 0.005f) << c.hz;
}

TEST(FrequencyTracker, SilenceHasNoPitch) {
    EXPECT_EQ(track(0.f, 1.f), -1.f);
}

TEST(FrequencyTracker, HighTrackerFollowsOnlyAboveItsRange) {
    DualRangeTracker t;
    t.configure(48000.f);
    for (int i = 0; i < 48000; ++i) t.push(std::sin(2.f * float(M_PI) * 440.f * i / 48000.f));
    EXPECT_FALSE(t.highActive);
    for (int i = 0; i < 48000; ++i) t.push(std::sin(2.f * float(M_PI) * 4000.f * i / 48000.f));
    EXPECT_TRUE(t.highActive);
    for (int i = 0; i < 48000; ++i) t.push(std::sin(2.f * float(M_PI) * 440.f * i / 48000.f));
    EXPECT_FALSE(t.highActive);
    EXPECT_EQ(t.high.smoothedFrequency, -1.f);
}

/** A note with a quieter partial above it, for one second. */
float mixed(float low, float high, float highLevel, float rate = 48000.f) {
    DualRangeTracker t;
    t.configure(rate);
    float f = -1.f;
    for (int i = 0; i < static_cast<int>(rate); ++i)
        f = t.push(sine(low, i, rate) + highLevel * sine(high, i, rate));
    return f;
}

// `audio` averages four samples with no filter ahead: an input within 1500 Hz of its decimated rate
// reaches it as the alias rate / 4 - f, low enough that `high` never wakes, and that alias is the
// reading. At the rate's quarter itself the alias is a constant and there is no pitch.
TEST(FrequencyTracker, ReadsTheTopOfItsRangeAsItsAlias) {
    struct Case {
        float rate;
        float hz;
    };
    const Case cases[] = {{48000.f, 10500.f}, {48000.f, 10800.f}, {48000.f, 11200.f},
                          {48000.f, 11500.f}, {48000.f, 11840.f}, {48000.f, 11950.f},
                          {44100.f, 9800.f},  {44100.f, 10500.f}, {44100.f, 10900.f}};
    for (const Case& c : cases) {
        const float alias = c.rate / 4.f - c.hz;
        EXPECT_NEAR(track(c.hz, 1.f, c.rate), alias, alias * 0.002f) << c.rate << " " << c.hz;
    }
    EXPECT_EQ(track(12000.f, 1.f), -1.f);
}

// Periods between two and three of `high`'s lags: no integer lag lies near enough to one period to
// peak, so `high` takes two periods, an octave low, and refines that lag by too few multiples to pin
// it closely (up to about 3.5 % off). Just outside that band each reads its own pitch.
TEST(FrequencyTracker, ReadsPeriodsBetweenTwoAndThreeHighLagsAnOctaveLow) {
    struct Case {
        float rate;
        float hz;
    };
    const Case cases[] = {{48000.f, 9250.f},  {48000.f, 9500.f}, {48000.f, 9750.f}, {48000.f, 10000.f},
                          {48000.f, 10140.f}, {44100.f, 8480.f}, {44100.f, 8500.f}, {44100.f, 8800.f},
                          {44100.f, 9000.f},  {44100.f, 9250.f}, {44100.f, 9320.f}};
    for (const Case& c : cases)
        EXPECT_NEAR(track(c.hz, 1.f, c.rate), c.hz / 2.f, c.hz * 0.02f) << c.rate << " " << c.hz;
    EXPECT_NEAR(track(9500.f, 1.f), 4752.6f, 0.1f);
    const Case own[] = {
        {48000.f, 9000.f}, {48000.f, 9200.f}, {48000.f, 10200.f}, {44100.f, 8400.f}, {44100.f, 9400.f}};
    for (const Case& c : own)
        EXPECT_NEAR(track(c.hz, 1.f, c.rate), c.hz, c.hz * 0.002f) << c.rate << " " << c.hz;
}

// A note with a partial at -6 dB that `audio` hears as a low alias: the note keeps its reading.
// An equally loud partial below the aliased range is read instead.
TEST(FrequencyTracker, ANoteWithAnAliasedPartialReadsTheNote) {
    const struct { float low, high; } cases[] = {{200.f, 11800.f}, {300.f, 11700.f}, {100.f, 11900.f}};
    for (const auto& c : cases) EXPECT_NEAR(mixed(c.low, c.high, 0.5f), c.low, c.low * 0.002f) << c.high;
    EXPECT_NEAR(mixed(200.f, 8000.f, 1.f), 8000.f, 8000.f * 0.002f);
}

}  // namespace
