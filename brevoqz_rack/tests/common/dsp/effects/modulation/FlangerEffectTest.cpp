#include "dsp/effects/modulation/FlangerEffect.h"

#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakLevel;

struct FlangerRig : EffectRig {
    FlangerRig() : EffectRig(12) {}
    FlangerEffect::Core& flanger() { return as<FlangerEffect>().core; }
    void blocks(int n) {
        float l[8]{}, r[8]{};
        for (int k = 0; k < n; ++k) fx->process_ringout(l, r, true);
    }
};

TEST(FlangerEffect, SetUpAgreesWithTheEngineAndWritesTheDefaults) {
    FlangerRig rig;
    EXPECT_EQ(rig.setupOutput, "");
    EXPECT_EQ(rig.p(FlangerEffect::Mode).value.i, 0);
    EXPECT_FLOAT_EQ(rig.p(FlangerEffect::Rate).value.f, -2.f);
    EXPECT_FLOAT_EQ(rig.p(FlangerEffect::BasePitch).value.f, 60.f);
    EXPECT_FLOAT_EQ(rig.p(FlangerEffect::Mix).value.f, 0.8f);
    EXPECT_EQ(rig.p(11).ctrltype, ctl_none);
    EXPECT_STREQ(rig.fx->group_label(2), "Feedback");
    EXPECT_EQ(rig.fx->group_label_ypos(1), 9);
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
    EXPECT_EQ(rig.fx->group_label_ypos(4), 0);
}

TEST(FlangerEffect, ParamAtReadsTheLowEightBitsAndRefusesTheCount) {
    FlangerRig rig;
    auto& f = rig.flanger();
    EXPECT_EQ(f.paramAt(-3).name, "Unknown -3");
    EXPECT_EQ(f.paramAt(256).name, "Mode");
    EXPECT_THROW(f.paramAt(11), std::logic_error);
}

TEST(FlangerEffect, RingoutFollowsFeedbackBlockByBlock) {
    FlangerRig rig;
    EXPECT_EQ(rig.fx->get_ringout_decay(), -1);
    rig.blocks(1);
    EXPECT_EQ(rig.fx->get_ringout_decay(), 1024);
    rig.set(FlangerEffect::Feedback, 0.25f);
    rig.blocks(1);
    EXPECT_EQ(rig.fx->get_ringout_decay(), 1536000);
    EXPECT_GT(rig.flanger().feedback_smooth.target, 0.f);
}

TEST(FlangerEffect, CountFadesCombsInOnBothChannels) {
    FlangerRig rig;
    rig.set(FlangerEffect::Count, 2.5f);
    rig.blocks(1);
    const float expected[4] = {1.f, 1.f, 0.5f, 0.f};
    for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(rig.flanger().comb_gain[k], expected[k % 4]) << k;
}

TEST(FlangerEffect, ArpeggioCrossfadesTheLastTenthOfAStep) {
    FlangerRig rig;
    rig.setInt(FlangerEffect::Mode, FlangerEffect::Core::DryAndArpCombs);
    rig.set(FlangerEffect::Rate, -8.f);  // a negligible step per block
    rig.flanger().arp_phase[0] = 1.95f;
    rig.flanger().arp_phase[1] = 2.45f;
    rig.blocks(1);
    const float* g = rig.flanger().comb_gain;
    const float half = std::sqrt(0.5f);
    const float expected[8] = {0.f, half, half, 0.f, 0.f, 0.f, 1.f, 0.f};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(g[k], expected[k], 1e-3f) << k;
}

TEST(FlangerEffect, SquareShapeAtItsCorners) {
    struct Case {
        float phase, value;
    };
    for (auto c : {Case{0.25f, 1.f}, Case{0.5f, 0.f}, Case{0.7f, -1.f}, Case{0.99f, 0.f}}) {
        FlangerRig rig;
        rig.setInt(FlangerEffect::Waveform, FlangerEffect::Core::Square);
        rig.set(FlangerEffect::Rate, -8.f);
        rig.fx->init();
        rig.flanger().lfo_phase[0] = c.phase;
        rig.blocks(1);
        EXPECT_NEAR(rig.flanger().lfo_smooth[0].target, c.value, 1e-3f) << c.phase;
    }
}

// Noise and Sample & Hold draw u - 1, u uniform in [0, 1): never above 0, and 0 itself excluded.
TEST(FlangerEffect, RandomShapesDrawBelowZeroOnly) {
    for (int wave : {FlangerEffect::Core::Noise, FlangerEffect::Core::SampleAndHold}) {
        FlangerRig rig;
        rig.setInt(FlangerEffect::Waveform, wave);
        rig.set(FlangerEffect::Rate, 9.f);
        rig.blocks(16);  // 512 Hz: every comb's phase has wrapped, and drawn, by now
        float lo = 1.f, hi = -1.f;
        for (int b = 0; b < 400; ++b) {
            rig.blocks(1);
            for (float h : rig.flanger().held_random) {
                ASSERT_GE(h, -1.f);
                ASSERT_LT(h, 0.f);
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        }
        EXPECT_LT(lo, -0.9f);
        EXPECT_GT(hi, -0.1f);
    }
}

TEST(FlangerEffect, BasePitchZeroUsesThePeriodOfNoteZero) {
    FlangerRig rig;
    rig.set(FlangerEffect::BasePitch, 0.f);
    rig.blocks(2);
    EXPECT_NEAR(rig.flanger().delay_smooth[0].target, 5871.f, 1.f);
    EXPECT_NEAR(rig.flanger().delay_smooth[7].target, 5871.f, 1.f);
    EXPECT_FALSE(rig.flanger().started);
}

TEST(FlangerEffect, CombsOnlyWithMixZeroIsSilent) {
    FlangerRig rig;
    rig.setInt(FlangerEffect::Mode, FlangerEffect::Core::CombsOnly);
    rig.set(FlangerEffect::Mix, 0.f);
    std::vector<float> tone(4800);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(0.05f * i);
    auto [l, r] = rig.run(tone, tone);
    EXPECT_EQ(peakLevel(l, 64), 0.f);
}

TEST(FlangerEffect, OutputStaysWithinOneUnderFullFeedback) {
    FlangerRig rig;
    rig.set(FlangerEffect::Feedback, 1.f);
    std::vector<float> loud(48000, 0.f);
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i % 100) < 50 ? 3.f : -3.f;
    auto [l, r] = rig.run(loud, loud);
    EXPECT_LE(peakLevel(l), 1.f);
    EXPECT_LE(peakLevel(r), 1.f);
}

// An infinite tempo (a tempo voltage of 1e30 V upstream) must not leave a phase non-finite: the
// comb read distance would come from NaN, and the next tempo would not bring it back.
TEST(FlangerEffect, AnInfiniteTempoLeavesEveryPhaseAndReadInItsRange) {
    for (int mode : {0, 3}) {  // free combs and the arpeggio
        FlangerRig rig;
        rig.setInt(FlangerEffect::Mode, mode);
        rig.p(FlangerEffect::Rate).temposync = true;
        rig.set(FlangerEffect::Depth, 1.f);
        for (float ratio : {INFINITY, NAN}) {
            rig.storage->tempoSyncRatio = ratio;
            std::vector<float> x(8 * 16, 0.5f);
            auto [l, r] = rig.run(x, x);
            for (float v : l) ASSERT_TRUE(std::isfinite(v)) << mode << " " << ratio;
            auto& f = rig.flanger();
            for (float p : f.lfo_phase) ASSERT_TRUE(p >= 0.f && p <= 1.f) << mode << " " << ratio;
            for (float a : f.arp_phase) ASSERT_TRUE(a >= 0.f && a < 4.f) << mode << " " << ratio;
        }
    }
}

// Width is not limited: modulated past its knob the wet side goes on scaling by its decibels, the
// mid staying as it was.
TEST(FlangerEffect, WidthPastItsKnobScalesTheSideByItsDecibels) {
    std::vector<float> l(8 * 800), r(8 * 800);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = ((i * 7919) % 2001) / 2000.f - 0.5f;
        r[i] = ((i * 104729) % 2003) / 2002.f - 0.5f;
    }
    auto run = [&](float v) {
        FlangerRig rig;
        rig.set(FlangerEffect::Width, v);
        return rig.run(l, r);
    };
    effecttest::expectWidthScalesTheSide(run, 8 * 400);
}

}  // namespace
