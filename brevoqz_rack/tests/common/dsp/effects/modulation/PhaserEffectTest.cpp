#include "dsp/effects/modulation/PhaserEffect.h"

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "AllocationCounter.hpp"
#include "EffectTestSupport.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakLevel;

struct PhaserRig : EffectRig {
    PhaserRig() : EffectRig(3) {}
    PhaserEffect::Core& phaser() { return as<PhaserEffect>().core; }
    void blocks(int n) {
        float l[8]{}, r[8]{};
        for (int k = 0; k < n; ++k) fx->process_ringout(l, r, true);
    }
};

TEST(PhaserEffect, SetUpAgreesWithTheEngineAndWritesTheDefaults) {
    PhaserRig rig;
    EXPECT_EQ(rig.setupOutput, "");
    for (int i = 0; i < 12; ++i) {
        const float expected = i == PhaserEffect::Mix ? 0.5f : 0.f;
        if (i == PhaserEffect::Count)
            EXPECT_EQ(rig.p(i).value.i, 4);
        else if (i == PhaserEffect::Waveform)
            EXPECT_EQ(rig.p(i).value.i, 0);
        else
            EXPECT_FLOAT_EQ(rig.p(i).value.f, expected) << i;
    }
    EXPECT_STREQ(rig.p(PhaserEffect::Count).get_name(), "Count");
    EXPECT_EQ(rig.p(PhaserEffect::Waveform).row_offset, -19);
    EXPECT_STREQ(rig.fx->group_label(1), "Stages");
    EXPECT_EQ(rig.fx->group_label_ypos(3), 27);
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
}

TEST(PhaserEffect, ParamAtReadsTheLowEightBits) {
    PhaserRig rig;
    auto& ph = rig.phaser();
    EXPECT_EQ(ph.paramAt(12).name, "Unknown 12");
    EXPECT_EQ(ph.paramAt(-3).name, "Unknown -3");
    EXPECT_EQ(ph.paramAt(256).name, "Center");
    EXPECT_EQ(ph.paramAt(8).textAtMin, "Legacy (4 Stages)");
}

TEST(PhaserEffect, RingoutFollowsTheFeedbackMagnitude) {
    struct Case {
        float feedback;
        int blocks;
    };
    PhaserRig rig;
    for (auto c : {Case{0.f, 1000}, Case{0.5f, 1000}, Case{-0.6f, 3000}, Case{0.95f, 5000}, Case{-1.f, 5000},
                   Case{1.5f, -1}, Case{-1.01f, -1}}) {
        rig.set(PhaserEffect::Feedback, c.feedback);
        EXPECT_EQ(rig.fx->get_ringout_decay(), c.blocks) << c.feedback;
    }
}

TEST(PhaserEffect, MixGlidesFromFullyWetAfterInitialize) {
    PhaserRig rig;
    rig.blocks(1);
    EXPECT_FLOAT_EQ(rig.phaser().mix_ramp.ramp[0], 1.f - 0.125f / 8);
    EXPECT_FLOAT_EQ(rig.phaser().mix_ramp.ramp[7], 0.875f);
    rig.blocks(1);
    EXPECT_FLOAT_EQ(rig.phaser().mix_ramp.ramp[7], 0.78125f);
}

TEST(PhaserEffect, EveryStageExistsFromTheStartAndCountChangesAllocateNothing) {
    namespace counter = zazivi::runner::AllocationCounter;
    ASSERT_TRUE(counter::installed());
    PhaserRig rig;
    for (const auto* f : rig.phaser().stage_filters) EXPECT_NE(f, nullptr);
    struct Case {
        int count, stages;
    } cases[] = {{16, 16}, {4, 4}, {1, 4}, {9, 9}, {40, 16}};  // beyond the slot's range: 16
    for (const Case& c : cases) {
        rig.setInt(PhaserEffect::Count, c.count);
        counter::reset();
        {
            counter::Scope counting;
            rig.blocks(8);
        }
        EXPECT_EQ(counter::count(), 0u) << c.count;
        EXPECT_EQ(rig.phaser().stage_count, c.stages) << c.count;
    }
}

TEST(PhaserEffect, StillStagesSitAt440HzAndCenterMovesThemByTwoOctaves) {
    for (float center : {-1.f, 0.f, 1.f}) {
        PhaserRig rig;
        rig.set(PhaserEffect::Center, center);
        rig.blocks(1);
        const double w = 2 * M_PI * 440 * std::pow(2.0, 2 * center) / 48000;
        const double alpha = std::sin(w) / 2;
        for (int k = 0; k < 8; ++k) {
            const auto& f = rig.phaser().stage_filters[k]->f;
            EXPECT_NEAR(f.b0.target, (1 - alpha) / (1 + alpha), 1e-4) << center << " " << k;
            EXPECT_NEAR(f.a1.target, -2 * std::cos(w) / (1 + alpha), 1e-4);
            EXPECT_NEAR(f.b2.target, 1.0, 1e-12);
        }
    }
}

TEST(PhaserEffect, LegacyLayoutRunsFourStagePairsAndHidesSpread) {
    PhaserRig rig;
    PhaserEffect::PhaserDeactivate hook;
    Parameter& spread = rig.storage->getPatch().fx_slots[0].p[PhaserEffect::Spread];
    EXPECT_EQ(spread.dynamic_deactivation != nullptr, true);
    EXPECT_FALSE(hook.getValue(&spread));
    rig.setInt(PhaserEffect::Count, 1);
    EXPECT_TRUE(hook.getValue(&spread));
    EXPECT_FALSE(hook.getValue(&rig.p(PhaserEffect::Mix)));
    rig.blocks(1);
    EXPECT_EQ(rig.phaser().stage_count, 4);
    // The first pair sits 0.125 octave above the centre.
    const double w = 2 * M_PI * 440 * std::pow(2.0, 0.125) / 48000;
    EXPECT_NEAR(rig.phaser().stage_filters[0]->f.a1.target, -2 * std::cos(w) / (1 + std::sin(w) / 2), 1e-4);
}

// Noise and Sample & Hold draw uniformly over [-1, 0), never above 0.
TEST(PhaserEffect, RandomShapesDrawBelowZeroOnly) {
    for (int wave : {3, 4}) {
        PhaserRig rig;
        std::srand(1);
        rig.setInt(PhaserEffect::Waveform, wave);
        rig.p(PhaserEffect::Rate).deactivated = false;
        rig.set(PhaserEffect::Rate, 9.f);  // 512 Hz: the LFO wraps at every update
        float lo = 1.f, hi = -1.f;
        for (int u = 0; u < 200; ++u) {
            rig.blocks(8);
            for (float h : {rig.phaser().lfo_left.held_random, rig.phaser().lfo_right.held_random}) {
                ASSERT_GE(h, -1.f);
                ASSERT_LT(h, 0.f);
                lo = std::min(lo, h);
                hi = std::max(hi, h);
            }
        }
        EXPECT_LT(lo, -0.9f) << wave;
        EXPECT_GT(hi, -0.1f) << wave;
    }
}

TEST(PhaserEffect, PhaseModeDrawsOnceEverySixteenthOfTheRange) {
    PhaserRig rig;
    std::srand(7);
    rig.setInt(PhaserEffect::Waveform, 4);
    rig.p(PhaserEffect::Rate).deactivated = true;
    rig.set(PhaserEffect::Rate, -7.f + 16.f * 0.3f);  // phase 0.3: step 4
    rig.blocks(8);
    const float held = rig.phaser().lfo_left.held_random;
    rig.set(PhaserEffect::Rate, -7.f + 16.f * 0.31f);  // same step
    rig.blocks(8);
    EXPECT_EQ(rig.phaser().lfo_left.held_random, held);
    rig.set(PhaserEffect::Rate, -7.f + 16.f * 0.4f);  // step 6
    rig.blocks(8);
    EXPECT_NE(rig.phaser().lfo_left.held_random, held);
}

TEST(PhaserEffect, FeedbackRampsAcrossTheUpdatePeriodAndStaysBounded) {
    PhaserRig rig;
    rig.set(PhaserEffect::Feedback, 1.f);
    rig.set(PhaserEffect::Sharpness, 1.f);
    rig.blocks(1);
    EXPECT_FLOAT_EQ(rig.phaser().feedback_smooth.target, 0.95f);
    std::vector<float> noise(48000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = ((i * 7919) % 2001) / 1000.f - 1.f;
    auto [l, r] = rig.run(noise, noise);
    for (float x : l) ASSERT_TRUE(std::isfinite(x));
    EXPECT_LT(peakLevel(l), 100.f);
}

TEST(PhaserEffect, ToneAtOneHighPassesTheWetSignalAndDeactivatedBypasses) {
    PhaserRig rig;
    rig.set(PhaserEffect::Mix, 1.f);
    rig.p(PhaserEffect::Tone).deactivated = false;
    rig.set(PhaserEffect::Tone, 1.f);  // both tone filters at note 43, about 5.3 kHz
    rig.fx->init();
    std::vector<float> ones(4096, 0.5f);
    auto [l, r] = rig.run(ones, ones);
    EXPECT_LT(peakLevel(l, 2048), 1e-3f);
    rig.p(PhaserEffect::Tone).deactivated = true;
    auto [l2, r2] = rig.run(ones, ones);
    EXPECT_NEAR(l2.back(), 0.5f, 0.05f);  // allpasses pass DC
}

// Sharpness past its knob: above it the quality 1 + 0.8 S goes on rising (sharper stages, another
// sound); below -1.25 the quality would turn negative and the chain grow without bound, so there it
// holds at the edge, the least Sharpness whose quality is still positive.
TEST(PhaserEffect, SharpnessPastItsKnobHoldsOnlyWhereTheQualityTurnsNegative) {
    std::vector<float> noise(8 * 2000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = ((i * 7919) % 2001) / 1000.f - 1.f;
    auto run = [&](float v) {
        PhaserRig rig;
        rig.set(PhaserEffect::Feedback, 1.f);
        rig.set(PhaserEffect::Mix, 1.f);
        rig.set(PhaserEffect::Sharpness, v);
        return rig.run(noise, noise).first;
    };
    const auto past = run(-3.f);
    for (float x : past) ASSERT_TRUE(std::isfinite(x));
    EXPECT_EQ(past, run(-1.2499999f));
    EXPECT_NE(run(-1.2f), run(-1.f));
    const auto sharper = run(3.f);
    for (float x : sharper) ASSERT_TRUE(std::isfinite(x));
    EXPECT_NE(sharper, run(1.f));
}

// Width is not limited: modulated past +24 dB the wet side keeps growing by its decibels, past -24 dB
// it keeps shrinking, and the mid stays as it was.
TEST(PhaserEffect, WidthPastItsKnobScalesTheSideByItsDecibels) {
    std::vector<float> left(8 * 1500), right(8 * 1500);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = std::sin(0.05f * i);
        right[i] = 0.5f * std::sin(0.013f * i);
    }
    auto run = [&](float width) {
        PhaserRig rig;
        rig.set(PhaserEffect::Feedback, 0.6f);
        rig.set(PhaserEffect::Mix, 1.f);
        rig.set(PhaserEffect::Width, width);
        return rig.run(left, right);
    };
    effecttest::expectWidthScalesTheSide(run, 8 * 500);
}

// An infinite tempo (a tempo voltage of 1e30 V upstream) restarts the LFO's phase instead of leaving
// it NaN, so the sweep runs again once the tempo is sound.
TEST(PhaserEffect, AnInfiniteTempoRestartsTheLFOPhase) {
    PhaserRig rig;
    rig.p(PhaserEffect::Rate).temposync = true;
    rig.p(PhaserEffect::Rate).deactivated = false;
    rig.set(PhaserEffect::Depth, 1.f);
    rig.storage->tempoSyncRatio = INFINITY;
    rig.blocks(16);
    EXPECT_EQ(rig.phaser().lfo_left.phase, 0.f);
    EXPECT_EQ(rig.phaser().lfo_right.phase, 0.f);
    rig.setTempo(120.f);
    rig.blocks(16);
    EXPECT_GT(rig.phaser().lfo_left.phase, 0.f);
    EXPECT_LT(rig.phaser().lfo_left.phase, 1.f);
}

}  // namespace
