#include <gtest/gtest.h>

#include <cmath>

#include "OscillatorTestSupport.h"
#include "dsp/FM2Oscillator.h"

using osctest::OscillatorRig;

namespace {
struct FM2Rig : OscillatorRig {
    FM2Rig() : OscillatorRig(ot_FM2) { slot().retrigger.value.b = true; }
    FM2Oscillator& fm() { return dynamic_cast<FM2Oscillator&>(osc()); }
    void start(bool display = false) {
        left.clear();
        right.clear();
        syncValues();
        osc().init(60.f, display, false);
    }
};
constexpr double kPi = 3.141592653589793;
}  // namespace

TEST(FM2Oscillator, DeclaresItsParametersAndUpgradesOldSettings) {
    FM2Rig rig;
    const char* names[] = {"M1 Amount",   "M1 Ratio",   "M2 Amount", "M2 Ratio",
                           "M1/2 Offset", "M1/2 Phase", "Feedback"};
    const int types[] = {ctl_percent,     ctl_fm_ratio_int, ctl_percent,      ctl_fm_ratio_int,
                         ctl_freq_offset, ctl_percent,      ctl_sine_feedback};
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(rig.param(i).get_name(), names[i]);
        EXPECT_EQ(rig.param(i).ctrltype, types[i]);
    }
    EXPECT_EQ(rig.param(1).value.i, 1);

    struct Case {
        int revision;
        int feedbackType;
        bool retrigger;
        int deform;
        bool offsetExtended;
    } cases[] = {{12, ctl_fm_feedback, true, 0, false},
                 {15, ctl_sine_feedback, true, 0, false},
                 {21, ctl_sine_feedback, false, 0, false},
                 {23, ctl_sine_feedback, false, 3, false},
                 {24, ctl_sine_feedback, false, 3, true}};
    for (const auto& c : cases) {
        FM2Rig r;
        r.slot().retrigger.value.b = false;
        r.param(6).deform_type = 3;
        r.param(4).extend_range = true;
        r.osc().handleStreamingMismatches(c.revision, 28);
        EXPECT_EQ(r.param(6).ctrltype, c.feedbackType) << c.revision;
        EXPECT_EQ(r.slot().retrigger.value.b, c.retrigger) << c.revision;
        EXPECT_EQ(r.param(6).deform_type, c.deform) << c.revision;
        EXPECT_EQ(r.param(4).extend_range, c.offsetExtended) << c.revision;
    }
}

TEST(FM2Oscillator, DefaultsPlayASineAtThePitchInBothChannels) {
    FM2Rig rig;
    rig.start();
    rig.render(20, 60.f, true);
    const double w = 2 * kPi * 261.6255653 / 96000.0;
    for (size_t k = 0; k < rig.left.size(); ++k) ASSERT_NEAR(rig.left[k], std::sin(k * w), 2e-4) << k;
    EXPECT_EQ(rig.left, rig.right);
}

TEST(FM2Oscillator, DepthsOffsetsAndTheNyquistLimit) {
    FM2Rig rig;
    rig.setFloat(FM2Oscillator::fm2_m1amount, 0.5f);
    rig.setFloat(FM2Oscillator::fm2_m2amount, 1.f);
    rig.setFloat(FM2Oscillator::fm2_m12offset, 10.f);
    rig.setInt(FM2Oscillator::fm2_m2ratio, 3);
    rig.start();
    rig.render(1, 60.f);
    auto& f = rig.fm();
    EXPECT_NEAR(f.depth_1.value, kPi, 1e-5);
    EXPECT_NEAR(f.depth_2.value, 8 * kPi, 1e-4);
    const double carrier = f.carrierStep;
    const double T = 1.0 / 48000.0;
    EXPECT_NEAR(std::asin(f.modulator_1.s), carrier + 10 * T, 1e-6);
    EXPECT_NEAR(std::asin(f.modulator_2.s), 3 * carrier - 10 * T, 1e-6);
    rig.param(FM2Oscillator::fm2_m12offset).extend_range = true;
    rig.render(1, 60.f);
    EXPECT_NEAR(std::asin(f.modulator_1.s), carrier + 1000 * T, 1e-6);
    EXPECT_NEAR(f.modulator_1.r * f.modulator_1.r + f.modulator_1.i * f.modulator_1.i, 1.f, 1e-5);

    rig.render(1, 160.f);
    EXPECT_EQ(f.carrierStep, kPi);
}

TEST(FM2Oscillator, FeedbackShapesAndRandomStarts) {
    // Negative feedback feeds back the square: the output's mean moves up, never down.
    FM2Rig plain, squared;
    squared.setFloat(FM2Oscillator::fm2_feedback, -0.5f);
    for (auto* r : {&plain, &squared}) {
        r->start();
        r->render(200, 48.f);
    }
    EXPECT_NE(plain.left, squared.left);
    EXPECT_EQ(squared.fm().feedback_depth.target, 0.5);
    for (float x : squared.left) ASSERT_TRUE(std::isfinite(x));

    FM2Rig a;
    a.slot().retrigger.value.b = false;
    a.start();
    a.render(2, 60.f);
    const auto first = a.left;
    a.start();
    a.render(2, 60.f);
    EXPECT_NE(a.left, first);
}
