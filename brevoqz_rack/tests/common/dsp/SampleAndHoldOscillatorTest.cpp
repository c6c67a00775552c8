#include <gtest/gtest.h>

#include <cmath>

#include "OscillatorTestSupport.h"
#include "dsp/SampleAndHoldOscillator.h"

using osctest::OscillatorRig;
using SH = SampleAndHoldOscillator;

namespace {
float noteForPeriod(double samples) {
    return static_cast<float>(12.0 * std::log2(96000.0 / samples / 8.175798915));
}

struct NoiseRig : OscillatorRig {
    NoiseRig() : OscillatorRig(ot_shnoise) { slot().retrigger.value.b = true; }
    SH& sh() { return dynamic_cast<SH&>(osc()); }
    void start(float pitch, bool display = false) {
        left.clear();
        right.clear();
        syncValues();
        osc().init(pitch, display, false);
    }
};

// Correlation of successive held levels, read in the middle of each hold (period 256, Width 0.5).
double successiveCorrelation(float correlation) {
    NoiseRig rig;
    rig.setFloat(SH::shn_correlation, correlation);
    const float pitch = noteForPeriod(256);
    rig.start(pitch);
    rig.render(2000, pitch);
    std::vector<double> held;
    for (size_t i = 5 + 64 + 1280; i < rig.left.size(); i += 128) held.push_back(rig.left[i]);
    double sxy = 0, sxx = 0, mean = 0;
    for (double h : held) mean += h;
    mean /= double(held.size());
    for (size_t i = 1; i < held.size(); ++i) sxy += (held[i] - mean) * (held[i - 1] - mean);
    for (double h : held) sxx += (h - mean) * (h - mean);
    return sxy / sxx;
}
}  // namespace

TEST(SampleAndHoldOscillator, DeclaresItsParametersWithTheCutsOff) {
    NoiseRig rig;
    const char* names[] = {"Correlation", "Width",         "Low Cut",      "High Cut",
                           "Sync",        "Unison Detune", "Unison Voices"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(rig.param(i).get_name(), names[i]);
    EXPECT_EQ(rig.param(SH::shn_lowcut).ctrltype, ctl_freq_audible_deactivatable_low);
    EXPECT_EQ(rig.param(SH::shn_lowcut).value.f, -60.f);
    EXPECT_EQ(rig.param(SH::shn_highcut).value.f, 70.f);
    EXPECT_TRUE(rig.param(SH::shn_lowcut).deactivated);
    EXPECT_TRUE(rig.param(SH::shn_highcut).deactivated);
    EXPECT_EQ(rig.param(SH::shn_width).value.f, 0.5f);

    for (int i : {SH::shn_lowcut, SH::shn_highcut}) {
        rig.param(i).deactivated = false;
        rig.param(i).value.f = 0.f;
    }
    rig.osc().handleStreamingMismatches(13, 28);
    EXPECT_FALSE(rig.param(SH::shn_lowcut).deactivated);
    rig.osc().handleStreamingMismatches(12, 28);
    EXPECT_TRUE(rig.param(SH::shn_lowcut).deactivated);
    EXPECT_TRUE(rig.param(SH::shn_highcut).deactivated);
    EXPECT_EQ(rig.param(SH::shn_highcut).value.f, 70.f);
}

TEST(SampleAndHoldOscillator, TheDisplayNoiseRepeatsAndLevelsStayWithinHalf) {
    NoiseRig rig;
    rig.slot().retrigger.value.b = false;
    rig.start(60.f, true);
    rig.render(200, 60.f);
    const auto first = rig.left;
    rig.start(60.f, true);
    rig.render(200, 60.f);
    EXPECT_EQ(rig.left, first);
    EXPECT_GT(osctest::rms(rig.left), 0.1);

    // Correlation 0: each level is the uniform value held to +-0.5, so half of them sit at a bound.
    NoiseRig wide;
    wide.setInt(SH::shn_unison_voices, 1);
    wide.start(noteForPeriod(64));
    int atBound = 0, steps = 0;
    for (int b = 0; b < 4000; ++b) {
        wide.render(1, noteForPeriod(64));
        const float l = wide.sh().last_value[0];
        ASSERT_LE(std::fabs(l), 0.5f);
        atBound += std::fabs(l) == 0.5f;
        ++steps;
    }
    EXPECT_NEAR(double(atBound) / steps, 0.5, 0.05);
}

TEST(SampleAndHoldOscillator, CorrelationAlternatesOrPersistsTheLevels) {
    EXPECT_LT(successiveCorrelation(1.f), -0.3);
    EXPECT_NEAR(successiveCorrelation(0.f), 0.0, 0.1);
    EXPECT_GT(successiveCorrelation(-1.f), 0.3);
}

TEST(SampleAndHoldOscillator, CutFiltersShapeOnlyWhileActive) {
    auto level = [](int which, float cutoff, bool active) {
        NoiseRig rig;
        rig.param(which).deactivated = !active;
        rig.setFloat(which, cutoff);
        rig.start(84.f, true);
        rig.render(300, 84.f, true);
        return osctest::rms(rig.left, 1600);
    };
    const double plain = level(SH::shn_lowcut, -60.f, false);
    EXPECT_EQ(level(SH::shn_highcut, 70.f, false), plain);
    EXPECT_LT(level(SH::shn_highcut, -40.f, true), 0.3 * plain);
    EXPECT_LT(level(SH::shn_lowcut, 60.f, true), 0.3 * plain);
    EXPECT_NEAR(level(SH::shn_lowcut, -60.f, true), plain, 0.05 * plain);
}

TEST(SampleAndHoldOscillator, SyncRestartsThePatternAndFmStaysBounded) {
    NoiseRig rig;
    rig.setFloat(SH::shn_sync, 12.f);
    rig.setInt(SH::shn_unison_voices, 3);
    rig.start(50.f);
    rig.render(100, 50.f, true);
    float fm[16];
    for (int k = 0; k < 16; ++k) fm[k] = (k & 1) ? 5.f : -5.f;
    rig.osc().assign_fm(fm);
    rig.render(100, 50.f, true, 0.5f, true, 1.f);
    for (float x : rig.left) ASSERT_TRUE(std::isfinite(x));
    EXPECT_GT(osctest::rms(rig.right, 800), 0.05);
}
