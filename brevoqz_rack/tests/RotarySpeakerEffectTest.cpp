// Rotary Speaker: slots and stored-data revisions, drive models, the horn's symmetry and levels, and
// the rotations while only controls run.
#include "dsp/effects/RotarySpeakerEffect.h"

#include <cmath>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "KestTestSupport.h"

namespace {

using effecttest::EffectRig;
using P = RotarySpeakerEffect::Param;

std::vector<float> tone(size_t n, float hz) {
    return kesttest::sine(n, hz, 0.5f);
}

TEST(RotarySpeakerEffect, SlotTable) {
    kesttest::KestRig<RotarySpeakerEffect> rig;
    kesttest::expectSlots(rig, {{"Horn Rate", 63, 1, 1.f},
                                {"Doppler", 1, 11, 0.25f},
                                {"Tremolo", 1, 11, 0.5f},
                                {"Rotor Rate", 114, -3, 0.7f},
                                {"Drive", 115, 1, 0.f},
                                {"Model", 104, -3, 0.f},
                                {"Width", 27, 7, 1.f},
                                {"Mix", 1, 7, 1.f}});
}

TEST(RotarySpeakerEffect, NamesGroupsAndOlderStoredData) {
    EffectRig rig(4);
    EXPECT_STREQ(rig.fx->get_effectname(), "rotary");
    EXPECT_EQ(rig.fx->get_ringout_decay(), 8192);
    const char* labels[] = {"Speaker", "Amp", "Modulation", "Output"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(rig.fx->group_label(i), labels[i]);
        EXPECT_EQ(rig.fx->group_label_ypos(i), 6 * i + 1);
    }
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
    EXPECT_FLOAT_EQ(rig.p(P::RotorRate).default_value.f, 0.7f);
    EXPECT_EQ(rig.p(8).ctrltype, ctl_none);

    for (int revision : {12, 13}) {
        EffectRig old(4);
        old.p(P::RotorRate).value.f = 0.2f;
        old.p(P::Drive).value.f = 0.5f;
        old.p(P::Drive).deactivated = false;
        old.p(P::Model).value.i = 3;
        old.p(P::Width).value.f = -3.f;
        old.p(P::Mix).value.f = 0.5f;
        old.fx->handleStreamingMismatches(revision, 23);
        const bool reset = revision <= 12;
        EXPECT_FLOAT_EQ(old.p(P::RotorRate).value.f, reset ? 0.7f : 0.2f);
        EXPECT_FLOAT_EQ(old.p(P::Drive).value.f, reset ? 0.f : 0.5f);
        EXPECT_EQ(old.p(P::Drive).deactivated, reset);
        EXPECT_EQ(old.p(P::Model).value.i, reset ? 0 : 3);
        EXPECT_FLOAT_EQ(old.p(P::Width).value.f, reset ? 1.f : -3.f);
        EXPECT_FLOAT_EQ(old.p(P::Mix).value.f, reset ? 1.f : 0.5f);
    }
}

TEST(RotarySpeakerEffect, ModelsOutsideTheTableTakeTheSoftRow) {
    for (int model : {-5, -1, 8, 1000}) {
        const auto& m = RotarySpeakerEffect::drive_model(model);
        EXPECT_EQ(m.shape, vlk::waveshapers::wst_soft) << model;
        EXPECT_FLOAT_EQ(m.threshold, 0.18f);
        EXPECT_FLOAT_EQ(m.slope, 4.f);
    }
    EXPECT_EQ(RotarySpeakerEffect::drive_model(5).shape, vlk::waveshapers::wst_ojd);
    EXPECT_TRUE(RotarySpeakerEffect::drive_model(3).squared);

    // A negative model from a preset runs like model 0.
    auto render = [](int model, bool deactivated) {
        EffectRig rig(4);
        rig.p(P::Drive).deactivated = deactivated;
        rig.set(P::Drive, 0.6f);
        rig.setInt(P::Model, model);
        auto x = tone(2400, 220.f);
        return rig.run(x, x).first;
    };
    EXPECT_EQ(render(-3, false), render(0, false));
    EXPECT_NE(render(3, false), render(0, false));
    // Deactivated drive: the sum passes unshaped whatever the model.
    EXPECT_EQ(render(3, true), render(0, true));
}

TEST(RotarySpeakerEffect, WithoutDopplerOrTremoloBothMicrophonesHearTheSame) {
    EffectRig rig(4);
    rig.set(P::Doppler, 0.f);
    rig.set(P::Tremolo, 0.f);
    rig.set(P::Width, 0.f);
    auto x = tone(4800, 1500.f);
    auto [l, r] = rig.run(x, x);
    EXPECT_EQ(l, r);
    EXPECT_GT(effecttest::peakLevel(l, 2400), 0.2f);

    EffectRig moving(4);
    moving.set(P::Tremolo, 1.f);
    auto& fx = moving.as<RotarySpeakerEffect>();
    float lo = 1.f, hi = -1.f;
    for (int b = 0; b < 3000; ++b) {  // half a second: the horn turns once at 2 Hz
        moving.run(std::vector<float>(8, 0.1f), std::vector<float>(8, 0.1f));
        lo = std::min(lo, fx.left_level.target);
        hi = std::max(hi, fx.left_level.target);
    }
    EXPECT_GE(lo, -0.2f - 1e-5f);
    EXPECT_LT(lo, -0.15f);
    EXPECT_LE(hi, 1.f + 1e-5f);
    EXPECT_GT(hi, 0.95f);
}

TEST(RotarySpeakerEffect, HornAndRotorKeepTurningWithoutAudio) {
    EffectRig playing(4), idle(4);
    auto& a = playing.as<RotarySpeakerEffect>();
    auto& b = idle.as<RotarySpeakerEffect>();
    for (int i = 0; i < 500; ++i) {
        playing.run(std::vector<float>(8, 0.f), std::vector<float>(8, 0.f));
        b.process_only_control();
    }
    EXPECT_EQ(a.horn.r, b.horn.r);
    EXPECT_EQ(a.horn.i, b.horn.i);
    EXPECT_NEAR(a.rotor.r, b.rotor.r, 1e-3f);
    EXPECT_NEAR(a.rotor.i, b.rotor.i, 1e-3f);
    EXPECT_NE(a.rotor.r, 0.f);

    // Suspending silences the filters until the next init.
    a.suspend();
    EXPECT_EQ(a.crossover_filter.b0.target, 0.0);
    EXPECT_EQ(a.write_position, 0);
    a.init();
    EXPECT_NE(a.crossover_filter.b0.target, 0.0);
}

}  // namespace

namespace {
TEST(RotarySpeakerEffect, AnOverflowingHornRateStopsTheHornInsteadOfBreakingIt) {
    EffectRig rig(4);
    rig.p(P::HornRate).temposync = true;
    rig.setTempo(960000.f);  // a noise clock: 2^(8000 x 1) Hz
    auto [l, r] = rig.run(tone(800, 300.f), tone(800, 300.f));
    for (float v : l) ASSERT_TRUE(std::isfinite(v));
    rig.setTempo(120.f);
    auto [l2, r2] = rig.run(tone(800, 300.f), tone(800, 300.f));
    auto& fx = rig.as<RotarySpeakerEffect>();
    EXPECT_NEAR(fx.horn.r * fx.horn.r + fx.horn.i * fx.horn.i, 1.f, 1e-5f);
    for (float v : r2) ASSERT_TRUE(std::isfinite(v));
}
namespace {

// Width, Mix, Tremolo and Drive modulated far past their knobs act as the knobs' ends. Past them
// the side only grew louder (millions of volts at the module's output), a mix beyond 0..1 scaled
// both paths, and a drive past full lifted the unbounded shapes with nothing to compensate.
TEST(RotarySpeakerEffect, ControlsPastTheirKnobsActAsTheKnobsEnds) {
    std::vector<float> l(8 * 400), r(8 * 400);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = ((i * 7919) % 2001) / 2000.f - 0.5f;
        r[i] = ((i * 104729) % 2003) / 2002.f - 0.5f;
    }
    struct Case {
        P slot;
        float low, high;
    };
    const Case cases[] = {
        {P::Width, -24.f, 24.f}, {P::Mix, 0.f, 1.f}, {P::Tremolo, 0.f, 1.f}, {P::Drive, 0.f, 1.f}};
    for (const Case& c : cases) {
        auto run = [&](float v) {
            EffectRig rig(4);
            rig.p(P::Drive).deactivated = false;
            rig.setInt(P::Model, 6);  // full-wave: grows with its drive
            rig.set(c.slot, v);
            return rig.run(l, r).first;
        };
        for (float past : {-400.f, 400.f}) {
            const auto y = run(past);
            for (float v : y) ASSERT_TRUE(std::isfinite(v)) << c.slot << " " << past;
            EXPECT_EQ(y, run(past < 0 ? c.low : c.high)) << c.slot << " " << past;
        }
        EXPECT_EQ(run(NAN), run(c.low)) << c.slot;
    }
}

}  // namespace

}  // namespace
