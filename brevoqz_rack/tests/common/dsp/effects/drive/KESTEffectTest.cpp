// The KEST effect, driven directly: slot, transfer law, makeup, glides and mix.
#include "dsp/effects/drive/KESTEffect.h"

#include <cmath>

#include <gtest/gtest.h>

#include "KestTestSupport.h"

namespace {

using kestdsp::KESTEffect;
using kesttest::KestRig;
using P = KESTEffect::Param;
using Rig = KestRig<KESTEffect>;

TEST(KESTEffect, SlotLayoutAndGroups) {
    Rig rig;
    kesttest::expectSlots(
        rig,
        {{"Threshold", 33, 1, -24.f}, {"Ratio", 134, 1, 10.f}, {"Flip", 87, 1, 0.f}, {"Mix", 1, 3, 1.f}});
    EXPECT_FLOAT_EQ(rig.p(P::Mix).default_value.f, 1.f);
    EXPECT_STREQ(rig.fx->get_effectname(), "KEST");
    EXPECT_STREQ(rig.fx->group_label(0), "Truculate");
    EXPECT_STREQ(rig.fx->group_label(1), "Output");
    EXPECT_EQ(rig.fx->group_label_ypos(0), 1);
    EXPECT_EQ(rig.fx->group_label_ypos(1), 9);
    EXPECT_EQ(rig.fx->group_label(2), nullptr);
    EXPECT_EQ(rig.fx->group_label_ypos(2), 0);
}

TEST(KESTEffect, RatioOneIsTheHalfBandChainTimesTheMakeup) {
    Rig rig;
    rig.set(P::Ratio, 1.f);
    rig.silence(8 * 200);  // the makeup ramp settles
    rig.fx->init();        // fresh filters; the makeup is re-ramped from 1
    const float makeup = 4.f * rig.storage->db_to_linear(-1.f);

    KESTEffect::HalfRate up[2] = {{3, false}, {3, false}}, down[2] = {{3, false}, {3, false}};
    const auto x = kesttest::noise(8 * 300, 3);
    const auto y = rig.run(x, x);
    for (size_t b = 0; b < x.size(); b += 8) {
        alignas(16) float l[32], r[32];
        std::copy_n(&x[b], 8, l);
        std::copy_n(&x[b], 8, r);
        up[0].process_block_U2(l, r, l, r, 16);
        up[1].process_block_U2(l, r, l, r, 32);
        down[1].process_block_D2(l, r, 32);
        down[0].process_block_D2(l, r, 16);
        if (b < 8 * 200) continue;  // the makeup ramp from 1 settles first
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(y.first[b + k], l[k] * makeup, 1e-6f) << b + k;
    }
}

TEST(KESTEffect, DefaultMakeup) {
    Rig rig;
    rig.silence(8 * 200);
    EXPECT_NEAR(rig.fx->gain_ramp.target, 4.f * rig.storage->db_to_linear(0.8f), 1e-5f);
}

TEST(KESTEffect, OnlyOnePolarityIsShapedAndFlipMirrorsIt) {
    for (bool flip : {false, true}) {
        Rig rig;
        rig.set(P::Threshold, -40.f);
        rig.set(P::Ratio, 20.f);
        rig.slot->p[P::Flip].value.b = flip;
        rig.refresh();
        const auto y = rig.run(kesttest::sine(8 * 2000, 200.f, 0.8f), kesttest::sine(8 * 2000, 200.f, 0.8f));
        float hi = 0.f, lo = 0.f;
        for (size_t i = 8 * 1000; i < y.first.size(); ++i) {
            hi = std::max(hi, y.first[i]);
            lo = std::min(lo, y.first[i]);
        }
        if (!flip) {
            EXPECT_LT(hi, -lo * 0.5f);
        } else {
            EXPECT_LT(-lo, hi * 0.5f);
        }
    }
}

TEST(KESTEffect, BelowTheThresholdNothingIsShaped) {
    Rig shaped, plain;
    shaped.set(P::Threshold, 0.f);
    plain.set(P::Threshold, 0.f);
    plain.set(P::Ratio, 1.f);
    // A quarter of 0.5 never reaches the threshold of 1; both differ only in their makeup.
    const auto x = kesttest::noise(8 * 300, 4, 0.5f);
    const auto a = shaped.run(x, x);
    const auto b = plain.run(x, x);
    const float ratio = shaped.fx->gain_ramp.target / plain.fx->gain_ramp.target;
    for (size_t i = 8 * 250; i < x.size(); ++i) EXPECT_NEAR(a.first[i], b.first[i] * ratio, 1e-5f);
}

TEST(KESTEffect, ThresholdGlidesOverTwoHundredSamples) {
    Rig rig;
    rig.silence(8 * 30);
    rig.set(P::Threshold, -12.f);
    rig.silence(8);
    const float target = rig.storage->db_to_linear(-12.f);
    EXPECT_LT(rig.fx->threshold_smoother.getCurrentValue(), target * 0.99f);
    EXPECT_GT(rig.fx->threshold_smoother.getCurrentValue(), rig.storage->db_to_linear(-24.f));
    rig.silence(8 * 24);
    EXPECT_EQ(rig.fx->threshold_smoother.getCurrentValue(), target);
}

TEST(KESTEffect, MixZeroIsTheDryInputAndMixAboveOneActsAsOne) {
    Rig dry;
    dry.set(P::Mix, 0.f);
    dry.silence(8 * 400);
    const auto x = kesttest::noise(800, 5);
    EXPECT_EQ(dry.run(x, x).first, x);

    Rig one, over;
    over.set(P::Mix, 3.f);
    EXPECT_EQ(one.run(x, x).first, over.run(x, x).first);
}

TEST(KESTEffect, ThresholdAndRatioAreClampedToTheirRanges) {
    Rig a, b;
    a.set(P::Ratio, 1e9f);
    b.set(P::Ratio, a.p(P::Ratio).max_value.f);
    a.set(P::Threshold, -1e9f);
    b.set(P::Threshold, a.p(P::Threshold).min_value.f);
    const auto x = kesttest::noise(800, 6);
    EXPECT_EQ(a.run(x, x).first, b.run(x, x).first);
}

}  // namespace
