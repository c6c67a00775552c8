#include <gtest/gtest.h>

#include <cmath>

#include "OscillatorTestSupport.h"
#include "dsp/FM3Oscillator.h"

using osctest::OscillatorRig;

namespace {
struct FM3Rig : OscillatorRig {
    FM3Rig() : OscillatorRig(ot_FM3) { slot().retrigger.value.b = true; }
    FM3Oscillator& fm() { return dynamic_cast<FM3Oscillator&>(osc()); }
    void start() {
        left.clear();
        syncValues();
        osc().init(60.f, false, false);
    }
};
constexpr double kPi = 3.141592653589793;
}  // namespace

TEST(FM3Oscillator, DeclaresItsParametersDefaultsAndUpgrades) {
    FM3Rig rig;
    const char* names[] = {"M1 Amount", "M1 Ratio",     "M2 Amount", "M2 Ratio",
                           "M3 Amount", "M3 Frequency", "Feedback"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(rig.param(i).get_name(), names[i]);
    EXPECT_EQ(rig.param(1).ctrltype, ctl_fm_ratio);
    EXPECT_EQ(rig.param(5).ctrltype, ctl_freq_middle_c);
    EXPECT_EQ(rig.param(1).value.f, 1.f);

    rig.param(1).absolute = true;
    rig.param(3).absolute = true;
    rig.osc().init_ctrltypes();
    rig.osc().init_default_values();
    EXPECT_STREQ(rig.param(1).get_name(), "M1 Frequency");
    EXPECT_STREQ(rig.param(3).get_name(), "M2 Frequency");
    EXPECT_EQ(rig.param(1).value.f, 16.f);
    EXPECT_EQ(rig.param(3).value.f, 16.f);

    struct Case {
        int revision;
        bool absolute, retrigger, m3Extended;
        int deform, feedbackType;
    } cases[] = {{12, false, true, false, 0, ctl_fm_feedback},
                 {13, false, true, false, 0, ctl_sine_feedback},
                 {15, true, true, false, 0, ctl_sine_feedback},
                 {21, true, false, false, 0, ctl_sine_feedback},
                 {22, true, false, true, 1, ctl_sine_feedback}};
    for (const auto& c : cases) {
        FM3Rig r;
        r.param(1).absolute = r.param(3).absolute = true;
        r.slot().retrigger.value.b = false;
        r.param(5).extend_range = true;
        r.param(6).deform_type = 1;
        r.osc().handleStreamingMismatches(c.revision, 28);
        EXPECT_EQ(r.param(1).absolute, c.absolute) << c.revision;
        EXPECT_EQ(r.param(3).absolute, c.absolute) << c.revision;
        EXPECT_EQ(r.slot().retrigger.value.b, c.retrigger) << c.revision;
        EXPECT_EQ(r.param(5).extend_range, c.m3Extended) << c.revision;
        EXPECT_EQ(r.param(6).deform_type, c.deform) << c.revision;
        EXPECT_EQ(r.param(6).ctrltype, c.feedbackType) << c.revision;
    }
}

TEST(FM3Oscillator, APureSineStartingAtZero) {
    FM3Rig rig;
    rig.start();
    rig.render(20, 60.f, true);
    EXPECT_EQ(rig.left[0], 0.f);
    const double w = 2 * kPi * 261.6255653 / 96000.0;
    for (size_t k = 0; k < rig.left.size(); ++k) ASSERT_NEAR(rig.left[k], std::sin(k * w), 2e-4) << k;
    EXPECT_EQ(rig.left, rig.right);
}

TEST(FM3Oscillator, RatiosFrequenciesAndNyquist) {
    FM3Rig rig;
    // Extended range below 16 maps to negative ratios, which count down: -2 acts as 1/2.
    rig.param(1).extend_range = true;
    rig.setFloat(1, 16.f - 16.f / 31.f);
    EXPECT_NEAR(rig.param(1).get_extended(rig.param(1).value.f), -2.f, 1e-5);
    rig.param(3).absolute = true;
    rig.setFloat(3, 16.f);  // 440 Hz
    rig.setFloat(5, 12.f);  // modulator 3 an octave above middle C
    rig.start();
    rig.render(1, 60.f);
    auto& f = rig.fm();
    const double carrier = 2 * kPi * 261.6255653 / 96000.0;
    EXPECT_NEAR(std::asin(f.mod1.s), carrier / 2, 1e-5);
    EXPECT_NEAR(std::asin(f.mod2.s), 2 * kPi * 440 / 96000.0, 1e-5);
    EXPECT_NEAR(std::asin(f.mod3.s), 2 * carrier, 1e-5);

    rig.setFloat(1, 32.f);
    rig.param(1).extend_range = false;
    rig.render(1, 130.f);  // 32 times a carrier of some 3.4 kHz is beyond the oscillator's Nyquist
    EXPECT_NEAR(f.mod1.c, -1.f, 1e-6);
}

TEST(FM3Oscillator, FeedbackModesAndShapes) {
    struct Case {
        int mode;
        float feedback, last, prev, term;
    } cases[] = {{1, 0.5f, 1.f, -1.f, 0.f},
                 {0, -0.5f, -0.8f, 0.f, 0.32f},
                 {0, 0.5f, -0.8f, 0.f, -0.4f},
                 {1, -1.f, 0.6f, 0.2f, 0.16f}};
    for (const auto& c : cases) {
        FM3Rig rig;
        rig.param(6).deform_type = c.mode;
        rig.setFloat(6, c.feedback);
        rig.start();
        rig.fm().last_out = c.last;
        rig.fm().prev_out = c.prev;
        rig.render(1, 60.f);
        EXPECT_NEAR(rig.left[0], std::sin(c.term), 1e-6) << c.mode << " " << c.feedback;
    }
}

TEST(FM3Oscillator, DepthGlidesAFractionPerSample) {
    FM3Rig rig;
    rig.start();
    rig.render(1, 60.f);
    rig.setFloat(0, 1.f);
    rig.render(1, 60.f);
    EXPECT_NEAR(rig.fm().mod1_depth.value, 32 * kPi * (1 - std::pow(0.996, 16)), 1e-3);
}
