// The Dravik effect, driven directly: slot, comb delays, modulation, drive range and fade-in.
#include "dsp/effects/drive/DravikEffect.h"

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "KestTestSupport.h"

namespace {

using kestdsp::DravikEffect;
using kesttest::KestRig;
using P = DravikEffect::Param;
using Rig = KestRig<DravikEffect>;

TEST(DravikEffect, SlotLayoutAndGroups) {
    Rig rig;
    kesttest::expectSlots(rig, {{"Drive", 27, 1, 0.f},
                                {"Squash", 1, 1, 0.5f},
                                {"Stab", 1, 1, 0.5f},
                                {"Asymmetry", 1, 1, 1.f},
                                {"Bias", 1, 1, 0.f},
                                {"Frequency", 38, 3, 70.f},
                                {"Separation", 45, 3, 0.5f},
                                {"Waveform", 107, 5, 0.f},
                                {"Rate", 64, 5, -2.f},
                                {"Depth", 1, 5, 0.f},
                                {"Width", 27, 7, 0.f},
                                {"Gain", 27, 7, 0.f}});
    EXPECT_FALSE(rig.p(P::Rate).deactivated);
    EXPECT_FLOAT_EQ(rig.p(P::Frequency).default_value.f, 70.f);
    const char* labels[] = {"Distortion", "Comb", "Modulation", "Output"};
    const int rows[] = {1, 13, 19, 27};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(rig.fx->group_label(i), labels[i]);
        EXPECT_EQ(rig.fx->group_label_ypos(i), rows[i]);
    }
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
    EXPECT_STREQ(rig.fx->get_effectname(), "Dravik");
}

TEST(DravikEffect, CombDelaysFollowThePitchWithoutModulation) {
    Rig rig;
    rig.set(P::Frequency, 0.f);
    rig.set(P::Separation, 12.f);
    rig.silence(8 * 100);
    const float expected = 2.f * 48000.f / 2764.601535159018f;
    EXPECT_NEAR(rig.fx->comb_left.getDelay(), expected, expected * 1e-4f);
    EXPECT_NEAR(rig.fx->comb_right.getDelay(), expected / 2, expected * 1e-4f);
}

TEST(DravikEffect, FullDepthAtTheBottomOfTheWaveClosesTheCombs) {
    Rig rig;
    rig.set(P::Depth, 2.f);
    rig.setInt(P::Waveform, 5);  // square: -1 from 0.51 to 0.98 of its phase
    rig.p(P::Rate).deactivated = true;
    const Parameter& rate = rig.p(P::Rate);
    rig.set(P::Rate, rate.min_value.f + 0.7f * (rate.max_value.f - rate.min_value.f));
    rig.silence(8 * 3);
    EXPECT_EQ(rig.fx->modulator.factor(), 0.f);
    EXPECT_EQ(rig.fx->comb_left.getDelay(), 0.f);
    EXPECT_EQ(rig.fx->comb_right.getDelay(), 0.f);
}

// The random values are uniform over [-1, 0): the comb delays move to one side only.
TEST(DravikEffect, RandomShapesDrawBelowZeroOnly) {
    std::srand(11);
    Rig rig;
    rig.setInt(P::Waveform, 4);
    rig.set(P::Rate, 10.f);
    float lo = 1.f, hi = -1.f;
    double sum = 0;
    const int blocks = 20000;
    for (int b = 0; b < blocks; ++b) {
        rig.silence(8);
        const float v = rig.fx->modulator.value.target;
        ASSERT_GE(v, -1.f);
        ASSERT_LT(v, 0.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
    }
    EXPECT_LT(lo, -0.95f);
    EXPECT_GT(hi, -0.05f);
    EXPECT_NEAR(sum / blocks, -0.5, 0.05);
}

// Drive is held to 0 .. 1 dB before it is converted: above 1 dB it acts as 1 dB, below 0 (and NaN)
// as 0 dB; within, it acts as it is.
TEST(DravikEffect, DriveActsOnlyFromZeroToOneDecibel) {
    const auto x = kesttest::noise(8 * 400, 12, 0.5f);
    auto run = [&](float drive) {
        Rig rig;
        rig.set(P::Drive, drive);
        return rig.run(x, x).first;
    };
    const auto zero = run(0.f), half = run(0.5f), one = run(1.f);
    EXPECT_NE(zero, half);
    EXPECT_NE(half, one);
    struct Case {
        float drive;
        const std::vector<float>& actsAs;
    };
    for (const Case& c : {Case{1.5f, one}, Case{12.f, one}, Case{Rig().p(P::Drive).max_value.f, one},
                          Case{1e6f, one}, Case{-3.f, zero}, Case{NAN, zero}})
        EXPECT_EQ(run(c.drive), c.actsAs) << c.drive;
}

TEST(DravikEffect, FadesInFromSilenceAndStaysFinite) {
    Rig rig;
    rig.set(P::Bias, 1.f);
    rig.set(P::Stab, 1.f);
    rig.set(P::Drive, 24.f);
    const auto x = kesttest::noise(8 * 2000, 13, 1.f);
    const auto y = rig.run(x, x);
    float early = 0.f, late = 0.f;
    for (size_t i = 0; i < y.first.size(); ++i) {
        ASSERT_TRUE(std::isfinite(y.first[i]) && std::isfinite(y.second[i]));
        (i < 8 ? early : late) = std::max(i < 8 ? early : late, std::fabs(y.first[i]));
    }
    EXPECT_LT(early, late * 0.5f);
}

TEST(DravikEffect, WidthScalesOnlyTheSideSignal) {
    Rig wide, narrow;
    for (Rig* r : {&wide, &narrow}) {
        r->set(P::Separation, 7.f);
        r->silence(8 * 300);
    }
    narrow.set(P::Width, -24.f);
    narrow.silence(8 * 300);
    wide.silence(8 * 300);
    const auto l = kesttest::noise(800, 14), r = kesttest::noise(800, 15);
    const auto a = wide.run(l, r), b = narrow.run(l, r);
    const float w = wide.storage->db_to_linear(-24.f);
    for (size_t i = 0; i < l.size(); ++i) {
        EXPECT_NEAR(a.first[i] + a.second[i], b.first[i] + b.second[i], 1e-5f);
        EXPECT_NEAR((a.first[i] - a.second[i]) * w, b.first[i] - b.second[i], 1e-5f);
    }
}

// Width and Gain are not limited: modulated past their knobs the side and the whole output go on
// scaling by their decibels, the mid staying as it was.
TEST(DravikEffect, WidthAndGainPastTheirKnobsScaleByTheirDecibels) {
    const auto l = kesttest::noise(8 * 600, 16), r = kesttest::noise(8 * 600, 17);
    auto run = [&](P slot, float v) {
        Rig rig;
        rig.set(slot, v);
        return rig.run(l, r);
    };
    effecttest::expectWidthScalesTheSide([&](float dB) { return run(P::Width, dB); }, 8 * 300);
    for (float dB : {40.f, -40.f}) {
        const double expected = std::pow(10.0, dB / 20.0);
        const auto gain = effecttest::fit(run(P::Gain, dB).first, run(P::Gain, 0.f).first, 8 * 300);
        EXPECT_NEAR(gain.gain, expected, 1e-3 * expected) << dB;
        EXPECT_LT(gain.residual, 1e-4) << dB;
    }
}

// An infinite tempo (a tempo voltage of 1e30 V upstream) must not leave the modulator's phase
// non-finite: its sine read would index outside the table, and the next tempo would not bring it back.
TEST(DravikEffect, AnInfiniteTempoLeavesTheModulatorPhaseInItsTable) {
    Rig rig;
    rig.p(P::Rate).temposync = true;
    rig.set(P::Depth, 1.f);
    for (float ratio : {INFINITY, NAN}) {
        rig.storage->tempoSyncRatio = ratio;
        const auto y = rig.run(kesttest::noise(8 * 20, 18), {});
        EXPECT_GE(rig.fx->modulator.phase, 0.f) << ratio;
        EXPECT_LT(rig.fx->modulator.phase, 1.f) << ratio;
        for (float v : y.first) ASSERT_TRUE(std::isfinite(v)) << ratio;
    }
    rig.setTempo(120.f);
    const float before = rig.fx->modulator.phase;
    rig.silence(8 * 4);
    EXPECT_NE(rig.fx->modulator.phase, before);  // running again
}

}  // namespace
