#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "OscillatorTestSupport.h"
#include "dsp/ModernOscillator.h"

using osctest::OscillatorRig;
using MO = ModernOscillator;

namespace {
float noteForPeriod(double samples) {
    return static_cast<float>(12.0 * std::log2(96000.0 / samples / 8.17579891564371));
}

struct ModernRig : OscillatorRig {
    ModernRig() : OscillatorRig(ot_modern) { slot().retrigger.value.b = true; }
    MO& mo() { return dynamic_cast<MO&>(osc()); }
    void start(float pitch, bool display = false) {
        left.clear();
        right.clear();
        syncValues();
        osc().init(pitch, display, false);
    }
};

int risingCrossings(const std::vector<float>& x, size_t from) {
    int n = 0;
    for (size_t i = from + 1; i < x.size(); ++i) n += (x[i - 1] < 0.f && x[i] >= 0.f);
    return n;
}
}  // namespace

TEST(ModernOscillator, DeclaresItsParametersAndNamesTheThirdWave) {
    ModernRig rig;
    const char* names[] = {"Sawtooth", "Pulse",         "Triangle",     "Width",
                           "Sync",     "Unison Detune", "Unison Voices"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(rig.param(i).get_name(), names[i]);
    EXPECT_EQ(rig.param(MO::mo_tri_mix).ctrltype, ctl_percent_bipolar_named);
    EXPECT_EQ(rig.param(MO::mo_saw_mix).value.f, 0.5f);
    EXPECT_EQ(rig.param(MO::mo_unison_detune).value.f, 0.2f);
    EXPECT_EQ(rig.param(MO::mo_pulse_width).default_value.f, 0.5f);

    struct Case {
        int flags;
        const char* name;
    } cases[] = {{0, "Triangle"},     {1, "Square"}, {2, "Sine"},   {0x401, "Square Sub"},
                 {0x402, "Sine Sub"}, {3, "Sine"},   {0xF, "Sine"}, {0x80F, "Sine"}};
    Parameter& p = rig.param(MO::mo_tri_mix);
    for (const auto& c : cases) {
        p.deform_type = c.flags;
        EXPECT_STREQ(dpwTriName.getName(&p), c.name) << c.flags;
    }
    // Each call's text stays valid after the next call.
    p.deform_type = 0;
    const char* first = dpwTriName.getName(&p);
    p.deform_type = 1;
    dpwTriName.getName(&p);
    EXPECT_STREQ(first, "Triangle");
}

TEST(ModernOscillator, DefaultsPlayASawtoothAtThePitch) {
    ModernRig rig;
    const float pitch = noteForPeriod(400);
    rig.start(pitch);
    rig.render(250, pitch, true);
    const auto [lo, hi] = std::minmax_element(rig.left.begin() + 800, rig.left.end());
    EXPECT_NEAR(*hi, 0.25f, 0.01f);
    EXPECT_NEAR(*lo, -0.25f, 0.01f);
    EXPECT_EQ(rig.left, rig.right);
    // Rising: most steps go up.
    int up = 0;
    for (size_t i = 801; i < rig.left.size(); ++i) up += rig.left[i] > rig.left[i - 1];
    EXPECT_GT(up, int(0.95 * (rig.left.size() - 801)));
    EXPECT_NEAR(risingCrossings(rig.left, 800), (rig.left.size() - 800) / 400.0, 1.5);
}

TEST(ModernOscillator, PulseLevelsFollowTheWidth) {
    struct Case {
        float width, high, low, highShare;
    } cases[] = {{0.5f, 0.5f, -0.5f, 0.5f}, {0.25f, 0.75f, -0.25f, 0.25f}, {0.f, 0.99f, -0.01f, 0.01f}};
    for (const auto& c : cases) {
        ModernRig rig;
        rig.setFloat(MO::mo_saw_mix, 0.f);
        rig.setFloat(MO::mo_pulse_mix, 1.f);
        rig.setFloat(MO::mo_pulse_width, c.width);
        const float pitch = noteForPeriod(400);
        rig.start(pitch);
        rig.render(2000, pitch);  // the width glides slowly (rate 0.001 per block)
        const size_t from = rig.left.size() - 4000;
        const float threshold = 0.5f * (c.high + c.low);
        std::vector<float> highs, lows;
        for (size_t i = from; i < rig.left.size(); ++i)
            (rig.left[i] > threshold ? highs : lows).push_back(rig.left[i]);
        EXPECT_NEAR(highs.size() / 4000.0, c.highShare, 0.01) << c.width;
        // The levels, away from the few samples of each edge.
        std::nth_element(highs.begin(), highs.begin() + highs.size() / 2, highs.end());
        std::nth_element(lows.begin(), lows.begin() + lows.size() / 2, lows.end());
        EXPECT_NEAR(highs[highs.size() / 2], c.high, 0.01) << c.width;
        EXPECT_NEAR(lows[lows.size() / 2], c.low, 0.01) << c.width;
    }
}

TEST(ModernOscillator, SubOctaveThirdWaveAndSync) {
    ModernRig rig;
    rig.setFloat(MO::mo_saw_mix, 0.f);
    rig.setFloat(MO::mo_tri_mix, 1.f);
    rig.param(MO::mo_tri_mix).deform_type = MO::momt_square | MO::sub_flag;
    const float pitch = noteForPeriod(400);
    rig.start(pitch);
    rig.render(3000, pitch, true);
    // The sub increment glides down an octave first; then one square at half the pitch, centred.
    const size_t from = rig.left.size() - 16000;
    EXPECT_NEAR(risingCrossings(rig.left, from), 16000 / 800.0, 1.5);
    EXPECT_EQ(rig.left, rig.right);

    // Sync 12: every voice repeats every two periods of the played pitch.
    ModernRig synced;
    synced.setFloat(MO::mo_sync, 12.f);
    synced.setInt(MO::mo_unison_voices, 1);
    const float p2 = noteForPeriod(256);
    synced.start(p2);
    synced.render(400, p2);
    double worst = 0;
    for (size_t i = 3000; i + 512 < synced.left.size(); ++i)
        worst = std::max(worst, double(std::fabs(synced.left[i] - synced.left[i + 512])));
    EXPECT_LT(worst, 0.01);
}

TEST(ModernOscillator, UnisonLayoutAndMonoMix) {
    struct Case {
        int n;
        std::vector<double> left, right, offsets;
    } cases[] = {
        {2, {0, std::sqrt(2.0)}, {std::sqrt(2.0), 0}, {-1, 1}},
        {4, {0, 2.0 / 3, 1.0 / 3, 1}, {1, 1.0 / 3, 2.0 / 3, 0}, {-1, -1.0 / 3, 1.0 / 3, 1}},
    };
    for (const auto& c : cases) {
        ModernRig rig;
        rig.setInt(MO::mo_unison_voices, c.n);
        rig.start(60.f);
        for (int v = 0; v < c.n; ++v) {
            EXPECT_NEAR(rig.mo().pan_left[v], c.left[v], 1e-6) << c.n << " " << v;
            EXPECT_NEAR(rig.mo().pan_right[v], c.right[v], 1e-6) << c.n << " " << v;
            EXPECT_NEAR(rig.mo().detune_offset[v], c.offsets[v], 1e-12);
        }
    }
    ModernRig stereo, mono;
    for (auto* r : {&stereo, &mono}) {
        r->setInt(MO::mo_unison_voices, 3);
        r->setFloat(MO::mo_pulse_mix, 0.3f);
        r->start(55.f);
    }
    stereo.render(20, 55.f, true);
    mono.render(20, 55.f, false);
    for (size_t i = 0; i < mono.left.size(); ++i)
        ASSERT_EQ(mono.left[i], (stereo.left[i] + stereo.right[i]) * 0.5f) << i;
}

TEST(ModernOscillator, StartsRandomUnlessRetriggeredAndHoldsNyquist) {
    // The smoothers carry over an init, so each run starts from a fresh oscillator.
    ModernRig rig;
    rig.start(60.f);
    rig.render(4, 60.f);
    const auto first = rig.left;
    rig.spawn();
    rig.start(60.f);
    rig.render(4, 60.f);
    EXPECT_EQ(rig.left, first);
    rig.slot().retrigger.value.b = false;
    rig.spawn();
    rig.start(60.f);
    rig.render(4, 60.f);
    EXPECT_NE(rig.left, first);

    rig.spawn();
    rig.start(160.f);
    rig.render(4, 160.f);
    EXPECT_NEAR(rig.mo().voice_increment[0].value, 0.5, 1e-6);
    for (float x : rig.left) ASSERT_TRUE(std::isfinite(x));
}

// A retriggered start takes one sample's increment as its phase; a note above the oscillator rate
// makes that increment several turns, which, unreduced, puts the voices outside the wave's
// polynomials (hundreds of units for a few samples). Every wave at full level stays within its own level.
TEST(ModernOscillator, ARetriggerAboveTheOscillatorRateStartsWithinOneTurn) {
    const struct {
        int param;
        float level;
        int wave;
    } waves[] = {{MO::mo_saw_mix, 1.f, 0}, {MO::mo_pulse_mix, 1.f, 0}, {MO::mo_tri_mix, 1.f, MO::momt_sine}};
    for (const auto& w : waves) {
        for (float pitch : {150.f, 200.f, 300.f}) {
            ModernRig rig;
            rig.setFloat(MO::mo_saw_mix, 0.f);
            rig.setFloat(w.param, w.level);
            rig.param(MO::mo_tri_mix).deform_type = w.wave;
            rig.start(pitch);
            rig.render(2, pitch);
            for (float x : rig.left) ASSERT_LE(std::fabs(x), 1.001f) << w.param << " " << pitch;
        }
    }
}

TEST(ModernOscillator, AStoredWaveNumberBeyondSineRendersSilence) {
    ModernRig rig;
    rig.start(60.f);
    rig.render(4, 60.f, true);
    rig.param(MO::mo_tri_mix).deform_type = 3;
    rig.render(1, 60.f, true);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(rig.osc().outputLeft[k], 0.f);
        EXPECT_EQ(rig.osc().outputRight[k], 0.f);
    }
}
