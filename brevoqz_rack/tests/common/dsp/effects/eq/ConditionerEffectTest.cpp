// The Conditioner through spawn_effect, set up as a module would.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "dsp/OscillatorUtilities.h"
#include "dsp/effects/eq/ConditionerEffect.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakLevel;
using C = ConditionerEffect;

std::vector<float> noise(size_t n, unsigned seed, float level = 1.f) {
    std::vector<float> x(n);
    for (float& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = level * (static_cast<float>(seed >> 8) / 8388608.f - 1.f);
    }
    return x;
}

struct ConditionerRig : EffectRig {
    ConditionerRig() : EffectRig(8) { set(C::Width, 1.f); }
    C& fx8() { return as<C>(); }
};

TEST(Conditioner, LaysOutItsSlotAndMeters) {
    ConditionerRig rig;
    struct Row {
        int slot;
        const char* name;
        int type, row;
    };
    for (auto r : {Row{0, "Bass", 127, 1}, Row{1, "Treble", 127, 1}, Row{2, "Width", 5, 3},
                   Row{3, "Balance", 5, 5}, Row{4, "Threshold", 31, 13}, Row{5, "Attack Rate", 5, 13},
                   Row{6, "Release Rate", 5, 13}, Row{7, "Gain", 31, 15}, Row{8, "Side Low Cut", 40, -7}}) {
        EXPECT_STREQ(rig.p(r.slot).get_name(), r.name);
        EXPECT_EQ(rig.p(r.slot).ctrltype, r.type) << r.slot;
        EXPECT_EQ(rig.p(r.slot).row_offset, r.row) << r.slot;
    }
    for (int i = 9; i < 12; ++i) EXPECT_EQ(rig.p(i).ctrltype, 0);
    EXPECT_TRUE(rig.p(8).deactivated);
    EXPECT_FLOAT_EQ(rig.p(8).value.f, -60.f);
    EXPECT_STREQ(rig.fx->get_effectname(), "conditioner");
    EXPECT_EQ(rig.fx->get_ringout_decay(), 100);
    const int types[] = {2, 3, 2, 0}, rows[] = {17, 19, 21, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.fx->vu_type(i), types[i]);
        EXPECT_EQ(rig.fx->vu_ypos(i), rows[i]);
    }
    EXPECT_STREQ(rig.fx->group_label(3), "Output");
    EXPECT_EQ(rig.fx->group_label_ypos(3), 29);
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
}

TEST(Conditioner, OlderPatchesGetTheirBandsAndSideCutBack) {
    struct Case {
        int revision;
        bool bandsOn, sideCutReset;
    };
    for (auto c : {Case{15, true, true}, Case{16, false, true}, Case{17, false, false}}) {
        ConditionerRig rig;
        rig.p(0).deactivated = rig.p(1).deactivated = true;
        rig.p(8).deactivated = false;
        rig.p(8).value.f = 10.f;
        rig.fx->handleStreamingMismatches(c.revision, 24);
        EXPECT_EQ(!rig.p(0).deactivated, c.bandsOn) << c.revision;
        EXPECT_EQ(!rig.p(1).deactivated, c.bandsOn) << c.revision;
        EXPECT_EQ(rig.p(8).deactivated, c.sideCutReset) << c.revision;
        EXPECT_FLOAT_EQ(rig.p(8).value.f, c.sideCutReset ? -60.f : 10.f) << c.revision;
    }
}

TEST(Conditioner, DelaysByTheLookAheadAtHalfLevelBelowTheThreshold) {
    ConditionerRig rig;
    const auto x = noise(4000, 1, 0.3f), y = noise(4000, 2, 0.3f);
    auto [l, r] = rig.run(x, y);  // gains rise from 0 to 0.5 over the first blocks
    for (size_t i = 2000; i < x.size(); ++i) {
        ASSERT_NEAR(l[i], 0.5f * x[i - 128], 1e-5f) << i;
        ASSERT_NEAR(r[i], 0.5f * y[i - 128], 1e-5f) << i;
    }
    for (size_t i = 0; i < 128; ++i) ASSERT_EQ(l[i], 0.f);
    EXPECT_NEAR(rig.fx->vu_levels[2], 1.f, 1e-5f);  // no reduction, to the detector's rounding
}

TEST(Conditioner, LimitsPeaksNearHalfRootTwo) {
    ConditionerRig rig;
    rig.set(C::Attack, 1.f);
    const auto x = noise(48000, 3, 4.f);
    auto [l, r] = rig.run(x, x);
    EXPECT_NEAR(peakLevel(l, 40000), 0.7071f, 0.1f);
    EXPECT_LT(rig.fx->vu_levels[2], 0.5f);
    EXPECT_EQ(rig.fx8().limiter_gain, reciprocalRefined(rig.fx8().release_state));
    // The tree's root is the largest squared peak in the window.
    const C& c = rig.fx8();
    float largest = 0.f;
    for (int i = 0; i < C::lookahead; ++i) {
        const float m = std::max(std::fabs(c.lookahead_left[i]), std::fabs(c.lookahead_right[i]));
        largest = std::max(largest, m * m);
    }
    EXPECT_EQ(c.peak_tree[254], largest);

    // A lower threshold drives the limiter harder.
    ConditionerRig hotter;
    hotter.set(C::Attack, 1.f);
    hotter.set(C::Threshold, -12.f);
    hotter.run(x, x);
    EXPECT_LT(hotter.fx->vu_levels[2], rig.fx->vu_levels[2]);

    // Resting, the gain recovers towards 1 and the meters fall.
    rig.set(C::Release, 1.f);
    for (int b = 0; b < 2000; ++b) {
        float L[8] = {}, R[8] = {};
        rig.fx->process_ringout(L, R, false);
    }
    EXPECT_GT(rig.fx->vu_levels[2], 0.9f);
    EXPECT_LT(rig.fx->vu_levels[0], 1e-3f);
}

TEST(Conditioner, LimiterMatchesAPlainWindowMaximum) {
    // The limiter as plainly as it can be written: the window's largest squared peak by a search,
    // the root and the reciprocal estimate every sample. The tree and the shortcuts give the same bits.
    ConditionerRig rig;
    C& c = rig.fx8();
    std::vector<float> pastL(C::lookahead, 0.f), pastR(C::lookahead, 0.f);
    float attack = 1.f, release = 1.f;
    const float ka = 0.00361f, kr = 0.000361f;
    const auto x = noise(8 * 3000, 6, 2.f), y = noise(8 * 3000, 7, 1.f);
    int p = 0;
    for (size_t b = 0; b < x.size(); b += 8) {
        // Quiet stretches let the gain recover and the level rest.
        const float scale = (b / 4096) % 2 ? 1.f : 0.05f;
        float L[8], R[8], eL[8], eR[8];
        for (int k = 0; k < 8; ++k) {
            L[k] = x[b + k] * scale;
            R[k] = y[b + k] * scale;
        }
        for (int k = 0; k < 8; ++k) {
            float X = 0.f;
            for (int i = 0; i < C::lookahead; ++i) {
                const float m = std::fabs(pastR[i]) <= std::fabs(pastL[i]) ? pastL[i] : pastR[i];
                X = std::max(X, m * m);
            }
            attack = ka * std::max(1.f, std::sqrt(2.f * X)) + (1.f - ka) * attack;
            release = std::max(attack, kr * attack + (1.f - kr) * release);
            const float gain = reciprocalRefined(release);
            eL[k] = pastL[p] * gain;
            eR[k] = pastR[p] * gain;
            pastL[p] = L[k];
            pastR[p] = R[k];
            p = (p + 1) % C::lookahead;
        }
        c.limit(L, R, ka, kr);
        for (int k = 0; k < 8; ++k) {
            ASSERT_EQ(L[k], eL[k]) << b + k;
            ASSERT_EQ(R[k], eR[k]) << b + k;
        }
    }
}

TEST(Conditioner, BalanceWidthAndSideCut) {
    // Set up before its values arrive, the side cut first glides from the design init made.
    const auto x = noise(6400, 4, 0.3f), y = noise(6400, 5, 0.3f);
    struct Case {
        float balance, width;
        float left(float l, float r) const {
            const float m = (l + r) * 0.5f, s = (l - r) * 0.5f * width;
            return (m + s) * std::clamp(1.f - balance, -1.f, 1.f) * 0.5f;
        }
        float right(float l, float r) const {
            const float m = (l + r) * 0.5f, s = (l - r) * 0.5f * width;
            return (m - s) * std::clamp(1.f + balance, -1.f, 1.f) * 0.5f;
        }
    };
    for (auto c : {Case{-1.f, 1.f}, Case{1.f, 1.f}, Case{0.f, 0.f}, Case{0.f, -1.f}, Case{0.f, 3.f}}) {
        ConditionerRig rig;
        rig.set(C::Balance, c.balance);
        rig.set(C::Width, c.width);
        auto [l, r] = rig.run(x, y);
        const Case clamped{c.balance, std::clamp(c.width, -1.f, 1.f)};
        for (size_t i = 2000; i < x.size(); ++i) {
            ASSERT_NEAR(l[i], clamped.left(x[i - 128], y[i - 128]), 1e-5f) << c.balance << " " << c.width;
            ASSERT_NEAR(r[i], clamped.right(x[i - 128], y[i - 128]), 1e-5f) << c.balance << " " << c.width;
        }
    }
    ConditionerRig rig;
    rig.p(C::SideLowCut).deactivated = false;
    rig.set(C::SideLowCut, 70.f);  // 25 kHz at 48 kHz: the side goes
    auto [l, r] = rig.run(x, y);
    for (size_t i = 5600; i < x.size(); ++i) ASSERT_NEAR(l[i], r[i], 1e-6f) << i;
}

TEST(Conditioner, BandsShapeTheInputAndMetersCapAtEight) {
    ConditionerRig boosted;
    boosted.set(C::Bass, 12.f);
    const auto low = [] {
        std::vector<float> v(9600);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = 0.05f * static_cast<float>(std::sin(2 * M_PI * 77.78 * i / 48000));
        return v;
    }();
    auto [l, r] = boosted.run(low, low);
    EXPECT_NEAR(peakLevel(l, 6000) / (0.5f * 0.05f), boosted.storage->db_to_linear(12.f), 0.1f);
    boosted.p(C::Bass).deactivated = true;
    boosted.fx->suspend();
    auto [l2, r2] = boosted.run(low, low);
    EXPECT_NEAR(peakLevel(l2, 6000) / (0.5f * 0.05f), 1.f, 0.01f);

    ConditionerRig hot;
    std::vector<float> loud(8 * 40, 0.f);
    for (size_t i = 8 * 30; i < loud.size(); ++i) loud[i] = 100.f;
    hot.run(loud, loud);
    EXPECT_GT(hot.fx->vu_levels[0], 8.f);  // the block's own peak shows
    float L[8] = {}, R[8] = {};
    hot.fx->process(L, R);
    EXPECT_LE(hot.fx->vu_levels[0], 8.f);  // held at most 8 after the fall
}

}  // namespace
