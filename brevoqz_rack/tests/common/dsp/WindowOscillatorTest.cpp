#include <gtest/gtest.h>

#include <cmath>

#include "OscillatorTestSupport.h"
#include "dsp/WindowOscillator.h"

using osctest::OscillatorRig;
using WO = WindowOscillator;

namespace {
std::vector<float> sine(int n, float amplitude, int cycles = 1) {
    std::vector<float> f(n);
    for (int i = 0; i < n; ++i) f[i] = amplitude * std::sin(6.2831853f * cycles * i / n);
    return f;
}

struct WindowRig : OscillatorRig {
    explicit WindowRig(int frames = 4, int samples = 1024, uint16_t flags = wtf_int16)
        : OscillatorRig(ot_window, 0, 0, true) {
        slot().retrigger.value.b = true;
        std::vector<std::vector<float>> f;
        for (int k = 0; k < frames; ++k) f.push_back(sine(samples, 0.2f * (k + 1)));
        if (frames > 0) osctest::buildWavetable(slot().wavetable, samples, f, flags);
        spawn();
    }
    WO& wo() { return dynamic_cast<WO&>(osc()); }
    void start(bool display = false) {
        left.clear();
        right.clear();
        syncValues();
        osc().init(60.f, display, false);
    }
};
}  // namespace

TEST(WindowOscillator, DeclaresItsParametersAndUpgradesOldSettings) {
    WindowRig rig;
    ASSERT_EQ(rig.storage->windowWavetable.n_samples, 1024);
    const char* names[] = {"Morph",    "Formant",       "Window",       "Low Cut",
                           "High Cut", "Unison Detune", "Unison Voices"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(rig.param(i).get_name(), names[i]);
    EXPECT_EQ(rig.param(WO::win_window).ctrltype, ctl_window_shape);
    EXPECT_EQ(rig.param(WO::win_morph).user_data, &rig.slot());
    EXPECT_TRUE(rig.param(WO::win_lowcut).deactivated);
    EXPECT_EQ(rig.param(WO::win_highcut).value.f, 70.f);
    EXPECT_STREQ(window_names[8], "Rectangle");

    rig.param(WO::win_lowcut).deactivated = false;
    rig.osc().handleStreamingMismatches(16, 28);
    EXPECT_FALSE(rig.param(WO::win_lowcut).deactivated);
    EXPECT_TRUE(rig.slot().retrigger.value.b);
    rig.slot().retrigger.value.b = false;
    rig.osc().handleStreamingMismatches(15, 28);
    EXPECT_TRUE(rig.slot().retrigger.value.b);
    EXPECT_FALSE(rig.param(WO::win_lowcut).deactivated);
    rig.osc().handleStreamingMismatches(12, 28);
    EXPECT_TRUE(rig.param(WO::win_lowcut).deactivated);
}

TEST(WindowOscillator, StartPositionsAndUnisonLimit) {
    WindowRig rig;
    rig.start();
    EXPECT_EQ(rig.wo().window_pos[0], 2u * 1024u * 65536u);
    rig.slot().retrigger.value.b = false;
    for (int n = 0; n < 5; ++n) {
        rig.start();
        EXPECT_GE(rig.wo().window_pos[0], 1024u * 65536u);
        EXPECT_LT(rig.wo().window_pos[0], 2048u * 65536u);
    }
    rig.setInt(WO::win_unison_voices, 16);
    rig.start();
    EXPECT_EQ(rig.wo().voice_count, 15);
    EXPECT_FLOAT_EQ(rig.wo().out_attenuation, 1.f / (std::sqrt(15.f) * 16777216.f));
    rig.render(50, 60.f, true);
    EXPECT_GT(osctest::rms(rig.left), 0.01);
    EXPECT_GT(osctest::rms(rig.right), 0.01);
    // Three voices: the outer ones to the sides, the middle one centred.
    rig.setInt(WO::win_unison_voices, 3);
    rig.start();
    EXPECT_EQ(rig.wo().pan_gain[1][0], 128);
    EXPECT_EQ(rig.wo().pan_gain[1][1], 128);
    EXPECT_EQ(rig.wo().pan_gain[0][0], 0);
    EXPECT_EQ(rig.wo().pan_gain[0][1], 192);
}

TEST(WindowOscillator, FormantScalesTheWaveReadPerGrain) {
    struct Case {
        int samples;
        float formant;
        int32_t mul;
    } cases[] = {{1024, 0.f, 65536}, {1024, 12.f, 131072}, {2048, 0.f, 131072}, {512, 0.f, 32768}};
    for (const auto& c : cases) {
        WindowRig rig(2, c.samples);
        rig.setFloat(WO::win_formant, c.formant);
        rig.start();
        rig.render(1, 60.f);
        EXPECT_NEAR(rig.wo().formant_mul[0], c.mul, c.mul / 1000) << c.samples << " " << c.formant;
    }
}

TEST(WindowOscillator, FramesChangeAtGrainsUnlessMorphIsContinuous) {
    for (bool continuous : {false, true}) {
        WindowRig rig;
        rig.param(WO::win_morph).extend_range = continuous;
        rig.start();
        rig.render(1, 60.f);
        EXPECT_EQ(rig.wo().frame_a[0], 0);
        rig.setFloat(WO::win_morph, 0.9f);
        int changes = 0;
        for (int b = 0; b < 100; ++b) {
            const int before = rig.wo().frame_a[0];
            const uint32_t position = rig.wo().window_pos[0];
            rig.render(1, 60.f);
            const int now = rig.wo().frame_a[0];
            if (continuous) {
                // Frames follow the gliding morph every block.
                EXPECT_EQ(now, std::min(3, int(4.f * rig.wo().morph.value)));
            } else if (now != before) {
                // Only a grain start (the window phase wrapped in this block) takes new frames.
                EXPECT_LT(rig.wo().window_pos[0], position);
            }
            changes += now != before;
        }
        EXPECT_GE(changes, 1);
    }
}

TEST(WindowOscillator, MonoAndStereoAndBothSampleRangesGiveOneLevel) {
    WindowRig mono, stereo;
    mono.start();
    stereo.start();
    mono.render(40, 60.f, false);
    stereo.render(40, 60.f, true);
    ASSERT_GT(osctest::rms(mono.left), 0.01);
    for (size_t i = 0; i < mono.left.size(); ++i) ASSERT_NEAR(mono.left[i], stereo.left[i], 1e-6) << i;
    EXPECT_EQ(stereo.left, stereo.right);

    WindowRig half(4, 1024, wtf_int16), full(4, 1024, wtf_int16 | wtf_int16_is_16);
    half.start();
    full.start();
    half.render(40, 60.f);
    full.render(40, 60.f);
    EXPECT_NEAR(osctest::rms(full.left) / osctest::rms(half.left), 1.0, 0.01);
}

TEST(WindowOscillator, LoudTablesManyVoicesAndNoFramesStaySafe) {
    // Full-scale frames in all fifteen voices with FM: the fixed-point products wrap, never overflow.
    WindowRig loud(3, 256, wtf_int16 | wtf_int16_is_16);
    std::vector<std::vector<float>> square(3, std::vector<float>(256));
    for (auto& f : square)
        for (int i = 0; i < 256; ++i) f[i] = i < 128 ? 1.f : -1.f;
    osctest::buildWavetable(loud.slot().wavetable, 256, square, wtf_int16 | wtf_int16_is_16);
    loud.setInt(WO::win_unison_voices, 16);
    loud.setFloat(WO::win_formant, 60.f);
    loud.start();
    float fm[16];
    for (int k = 0; k < 16; ++k) fm[k] = (k & 1) ? 1.f : -1.f;
    loud.osc().assign_fm(fm);
    loud.render(20, 100.f, true, 1.f, true, 1.f);
    for (float x : loud.left) ASSERT_TRUE(std::isfinite(x));

    WindowRig empty(0);
    empty.start();
    empty.render(4, 60.f, true);
    for (float x : empty.left) EXPECT_EQ(x, 0.f);
}
