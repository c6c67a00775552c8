#include "dsp/effects/delay/DelayEffect.h"

#include <cmath>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakIndex;
using effecttest::peakLevel;

// The defaults, re-initialised so the times start at their targets, with the loop filters off.
struct DelayRig : EffectRig {
    DelayRig() : EffectRig(1) {
        p(DelayEffect::LowCut).deactivated = p(DelayEffect::HighCut).deactivated = true;
        reinit();
    }
    /** Re-initialised, then run silent until every ramp has reached its target. */
    void reinit() {
        refresh();
        fx->init();
        run(std::vector<float>(2048, 0.f), std::vector<float>(2048, 0.f));
    }
    DelayEffect::Core& delay() { return as<DelayEffect>().core; }
};

TEST(DelayEffect, SetUpAgreesWithTheEngineAndWritesItsDefaults) {
    EffectRig rig(1);
    EXPECT_EQ(rig.setupOutput, "");
    EXPECT_FLOAT_EQ(rig.p(DelayEffect::Left).value.f, -2.f);
    EXPECT_FLOAT_EQ(rig.p(DelayEffect::HighCut).value.f, 30.f);
    EXPECT_EQ(rig.p(DelayEffect::Feedback).deform_type, 1);
    EXPECT_EQ(rig.p(DelayEffect::Unused).ctrltype, ctl_none);
    EXPECT_EQ(rig.p(DelayEffect::Channel).row_offset, -15);
    EXPECT_STREQ(rig.p(DelayEffect::Channel).get_name(), "Channel");
    EXPECT_STREQ(rig.fx->group_label(2), "Feedback/EQ");
    EXPECT_EQ(rig.fx->group_label_ypos(4), 27);
    EXPECT_EQ(rig.fx->group_label(5), nullptr);
    EXPECT_EQ(rig.fx->get_ringout_decay(), -1);
    EXPECT_EQ(rig.as<DelayEffect>().core.paramAt(12).name, "");
}

TEST(DelayEffect, DefaultEchoesComeEveryQuarterSecondAtAnEighthOfTheLevel) {
    DelayRig rig;
    EXPECT_FLOAT_EQ(rig.delay().time_left_lag.target, 11994.f);
    auto [l, r] = rig.impulse(30000, 0.01f);
    EXPECT_EQ(peakIndex(l, 100), 12000u);
    EXPECT_EQ(peakIndex(r, 100), 12000u);
    EXPECT_EQ(peakIndex(l, 13000), 24000u);
    // Each pass spreads the echo over the interpolator's taps; its sum keeps the loop gain.
    auto around = [&](size_t at) {
        float sum = 0.f;
        for (size_t i = at - 20; i <= at + 20; ++i) sum += l[i];
        return sum;
    };
    EXPECT_NEAR(around(24000) / around(12000), 0.125f, 0.005f);
}

TEST(DelayEffect, ExtendedFeedbackBelowHalfInvertsTheWetSignal) {
    DelayRig rig;
    rig.p(DelayEffect::Feedback).extend_range = true;
    rig.set(DelayEffect::Feedback, 0.25f);
    rig.reinit();
    EXPECT_TRUE(rig.delay().invert_feedback);
    EXPECT_NEAR(rig.delay().feedback_ramp.target, 0.125f, 1e-6f);
    auto [l, r] = rig.impulse(25000, 0.01f);
    EXPECT_LT(l[12000], 0.f);
    EXPECT_GT(l[24000], 0.f);  // inverted twice
    rig.set(DelayEffect::Feedback, 0.5f);
    rig.reinit();
    EXPECT_NEAR(rig.delay().feedback_ramp.target, 0.f, 1e-6f);
}

TEST(DelayEffect, TheFeedbackDeformChoosesTheClipper) {
    struct Case {
        int deform;
        float lo, hi;
    };
    for (auto c :
         {Case{0, 2.9f, 3.1f}, Case{1, 0.99f, 1.01f}, Case{3, 0.99f, 1.0001f}, Case{4, 2.9f, 3.1f}}) {
        DelayRig rig;
        rig.p(DelayEffect::Feedback).deform_type = c.deform;
        rig.set(DelayEffect::Mix, 1.f);
        rig.reinit();
        // A plateau, so the echo shows the clipped level rather than the interpolator's spread.
        std::vector<float> plateau(16000, 0.f);
        std::fill(plateau.begin(), plateau.begin() + 2000, 3.f);
        auto [l, r] = rig.run(plateau, plateau);
        const float echo = std::fabs(l[13000]);
        EXPECT_GE(echo, c.lo) << c.deform;
        EXPECT_LE(echo, c.hi) << c.deform;
    }
}

TEST(DelayEffect, LongTimesAreLimitedToTheLine) {
    DelayRig rig;
    rig.set(DelayEffect::Left, 5.f);
    rig.set(DelayEffect::Mix, 1.f);
    rig.reinit();
    auto [l, r] = rig.impulse(DelayEffect::Core::maxDelay + 64, 0.01f);
    // The fraction row of a time far past the line is row 0: the tap centre one sample further.
    EXPECT_EQ(peakIndex(l, 100), static_cast<size_t>(DelayEffect::Core::maxDelay + 7));
}

TEST(DelayEffect, DeactivatedRightFollowsLeftWithOppositeModulation) {
    DelayRig rig;
    rig.set(DelayEffect::Right, 0.f);
    rig.p(DelayEffect::Right).deactivated = true;
    rig.set(DelayEffect::Depth, 1.f);
    rig.reinit();
    auto& d = rig.delay();
    const float offset = d.mod_offset;
    EXPECT_NE(offset, 0.f);
    EXPECT_FLOAT_EQ(d.time_left_lag.target, static_cast<float>(12000.0 + offset - 6.0));
    EXPECT_FLOAT_EQ(d.time_right_lag.target, static_cast<float>(12000.0 - offset - 6.0));
}

TEST(DelayEffect, SyncedTimesWaitForATempoThenJump) {
    DelayRig rig;
    rig.p(DelayEffect::Left).temposync = true;
    rig.storage->tempoSyncRatio = 1.f;
    rig.storage->tempoSyncRatioInv = 0.f;  // no tempo yet
    rig.reinit();
    EXPECT_FLOAT_EQ(rig.delay().time_left_lag.target, -6.f);
    rig.setTempo(60.f);
    rig.impulse(8);
    EXPECT_NEAR(rig.delay().time_left_lag.value, 23994.f, 0.05f);  // twice the time at half the tempo
}

TEST(DelayEffect, StreamingRevisionsResetWhatEachOlderRevisionLacked) {
    struct Case {
        int revision;
        bool flagsCleared, deformSet, feedbackPlain, crossfeedPlain;
    };
    for (auto c : {Case{15, true, true, true, true}, Case{17, false, true, true, true},
                   Case{18, false, false, true, true}, Case{21, false, false, false, true},
                   Case{22, false, false, false, false}}) {
        EffectRig rig(1);
        auto& p = rig.slot->p;
        p[DelayEffect::Right].deactivated = p[DelayEffect::LowCut].deactivated = true;
        p[DelayEffect::Feedback].deform_type = 3;
        p[DelayEffect::Feedback].set_extend_range(true);
        p[DelayEffect::Crossfeed].set_extend_range(true);
        p[DelayEffect::Depth].set_extend_range(true);
        rig.fx->handleStreamingMismatches(c.revision, 24);
        EXPECT_EQ(!p[DelayEffect::Right].deactivated, c.flagsCleared) << c.revision;
        EXPECT_EQ(!p[DelayEffect::LowCut].deactivated, c.flagsCleared) << c.revision;
        EXPECT_EQ(p[DelayEffect::Feedback].deform_type == 1, c.deformSet) << c.revision;
        EXPECT_EQ(!p[DelayEffect::Feedback].extend_range, c.feedbackPlain) << c.revision;
        EXPECT_EQ(!p[DelayEffect::Crossfeed].extend_range, c.crossfeedPlain) << c.revision;
        EXPECT_EQ(!p[DelayEffect::Depth].extend_range, c.crossfeedPlain) << c.revision;
    }
}

TEST(DelayEffect, ChannelMinusOneFeedsOnlyTheLeftLine) {
    DelayRig rig;
    rig.set(DelayEffect::Channel, -1.f);
    rig.set(DelayEffect::Mix, 1.f);
    rig.reinit();
    std::vector<float> l(12100, 0.f), r(12100, 0.f);
    r[0] = 0.01f;
    auto [ol, orr] = rig.run(l, r);
    EXPECT_GT(peakLevel(ol, 11900), 0.008f);
    EXPECT_LT(peakLevel(orr, 11900), 1e-8f);
}

}  // namespace
