#include <gtest/gtest.h>

#include <cmath>

#include "OscillatorTestSupport.h"
#include "dsp/WavetableOscillator.h"

using osctest::OscillatorRig;

namespace {
constexpr float kTwoPi = 6.2831853f;

std::vector<float> sine(int n, float amplitude) {
    std::vector<float> f(n);
    for (int i = 0; i < n; ++i) f[i] = amplitude * std::sin(kTwoPi * i / n);
    return f;
}

float noteForPeriod(double samples) {
    return static_cast<float>(12.0 * std::log2(96000.0 / samples / 8.175798915));
}

struct WavetableRig : OscillatorRig {
    WavetableRig() : OscillatorRig(ot_wavetable) { slot().retrigger.value.b = true; }
    WavetableOscillator& wt() { return dynamic_cast<WavetableOscillator&>(osc()); }
    void start(float pitch) {
        left.clear();
        right.clear();
        syncValues();
        osc().init(pitch, false, false);
    }
};
}  // namespace

TEST(WavetableOscillator, DeclaresItsParametersAndUpgradesOldMorph) {
    WavetableRig rig;
    const char* names[] = {"Morph",           "Skew Vertical", "Saturate",     "Formant",
                           "Skew Horizontal", "Unison Detune", "Unison Voices"};
    const int types[] = {ctl_morph,           ctl_percent_bipolar, ctl_percent,      ctl_sync_pitch,
                         ctl_percent_bipolar, ctl_unison_detune,   ctl_unison_voices};
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(rig.param(i).get_name(), names[i]);
        EXPECT_EQ(rig.param(i).ctrltype, types[i]);
    }
    EXPECT_EQ(rig.param(0).user_data, &rig.slot());
    EXPECT_TRUE(rig.param(0).extend_range);
    rig.param(0).extend_range = false;
    rig.osc().handleStreamingMismatches(17, 28);
    EXPECT_FALSE(rig.param(0).extend_range);
    rig.osc().handleStreamingMismatches(16, 28);
    EXPECT_TRUE(rig.param(0).extend_range);
}

TEST(WavetableOscillator, MipLevelFollowsTheStepLengthAndTheTableLength) {
    struct Case {
        float w;
        int N, level;
    } cases[] = {{0.02f, 2048, 6}, {0.02f, 64, 5},  {0.02f, 8, 2},   {0.02f, 2, 0}, {0.2f, 16, 3},
                 {0.2f, 8, 2},     {0.5f, 2048, 1}, {0.9f, 2048, 0}, {3.f, 2048, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(WavetableOscillator::mipLevelFor(c.w, c.N), c.level) << c.w << " " << c.N;

    WavetableRig rig;
    osctest::buildWavetable(rig.slot().wavetable, 2048, {sine(2048, 0.5f), sine(2048, 0.5f)});
    rig.start(130.f);
    rig.render(4, 130.f);
    EXPECT_EQ(rig.wt().mip_level[0], 6);
}

TEST(WavetableOscillator, MorphSelectsAndBlendsFrames) {
    // Frames k = 0..3 hold the same sine at amplitude 0.2 (k + 1): the output scales with the frame.
    std::vector<std::vector<float>> frames;
    for (int k = 0; k < 4; ++k) frames.push_back(sine(64, 0.2f * (k + 1)));
    auto play = [&](float morph, bool continuous) {
        WavetableRig rig;
        osctest::buildWavetable(rig.slot().wavetable, 64, frames);
        rig.param(0).extend_range = continuous;
        rig.setFloat(0, morph);
        rig.start(noteForPeriod(640));
        rig.render(100, noteForPeriod(640));
        return osctest::rms(rig.left, 400);
    };
    const double base = play(0.f, true);
    EXPECT_GT(base, 0.05);
    struct Case {
        float morph;
        bool continuous;
        double scale;
    } cases[] = {{1.f, true, 4.0},   {1.f / 3.f, true, 2.0}, {0.5f, true, 2.5},
                 {0.3f, false, 2.0}, {0.49f, false, 2.0},    {1.f, false, 4.0}};
    for (const auto& c : cases) EXPECT_NEAR(play(c.morph, c.continuous) / base, c.scale, 0.01) << c.morph;
}

TEST(WavetableOscillator, AMorphMoveFinishesTheOldPairBeforeTheNewPairStarts) {
    std::vector<std::vector<float>> frames;
    for (int k = 0; k < 8; ++k) frames.push_back(sine(64, 0.1f * (k + 1)));
    WavetableRig rig;
    osctest::buildWavetable(rig.slot().wavetable, 64, frames);
    rig.setFloat(0, 1.5f / 7.f);
    rig.start(60.f);
    rig.render(2, 60.f);
    auto& w = rig.wt();
    EXPECT_EQ(w.frame_index, 1);
    rig.setFloat(0, 5.5f / 7.f);
    int index = w.frame_index;
    float fraction = w.frame_fraction;
    for (int b = 0; b < 200; ++b) {
        rig.render(1, 60.f);
        if (w.frame_index != index) {
            ASSERT_GT(w.frame_index, index);
            EXPECT_EQ(fraction, 1.f) << "the old pair ends at its upper frame";
            EXPECT_EQ(w.frame_fraction_previous, 0.f) << "the new pair starts at its lower frame";
        }
        index = w.frame_index;
        fraction = w.frame_fraction;
    }
    EXPECT_EQ(w.frame_index, 5);
    EXPECT_NEAR(w.frame_fraction, 0.5f, 0.01f);
}

TEST(WavetableOscillator, SkewAndSaturationBendTheLevels) {
    // A frame of one constant level: the first step jumps to it, and the output then holds it. A
    // level past full scale is held at +-1 by the shaping, also where its square or cube passes the
    // float range.
    struct Case {
        float level, skewv, saturate, expected;
    } cases[] = {{0.1f, 0.f, 0.f, 0.1f},   {0.1f, 0.f, 1.f, 0.892f}, {0.5f, 0.f, 1.f, 1.f},
                 {0.1f, 1.f, 0.f, 0.595f}, {-0.9f, 0.f, 1.f, -1.f},  {0.1f, -1.f, 0.f, -0.395f},
                 {1.5f, 0.f, 0.f, 1.f},    {1e30f, 0.f, 0.f, 1.f},   {1e30f, 1.f, 0.f, -1.f},
                 {-1e30f, 0.f, 1.f, 1.f},  {1e30f, 0.f, 0.5f, -1.f}};
    for (const auto& c : cases) {
        WavetableRig rig;
        osctest::buildWavetable(rig.slot().wavetable, 16, {std::vector<float>(16, c.level)});
        rig.setFloat(1, c.skewv);
        rig.setFloat(2, c.saturate);
        rig.start(20.f);  // a long period: one step in the first block
        rig.render(1, 20.f);
        // Twelve samples after the step, the leak (at most 40 Hz) has taken less than 2 %.
        EXPECT_NEAR(rig.left[15], c.expected, 0.02f * std::fabs(c.expected) + 1e-3f)
            << c.level << " " << c.skewv;
        rig.render(64, 20.f);
        for (float v : rig.left) ASSERT_TRUE(std::isfinite(v)) << c.level << " " << c.skewv;
    }
}

TEST(WavetableOscillator, FormantCompressesTheCycleAndHoldsTheLastLevel) {
    WavetableRig rig;
    osctest::buildWavetable(rig.slot().wavetable, 64, {sine(64, 0.5f)});
    rig.setFloat(3, 12.f);
    const float pitch = noteForPeriod(1024);
    rig.start(pitch);
    rig.render(800, pitch);
    auto spread = [&](size_t a, size_t b) {
        double lo = 1e9, hi = -1e9;
        for (size_t i = a; i < b; ++i) {
            lo = std::min(lo, double(rig.left[i]));
            hi = std::max(hi, double(rig.left[i]));
        }
        return hi - lo;
    };
    const size_t cycle = 5 + 1024 * 10;
    EXPECT_GT(spread(cycle, cycle + 500), 0.5);
    EXPECT_LT(spread(cycle + 540, cycle + 1010), 0.02);
}

TEST(WavetableOscillator, OneShotTablesPlayOutOrLoop) {
    std::vector<std::vector<float>> frames(4, sine(64, 0.5f));
    auto tail = [&](int voices) {
        WavetableRig rig;
        osctest::buildWavetable(rig.slot().wavetable, 64, frames, wtf_is_sample);
        rig.setInt(6, voices);
        rig.start(noteForPeriod(256));
        EXPECT_EQ(rig.wt().voice_count, 1);
        rig.render(1000, noteForPeriod(256));
        return osctest::rms(rig.left, rig.left.size() - 2000);
    };
    EXPECT_LT(tail(2), 1e-4);
    EXPECT_GT(tail(7), 0.1);
}

TEST(WavetableOscillator, MissingOrSingleFramesAreSafe) {
    WavetableRig rig;
    rig.start(60.f);  // the slot's table was never loaded: no frames
    rig.render(4, 60.f, true);
    for (float x : rig.left) EXPECT_EQ(x, 0.f);

    WavetableRig one;
    osctest::buildWavetable(one.slot().wavetable, 64, {sine(64, 0.5f)});
    one.setFloat(0, 1.f);
    one.start(60.f);
    one.render(100, 60.f, true, 0.f);
    EXPECT_GT(osctest::rms(one.left, 400), 0.1);
    EXPECT_EQ(one.left, one.right);
}
