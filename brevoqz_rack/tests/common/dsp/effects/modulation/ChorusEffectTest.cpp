#include "dsp/effects/modulation/ChorusEffect.h"

#include <cmath>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakIndex;
using effecttest::peakLevel;
using Chorus = ChorusEffect<4>;

// A chorus with plain voices: no feedback, no filters, fully wet.
struct ChorusRig : EffectRig {
    ChorusRig() : EffectRig(9) {
        set(Chorus::Feedback, 0.f);
        set(Chorus::Depth, 0.f);
        p(Chorus::LowCut).deactivated = p(Chorus::HighCut).deactivated = true;
        fx->init();
    }
    Chorus& chorus() { return as<Chorus>(); }
};

TEST(ChorusEffect, SlotsAndDefaults) {
    EffectRig rig(9);
    struct Case {
        int index, ctrltype, row;
        float value;
    };
    for (auto c :
         {Case{0, ctl_chorus_time, 7, -6.f}, Case{1, ctl_lfo_rate, -1, -2.f}, Case{2, ctl_percent, -1, 0.3f},
          Case{3, ctl_percent, 3, 0.5f}, Case{4, ctl_freq_audible_deactivatable_low, 5, -36.f},
          Case{5, ctl_freq_audible_deactivatable_high, 5, 36.f}, Case{6, ctl_percent, 9, 1.f},
          Case{7, ctl_decibel_narrow, 5, 0.f}}) {
        EXPECT_EQ(rig.p(c.index).ctrltype, c.ctrltype) << c.index;
        EXPECT_EQ(rig.p(c.index).row_offset, c.row) << c.index;
        EXPECT_FLOAT_EQ(rig.p(c.index).value.f, c.value) << c.index;
    }
    for (int i = 8; i < 12; ++i) EXPECT_EQ(rig.p(i).ctrltype, ctl_none);
    EXPECT_STREQ(rig.p(0).get_name(), "Time");
    EXPECT_FALSE(rig.p(Chorus::LowCut).deactivated);
    EXPECT_STREQ(rig.fx->group_label(3), "Output");
    EXPECT_EQ(rig.fx->group_label_ypos(2), 13);
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
}

TEST(ChorusEffect, DepthZeroPutsEveryVoiceAtTheBaseTime) {
    ChorusRig rig;
    auto [l, r] = rig.impulse(2048);
    // 2^-6 s at 48 kHz is 750 samples; the 12-tap read adds its centre offset.
    const size_t at = peakIndex(l);
    EXPECT_NEAR(static_cast<double>(at), 756.0, 1.0);
    EXPECT_EQ(peakIndex(r), at);
    // Voice gains 0.5 sqrt(1 - i/3) on the left and 0.5 sqrt(i/3) on the right: equal sums.
    EXPECT_NEAR(l[at], r[at], 1e-6f);
    EXPECT_LT(peakLevel(l, 0, 740), 1e-3f);
}

TEST(ChorusEffect, TheGuardMirrorsTheRingStart) {
    ChorusRig rig;
    std::vector<float> noise(Chorus::lineLength + 64);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = ((i * 7919) % 2001) / 1000.f - 1.f;
    rig.run(noise, noise);
    const auto& c = rig.chorus();
    EXPECT_EQ(c.write_pos, 64);
    for (int j = 0; j < Chorus::taps; ++j)
        EXPECT_EQ(c.delay_buffer[Chorus::lineLength + j], c.delay_buffer[j]) << j;
}

TEST(ChorusEffect, MixZeroLeavesTheInputUnchanged) {
    ChorusRig rig;
    rig.set(Chorus::Mix, 0.f);
    rig.fx->init();
    std::vector<float> x(256);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.1f * i);
    auto [l, r] = rig.run(x, x);
    EXPECT_EQ(l, x);
}

TEST(ChorusEffect, LowCutAboveNyquistSilencesTheWetSignal) {
    ChorusRig rig;
    rig.p(Chorus::LowCut).deactivated = false;
    rig.set(Chorus::LowCut, 70.f);
    std::vector<float> noise(8192);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = ((i * 7919) % 2001) / 1000.f - 1.f;
    auto [l, r] = rig.run(noise, noise);
    // Once the coefficients have glided to zero nothing passes.
    EXPECT_LT(peakLevel(l, 6144), 1e-6f);
}

TEST(ChorusEffect, FullFeedbackSettlesAtHalfGain) {
    ChorusRig rig;
    rig.set(Chorus::Feedback, 1.f);
    rig.impulse(800);
    EXPECT_NEAR(rig.chorus().feedback_ramp.target, 0.5f, 1e-4f);
}

TEST(ChorusEffect, OldRevisionsClearTheCutFlags) {
    for (int revision : {15, 16}) {
        EffectRig rig(9);
        rig.p(Chorus::LowCut).deactivated = rig.p(Chorus::HighCut).deactivated = true;
        rig.fx->handleStreamingMismatches(revision, 24);
        EXPECT_EQ(rig.p(Chorus::LowCut).deactivated, revision > 15);
        EXPECT_EQ(rig.p(Chorus::HighCut).deactivated, revision > 15);
    }
}

TEST(ChorusEffect, InitSlowsTheDelayGlides) {
    EffectRig rig(9, false);
    EXPECT_FLOAT_EQ(rig.as<Chorus>().delay_time[0].rate, 0.004f);
    rig.fx->init();
    EXPECT_FLOAT_EQ(rig.as<Chorus>().delay_time[3].rate, 0.001f);
    EXPECT_FLOAT_EQ(rig.as<Chorus>().delay_time[3].keep, 0.999f);
}

// Width is not limited: modulated past its knob the wet side goes on scaling by its decibels, the
// mid staying as it was.
TEST(ChorusEffect, WidthPastItsKnobScalesTheSideByItsDecibels) {
    std::vector<float> l(8 * 800), r(8 * 800);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = ((i * 7919) % 2001) / 2000.f - 0.5f;
        r[i] = ((i * 104729) % 2003) / 2002.f - 0.5f;
    }
    auto run = [&](float v) {
        ChorusRig rig;
        rig.set(Chorus::Depth, 0.5f);  // the voices apart, so that the wet pair has a side
        rig.set(Chorus::Width, v);
        return rig.run(l, r);
    };
    effecttest::expectWidthScalesTheSide(run, 8 * 400);
}

}  // namespace
