#include "tuner/FrequencyTracker.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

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
    EXPECT_EQ(t.top.windowSize, 128);
    EXPECT_EQ(t.top.unitsPerCall, 16);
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
    t.configure(48000.f);
    for (int i = 0; i < 48000; ++i) t.push(std::sin(2.f * float(M_PI) * 440.f * i / 48000.f));
    EXPECT_FALSE(t.highActive);
    for (int i = 0; i < 48000; ++i) t.push(std::sin(2.f * float(M_PI) * 4000.f * i / 48000.f));
    EXPECT_TRUE(t.highActive);
    for (int i = 0; i < 48000; ++i) t.push(std::sin(2.f * float(M_PI) * 440.f * i / 48000.f));
    EXPECT_FALSE(t.highActive);
    EXPECT_EQ(t.high.smoothedFrequency, -1.f);
}

// The selection rule as it stood before `top` was added, over trackers configured alike: what
// every input `audio` reads without aliasing into its low range, and that `high` does not read an
// octave low, must still read, bit for bit.
struct ThreeTrackerRule {
    DecimatedFrequencyTracker audio, slow, high;
    bool highActive = false;

    explicit ThreeTrackerRule(const DualRangeTracker& configured)
        : audio(configured.audio), slow(configured.slow), high(configured.high) {}

    float push(float x) {
        audio.push(x);
        slow.push(x);
        const bool audioTrusted = audio.smoothedFrequency > 0.f && audio.clarity > 0.35f;
        const bool slowTrusted = slow.smoothedFrequency > 0.f && slow.clarity > 0.25f;
        bool candidate = false;
        float fC = -1.f, cC = 0.f;
        if (audioTrusted && audio.smoothedFrequency > 1500.f) {
            highActive = candidate = true;
            high.push(x);
            const bool highReady = high.smoothedFrequency > 3000.f && high.clarity > 0.35f;
            fC = highReady ? high.smoothedFrequency : audio.smoothedFrequency;
            cC = highReady ? high.clarity : audio.clarity;
        } else {
            if (highActive) {
                high.reset();
                highActive = false;
            }
            if (audioTrusted) {
                candidate = true;
                fC = audio.smoothedFrequency;
                cC = audio.clarity;
            }
        }
        if (slowTrusted && (!candidate || slow.clarity > cC + 0.15f)) return slow.smoothedFrequency;
        return candidate ? fC : -1.f;
    }
};

TEST(FrequencyTracker, ReadingsBelowTheAliasedRangeStayAsTheyWere) {
    struct Case {
        float rate;
        float hz;
        enum { Sine, Square, Bright, Noise } shape;
    };
    // Bright: a 200 Hz note with an equally loud partial at 8 kHz, which `top` hears on its own.
    // Inputs with a period of two to three of `high`'s lags that it reads an octave low are left out:
    // about 9.25 to 10.1 kHz at 48 kHz, 8.5 to 9.3 kHz at 44.1 kHz.
    const Case cases[] = {
        {48000.f, 30.f, Case::Sine},    {48000.f, 440.f, Case::Square}, {48000.f, 1499.f, Case::Sine},
        {48000.f, 1600.f, Case::Sine},  {48000.f, 4000.f, Case::Sine},  {48000.f, 7000.f, Case::Sine},
        {48000.f, 9000.f, Case::Sine},  {48000.f, 9200.f, Case::Sine},  {48000.f, 10200.f, Case::Sine},
        {48000.f, 200.f, Case::Bright}, {48000.f, 0.f, Case::Noise},    {44100.f, 3000.f, Case::Sine},
        {44100.f, 8400.f, Case::Sine},  {44100.f, 9400.f, Case::Sine},  {44100.f, 0.f, Case::Noise}};
    for (const Case& c : cases) {
        DualRangeTracker t;
        t.configure(c.rate);
        ThreeTrackerRule before(t);
        uint32_t noise = 22222u;
        int differing = 0;
        const int n = static_cast<int>(c.rate);
        for (int i = 0; i < n; ++i) {
            float x = sine(c.hz, i, c.rate);
            if (c.shape == Case::Square) x = x >= 0.f ? 1.f : -1.f;
            if (c.shape == Case::Bright) x += sine(8000.0, i, c.rate);
            if (c.shape == Case::Noise) {
                noise = noise * 1664525u + 1013904223u;
                x = static_cast<float>(noise >> 8) / 8388608.f - 1.f;
            }
            const float now = t.push(x), then = before.push(x);
            differing += std::bit_cast<uint32_t>(now) != std::bit_cast<uint32_t>(then);
        }
        EXPECT_EQ(differing, 0) << c.rate << " Hz rate, " << c.hz << " Hz";
    }
}

// An input whose alias in `audio` falls at or below 1500 Hz, up to the Nyquist frequency of `high`.
TEST(FrequencyTracker, ReadsTheTopOfItsRange) {
    for (float hz : {10500.f, 10800.f, 11200.f, 11500.f, 11840.f, 11950.f, 12000.f})
        EXPECT_NEAR(track(hz, 1.f), hz, hz * 0.002f) << hz;
    for (float hz : {9800.f, 10500.f, 10900.f}) EXPECT_NEAR(track(hz, 1.f, 44100.f), hz, hz * 0.002f) << hz;
}

// Periods between two and three of `high`'s lags, which it reads as two periods, an octave low.
TEST(FrequencyTracker, ReadsPeriodsBetweenTwoAndThreeHighLags) {
    struct Case {
        float rate;
        float hz;
    };
    const Case cases[] = {{48000.f, 9250.f},  {48000.f, 9500.f}, {48000.f, 9750.f}, {48000.f, 10000.f},
                          {48000.f, 10140.f}, {44100.f, 8480.f}, {44100.f, 8500.f}, {44100.f, 8800.f},
                          {44100.f, 9000.f},  {44100.f, 9250.f}, {44100.f, 9320.f}};
    for (const Case& c : cases)
        EXPECT_NEAR(track(c.hz, 1.f, c.rate), c.hz, c.hz * 0.002f) << c.rate << " " << c.hz;
}

}  // namespace
