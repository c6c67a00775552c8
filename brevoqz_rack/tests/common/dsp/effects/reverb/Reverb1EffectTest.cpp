#include "dsp/effects/reverb/Reverb1Effect.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

#include <zazivi/testing/PinnedValue.hpp>

namespace {

using effecttest::EffectRig;
using effecttest::peakLevel;
using zazivi::testing::FloatBitsDigest;

// First sample of the wet signal after an impulse at sample 0: pre-delay P + 1, then the shortest
// line's floor(length / 256) + 1 (3645 + 1 at shape 0, Size 0.5).
size_t firstNonZero(const std::vector<float>& x) {
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.f) return i;
    return x.size();
}

struct Reverb1Rig : EffectRig {
    Reverb1Rig() : EffectRig(2) { set(Reverb1Effect::Mix, 1.f); }
    Reverb1Effect::Core& reverb() { return as<Reverb1Effect>().core; }
};

TEST(Reverb1Effect, DefaultsGiveTheDocumentedLinesGainsAndRingout) {
    Reverb1Rig rig;
    EXPECT_EQ(rig.setupOutput, "");  // metadata and control types agree
    rig.impulse(8);
    auto& r = rig.reverb();
    EXPECT_EQ(r.line_length[0], 1339934);
    EXPECT_EQ(r.line_length[0] >> 8, 5234);
    EXPECT_NEAR(r.line_gain[0], 0.68617f, 2e-5f);
    EXPECT_EQ(rig.fx->get_ringout_decay(), 24851);
    EXPECT_FLOAT_EQ(rig.p(Reverb1Effect::HighCut).value.f, 72.f);  // above the range, as stored data has it
    EXPECT_FLOAT_EQ(rig.p(Reverb1Effect::HighCut).default_value.f, 72.f);
    EXPECT_FALSE(rig.p(Reverb1Effect::PreDelay).enabled);
    EXPECT_TRUE(rig.p(Reverb1Effect::DecayTime).enabled);
    EXPECT_EQ(rig.p(11).ctrltype, ctl_none);
}

TEST(Reverb1Effect, PreDelayIsPPlusOneSamples) {
    struct Case {
        float preDelay;
        bool synced;
        float bpm;
        size_t predelay;
    };
    for (auto c : {Case{-4.f, false, 120.f, 3000},  // 2^-4 s at 48 kHz
                   Case{-4.f, true, 240.f, 6000},   // a synced time scales by tempo / 120
                   Case{-4.f, true, 60.f, 1500},
                   Case{0.f, false, 120.f, 15232},  // 1 s wraps round the 32768-sample line
                   Case{0.f, true, 240.f, 30464}})  // 2 s: 96000 - 2 x 32768
    {
        Reverb1Rig rig;
        rig.setTempo(c.bpm);
        rig.p(Reverb1Effect::PreDelay).temposync = c.synced;
        rig.set(Reverb1Effect::PreDelay, c.preDelay);
        auto [l, r] = rig.impulse(c.predelay + 3646 + 64);
        EXPECT_EQ(firstNonZero(l), c.predelay + 1 + 3645 + 1) << c.preDelay << " " << c.bpm;
    }
}

TEST(Reverb1Effect, SizeZeroMakesOneSampleLinesAtUnityGain) {
    Reverb1Rig rig;
    rig.set(Reverb1Effect::Size, 0.f);
    rig.impulse(8);
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(rig.reverb().line_length[t], 0);
        EXPECT_EQ(rig.reverb().line_gain[t], 1.f);
    }
}

TEST(Reverb1Effect, LargestShapeAndSizeStayInsideTheLines) {
    Reverb1Rig rig;
    rig.setInt(Reverb1Effect::RoomShape, 3);
    rig.set(Reverb1Effect::Size, 1.f);
    auto [l, r] = rig.impulse(48000);
    EXPECT_EQ(rig.reverb().line_length[2] >> 8, 21184);
    for (float x : l) ASSERT_TRUE(std::isfinite(x));
}

TEST(Reverb1Effect, ShapeChangeClearsTheLinesSizeChangeKeepsThem) {
    float tail[2];
    for (bool changeShape : {false, true}) {
        Reverb1Rig rig;
        rig.impulse(20000);
        if (changeShape)
            rig.setInt(Reverb1Effect::RoomShape, 1);
        else
            rig.set(Reverb1Effect::Size, 0.6f);
        auto [l, r] = rig.run(std::vector<float>(8000, 0.f), std::vector<float>(8000, 0.f));
        tail[changeShape] = peakLevel(l, 4000);
    }
    // Only the damping filters' last outputs survive a shape change and re-enter the empty lines.
    EXPECT_GT(tail[0], 1e-2f);
    EXPECT_LT(tail[1], 0.05f * tail[0]);
}

TEST(Reverb1Effect, LowCutAboveNyquistSilencesTheWetSignal) {
    Reverb1Rig rig;
    rig.set(Reverb1Effect::LowCut, 70.f);
    auto [l, r] = rig.impulse(12000);
    EXPECT_EQ(peakLevel(l), 0.f);
    rig.p(Reverb1Effect::LowCut).deactivated = true;
    auto [l2, r2] = rig.impulse(12000);
    EXPECT_GT(peakLevel(l2), 1e-3f);
}

TEST(Reverb1Effect, MixGlidesFromFullyWetAfterInitialize) {
    EffectRig rig(2);
    rig.set(Reverb1Effect::Mix, 0.f);
    rig.fx->init();
    std::vector<float> ones(8, 1.f);
    auto [l, r] = rig.run(ones, ones);
    // The dry part is 1 - mix ramp: 0.75 target after one block, ramped from 1.
    EXPECT_NEAR(l[7], 0.25f, 1e-6f);
    EXPECT_NEAR(l[0], 0.25f / 8, 1e-6f);
}

TEST(Reverb1Effect, StreamingRevisionsUpTo15ClearTheCutFlags) {
    for (int revision : {15, 16}) {
        EffectRig rig(2);
        rig.p(Reverb1Effect::LowCut).deactivated = rig.p(Reverb1Effect::HighCut).deactivated = true;
        rig.fx->handleStreamingMismatches(revision, 24);
        EXPECT_EQ(rig.p(Reverb1Effect::LowCut).deactivated, revision > 15);
        EXPECT_EQ(rig.p(Reverb1Effect::HighCut).deactivated, revision > 15);
    }
}

TEST(Reverb1Effect, ParamAtNamesUnknownNumbersAndGroupsEndAtFour) {
    EffectRig rig(2);
    auto& r = rig.as<Reverb1Effect>();
    EXPECT_EQ(Reverb1Effect::Core::paramAt(11).name, "Unknown 11");
    EXPECT_EQ(Reverb1Effect::Core::paramAt(-3).name, "Unknown -3");
    EXPECT_STREQ(r.group_label(2), "EQ");
    EXPECT_EQ(r.group_label_ypos(3), 25);
    EXPECT_EQ(r.group_label(4), nullptr);
    EXPECT_EQ(r.group_label_ypos(4), 0);
}

// Size below its knob acts as 0: a negative Size gave the lines a gain above one and the tank ran
// away. Above it is not limited (longer lines, read modulo the store, with gains that follow their
// lengths) until a line's length in 1/256 sample would pass what an int32 holds, where that line
// holds at the largest; from 2^31 / (2 x 782808) = 1371.7, the shortest base length, every line does.
TEST(Reverb1Effect, SizeHoldsAtZeroAndWhereALengthWouldOverflow) {
    std::vector<float> noise(8 * 1500);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = ((i * 7919) % 2001) / 2000.f - 0.5f;
    {
        Reverb1Rig rig;
        rig.set(Reverb1Effect::Size, 5.f);
        const auto y = rig.run(noise, noise).first;
        for (float x : y) ASSERT_TRUE(std::isfinite(x));
        Reverb1Rig one;
        one.set(Reverb1Effect::Size, 1.f);
        EXPECT_NE(y, one.run(noise, noise).first);
    }
    for (auto [past, end] : {std::pair{-3.f, 0.f}, std::pair{1e30f, 1e6f}}) {
        auto run = [&](float v) {
            Reverb1Rig rig;
            rig.set(Reverb1Effect::Size, v);
            return rig.run(noise, noise).first;
        };
        const auto y = run(past);
        for (float x : y) ASSERT_TRUE(std::isfinite(x)) << past;
        EXPECT_EQ(y, run(end)) << past;
    }
}

// Peak Gain, Mix and Width are not limited. The network is linear and time-invariant, so with a
// short decay a 440 Hz tone on the peak band leaves, once steady, at the band's gain: 60 dB past the
// knob gives 1000 times the level at 0 dB. Width scales the wet side by its decibels; the output is
// a straight line in Mix, so a mix of 2 lies as far beyond 1 as 1 beyond 0.
TEST(Reverb1Effect, PeakGainMixAndWidthPastTheirKnobsFollowTheirArithmetic) {
    std::vector<float> tone(8 * 3000), left(8 * 1500), right(8 * 1500);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = std::sin(2.0 * M_PI * 440.0 * i / 48000.0);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = ((i * 7919) % 2001) / 2000.f - 0.5f;
        right[i] = ((i * 104729) % 2003) / 2002.f - 0.5f;
    }
    auto run = [&](Reverb1Effect::Param param, float v, const std::vector<float>& l,
                   const std::vector<float>& r) {
        Reverb1Rig rig;
        rig.set(Reverb1Effect::DecayTime, -3.f);  // 0.125 s
        rig.set(Reverb1Effect::PeakFreq, 0.f);    // 440 Hz
        rig.set(param, v);
        return rig.run(l, r);
    };
    const auto flat = run(Reverb1Effect::PeakGain, 0.f, tone, tone).first;
    for (float dB : {60.f, -60.f}) {
        const auto f = effecttest::fit(run(Reverb1Effect::PeakGain, dB, tone, tone).first, flat, 8 * 2000);
        EXPECT_NEAR(f.gain, std::pow(10.0, dB / 20.0), 0.01 * std::pow(10.0, dB / 20.0)) << dB;
        EXPECT_LT(f.residual, 0.01) << dB;
    }
    effecttest::expectWidthScalesTheSide([&](float dB) { return run(Reverb1Effect::Width, dB, left, right); },
                                         8 * 500);
    const auto y2 = run(Reverb1Effect::Mix, 2.f, left, right).first;
    const auto y1 = run(Reverb1Effect::Mix, 1.f, left, right).first;
    const auto y0 = run(Reverb1Effect::Mix, 0.f, left, right).first;
    EXPECT_LT(effecttest::lineError(y2, 2.0, y1, -1.0, y0, 8 * 500), 1e-4);
}

// Decay Time is not limited, but far past its knob (2^46 s) the lines' gains would round up to 1 and
// the ring-out count overflow its 32 bits: the gains stay just below 1, the count at its largest, and
// the tank, fed a DC-heavy input, stays finite.
TEST(Reverb1Effect, DecayTimeFarPastItsKnobKeepsTheTankLossy) {
    Reverb1Rig rig;
    rig.set(Reverb1Effect::DecayTime, 46.f);
    std::vector<float> x(48000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.5f + 0.25f * (((i * 7919) % 2001) / 1000.f - 1.f);
    const auto y = rig.run(x, x).first;
    for (float v : y) ASSERT_TRUE(std::isfinite(v));
    for (float g : rig.reverb().line_gain) {
        EXPECT_LT(g, 1.f);
        EXPECT_GT(g, 0.9999999f);
    }
    EXPECT_EQ(rig.reverb().ringoutBlocks(), INT32_MAX);
}

// The whole network pinned bit for bit: at a usual size, where every line is longer than a block,
// and at a size where some lines are only a few samples long and feed back within the block.
TEST(Reverb1Effect, ComputesTheSameBitsOnEveryTarget) {
    struct Case {
        float size;
        const char* pinned;
    };
    std::vector<float> left(16384), right(16384);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = ((i * 7919) % 2001) / 2000.f - 0.5f;
        right[i] = ((i * 104729) % 1999) / 1998.f - 0.5f;
    }
    for (Case c : {Case{0.5f, "reverb1/half-size"}, Case{0.001f, "reverb1/lines-shorter-than-a-block"}}) {
        Reverb1Rig rig;
        rig.set(Reverb1Effect::Size, c.size);
        rig.set(Reverb1Effect::PreDelay, -8.f);
        auto [l, r] = rig.run(left, right);
        EXPECT_TRUE(zazivi::testing::matchesPinned(c.pinned, FloatBitsDigest().addAll(l).addAll(r).value()));
    }
}

}  // namespace
