// Rotary Speaker: slots and stored-data revisions, drive models, the horn's symmetry and levels, and
// the rotations while only controls run.
#include "dsp/effects/modulation/RotarySpeakerEffect.h"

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

// Width, Mix, Tremolo and Drive are not limited; modulated past their knobs they go on as their
// arithmetic says. Width scales the side by its decibels; the mix and the tremolo's levels are
// straight lines in their values, so 2 lies as far beyond 1 as 1 beyond 0; a small signal through
// Soft leaves at (1 + 15 d^2) / (1 + 4 (d - 0.18)) times its drive-free level, 1.971 times as loud at
// d = 2 as at d = 1.
TEST(RotarySpeakerEffect, ControlsPastTheirKnobsFollowTheirArithmetic) {
    std::vector<float> l(8 * 800), r(8 * 800);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = ((i * 7919) % 2001) / 2000.f - 0.5f;
        r[i] = ((i * 104729) % 2003) / 2002.f - 0.5f;
    }
    auto run = [&](P slot, float v, float level = 1.f) {
        EffectRig rig(4);
        rig.p(P::Drive).deactivated = false;
        rig.set(P::Mix, 1.f);
        rig.set(slot, v);
        auto sl = l, sr = r;
        for (size_t i = 0; i < sl.size(); ++i) sl[i] *= level, sr[i] *= level;
        return rig.run(sl, sr);
    };
    constexpr size_t settled = 8 * 400;
    effecttest::expectWidthScalesTheSide([&](float dB) { return run(P::Width, dB); }, settled);
    for (P slot : {P::Mix, P::Tremolo}) {
        const auto y2 = run(slot, 2.f).first, y1 = run(slot, 1.f).first, y0 = run(slot, 0.f).first;
        EXPECT_LT(effecttest::lineError(y2, 2.0, y1, -1.0, y0, settled), 1e-4) << slot;
    }
    const auto drive2 = run(P::Drive, 2.f, 1e-3f).first, drive1 = run(P::Drive, 1.f, 1e-3f).first;
    const auto f = effecttest::fit(drive2, drive1, settled);
    EXPECT_NEAR(f.gain, (61.0 / 8.28) / (16.0 / 4.28), 0.01);
    EXPECT_LT(f.residual, 0.01);
}

}  // namespace

}  // namespace
