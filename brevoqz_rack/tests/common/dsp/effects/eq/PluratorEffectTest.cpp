// Plurator: slot names from a later slot, stored-data revisions, pan tables, the follower's rate,
// feedback, noise and mix.
#include "dsp/effects/eq/PluratorEffect.h"

#include <cmath>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "KestTestSupport.h"

namespace {

using effecttest::EffectRig;
using P = PluratorEffect::Param;

TEST(PluratorEffect, NamesFollowTheExtendedRangesInAnySlot) {
    EffectRig rig(21, false);
    FxStorage* slot = &rig.storage->getPatch().fx_slots[5];
    slot->type.value.i = 21;
    std::unique_ptr<Effect> fx(spawn_effect(21, rig.storage.get(), slot, rig.values.data()));
    fx->init();
    fx->init_ctrltypes();
    fx->init_default_values();
    auto& p = slot->p;
    EXPECT_STREQ(p[1].get_name(), "Center");
    EXPECT_STREQ(p[2].get_name(), "Offset 2");
    EXPECT_STREQ(p[3].get_name(), "Offset 3");
    EXPECT_TRUE(p[2].is_bipolar());
    p[2].set_extend_range(true);
    EXPECT_STREQ(p[2].get_name(), "Frequency 2");
    EXPECT_FALSE(p[2].is_bipolar());
    EXPECT_STREQ(p[1].get_name(), "Center");
    p[3].set_extend_range(true);
    EXPECT_STREQ(p[1].get_name(), "Frequency 1");
    EXPECT_STREQ(p[3].get_name(), "Frequency 3");
    // The other instance on slot 0 keeps its own names.
    EffectRig first(21);
    const char* firstName = first.p(2).get_name();
    const char* laterName = p[2].get_name();  // asked after, without overwriting the first answer
    EXPECT_STREQ(firstName, "Offset 2");
    EXPECT_STREQ(laterName, "Frequency 2");

    EXPECT_STREQ(fx->get_effectname(), "Plurator");
    EXPECT_EQ(fx->get_ringout_decay(), -1);
    const char* labels[] = {"Input", "Combs", "Mix", "Output"};
    const int rows[] = {1, 5, 17, 25};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(fx->group_label(i), labels[i]);
        EXPECT_EQ(fx->group_label_ypos(i), rows[i]);
    }
    EXPECT_EQ(fx->group_label(4), nullptr);
}

TEST(PluratorEffect, SlotTable) {
    kesttest::KestRig<PluratorEffect> rig;
    kesttest::expectSlots(rig, {{"Extra Noise", 1, 1, 0.f},
                                {"Center", 43, 3, -9.f},
                                {"Offset 2", 19, 3, 0.25f},
                                {"Offset 3", 19, 3, -0.25f},
                                {"Feedback", 5, 3, 0.75f},
                                {"Tone", 6, 3, 0.f},
                                {"Comb 1", 24, 5, 0.7937005f},
                                {"Comb 2", 24, 5, 0.7937005f},
                                {"Comb 3", 24, 5, 0.7937005f},
                                {"Pan 2", 157, 7, 0.25f},
                                {"Pan 3", 157, 7, -0.25f},
                                {"Mix", 1, 7, 1.f}});
    EXPECT_FALSE(rig.p(P::Tone).deactivated);
    EXPECT_FALSE(rig.p(P::Pitch2).extend_range);
}

TEST(PluratorEffect, OlderStoredDataByRevision) {
    struct Case {
        int revision;
        bool toneActive, extendOff;
    };
    for (auto c :
         {Case{17, true, true}, Case{18, false, true}, Case{20, false, true}, Case{21, false, false}}) {
        EffectRig rig(21);
        rig.p(P::Tone).deactivated = true;
        rig.p(P::Pitch2).set_extend_range(true);
        rig.p(P::Pitch3).set_extend_range(true);
        rig.fx->handleStreamingMismatches(c.revision, 23);
        EXPECT_EQ(!rig.p(P::Tone).deactivated, c.toneActive) << c.revision;
        EXPECT_EQ(!rig.p(P::Pitch2).extend_range, c.extendOff) << c.revision;
        EXPECT_EQ(!rig.p(P::Pitch3).extend_range, c.extendOff) << c.revision;
    }
}

TEST(PluratorEffect, PanTablesAndTheFollowerRate) {
    EffectRig rig(21);
    auto& fx = rig.as<PluratorEffect>();
    struct Row {
        int i;
        float left, right;
    };
    for (auto r : {Row{0, 1.f, 0.f}, Row{2047, 0.59473318f, 0.59447396f}, Row{4094, 0.00030606f, 0.99987787f},
                   Row{4095, 0.f, 1.f}}) {
        EXPECT_NEAR(fx.panTableL[r.i], r.left, 2e-6f) << r.i;
        EXPECT_NEAR(fx.panTableR[r.i], r.right, 2e-6f) << r.i;
    }
    // The follower's coefficient is made for the rate the effect is built at and kept when the rate
    // changes; the combs take the new rate.
    const float built = fx.followerCoefficient;
    EXPECT_FLOAT_EQ(built, float(std::pow(0.01, 1.0 / (96000 * 0.005))));
    rig.storage->setSamplerate(96000.f);
    fx.sampleRateReset();
    fx.init();
    EXPECT_EQ(fx.followerCoefficient, built);
    EXPECT_EQ(fx.combCoefficients[5].sampleRate, 192000.f);
}

TEST(PluratorEffect, FeedbackRingsAndNoiseFollowsTheInput) {
    auto tail = [](float feedback) {
        EffectRig rig(21);
        rig.set(P::Feedback, feedback);
        std::vector<float> x(4800, 0.f);
        x[0] = 0.5f;
        auto [l, r] = rig.run(x, x);
        return effecttest::peakLevel(l, 1200);  // past six periods of the lowest comb
    };
    EXPECT_LT(tail(-0.5f), 1e-4f);  // negative feedback counts as none: one echo only
    EXPECT_GT(tail(0.75f), 2e-3f);

    EffectRig noisy(21);
    noisy.set(P::ExtraNoise, 1.f);
    auto [l, r] = noisy.run(std::vector<float>(800, 0.f), std::vector<float>(800, 0.f));
    EXPECT_EQ(effecttest::peakLevel(l), 0.f);  // silence adds no noise
    EXPECT_EQ(effecttest::peakLevel(r), 0.f);

    EffectRig dry(21);
    dry.set(P::Mix, 0.f);
    std::vector<float> x(4000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.3f * std::sin(0.05f * float(i));
    auto [dl, dr] = dry.run(x, x);
    for (size_t i = 2000; i < x.size(); ++i) ASSERT_NEAR(dl[i], x[i], 1e-5f) << i;
}

}  // namespace

namespace {
// The patch's control update builds effects without a value array to set up their slots.
TEST(NativeEffects, SetUpTheirSlotsWithoutValues) {
    for (int type : {4, 11, 17, 21}) {
        EffectRig rig(type, false);
        std::unique_ptr<Effect> fx(spawn_effect(type, rig.storage.get(), rig.slot, nullptr));
        ASSERT_NE(fx, nullptr);
        fx->init_ctrltypes();
        fx->init_default_values();
        fx->handleStreamingMismatches(1, 23);
        EXPECT_NE(rig.slot->p[0].ctrltype, ctl_none) << type;
    }
}
}  // namespace
