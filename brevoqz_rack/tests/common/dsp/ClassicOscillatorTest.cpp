#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "OscillatorTestSupport.h"
#include "dsp/ClassicOscillator.h"

using osctest::OscillatorRig;

namespace {
ClassicOscillator& classic(Oscillator& o) {
    return dynamic_cast<ClassicOscillator&>(o);
}

// Rising zero crossings of the signal around its mean, from sample `from` on.
int risingCrossings(const std::vector<float>& x, size_t from) {
    double mean = 0;
    for (size_t i = from; i < x.size(); ++i) mean += x[i];
    mean /= double(x.size() - from);
    int n = 0;
    for (size_t i = from + 1; i < x.size(); ++i) n += (x[i - 1] < mean && x[i] >= mean);
    return n;
}

// The note whose period at the oscillator rate (96 kHz) is the given number of samples.
float noteForPeriod(double samples) {
    return static_cast<float>(12.0 * std::log2(96000.0 / samples / 8.175798915));
}

struct ClassicRig : OscillatorRig {
    ClassicRig() : OscillatorRig(ot_classic) { retrigger(true); }
    void retrigger(bool on) { slot().retrigger.value.b = on; }
    void start(float pitch, bool display = false) {
        left.clear();
        right.clear();
        osc().init(pitch, display, false);
    }
};
}  // namespace

TEST(ClassicOscillator, DeclaresItsParameters) {
    ClassicRig rig;
    const char* names[] = {"Shape", "Width 1",       "Width 2",      "Sub Mix",
                           "Sync",  "Unison Detune", "Unison Voices"};
    const int types[] = {ctl_percent_bipolar, ctl_percent,       ctl_percent,      ctl_percent,
                         ctl_sync_pitch,      ctl_unison_detune, ctl_unison_voices};
    for (int i = 0; i < 7; ++i) {
        EXPECT_STREQ(rig.param(i).get_name(), names[i]);
        EXPECT_EQ(rig.param(i).ctrltype, types[i]);
    }
    EXPECT_EQ(rig.param(1).default_value.f, 0.5f);
    EXPECT_EQ(rig.param(2).value.f, 0.5f);
    EXPECT_EQ(rig.param(5).value.f, 0.1f);
    EXPECT_EQ(rig.param(6).value.i, 1);
    // A scratch oscillator (no storage, no values) declares and renders silence without failing.
    osctest::OscillatorBuffer buf;
    Oscillator* o = spawn_osc(ot_classic, nullptr, &rig.slot(), nullptr, buf.bytes);
    o->init_ctrltypes(0, 0);
    o->init_default_values();
    o->init(60.f, false, true);
    o->process_block(60.f, 0.f, true, false, 0.f);
    EXPECT_EQ(o->outputLeft[3], 0.f);
    o->~Oscillator();
}

TEST(ClassicOscillator, FirstEdgeIsCentredOnSampleFiveAndThePitchIsPlayed) {
    ClassicRig rig;
    rig.start(60.f);
    rig.render(1, 60.f);
    int steepest = 0;
    for (int k = 1; k < 16; ++k)
        if (std::fabs(rig.left[k] - rig.left[k - 1]) > std::fabs(rig.left[steepest + 1] - rig.left[steepest]))
            steepest = k - 1;
    EXPECT_EQ(steepest + 1, 5);

    // One second at 96 kHz: about 261.6 cycles of middle C.
    rig.render(6000 - 1, 60.f);
    EXPECT_NEAR(risingCrossings(rig.left, 16), 261.6, 1.5);
    for (float x : rig.left) ASSERT_TRUE(std::isfinite(x));
}

TEST(ClassicOscillator, PulseDutyFollowsWidthOneAndIsHeldInsideItsRange) {
    struct Case {
        float width, expectedHigh;
    } cases[] = {{0.25f, 0.25f}, {0.5f, 0.5f}, {0.8f, 0.8f}, {0.f, 0.0f}, {1.f, 1.f}};
    for (const auto& c : cases) {
        ClassicRig rig;
        rig.setFloat(ClassicOscillator::co_shape, -1.f);
        rig.setFloat(ClassicOscillator::co_width, c.width);
        const float pitch = noteForPeriod(400);
        rig.start(pitch);
        rig.render(200, pitch);
        // Over whole periods after the integrator settled: the share of samples above the mean.
        const size_t from = rig.left.size() - 2000;
        double mean = 0;
        for (size_t i = from; i < rig.left.size(); ++i) mean += rig.left[i];
        mean /= 2000;
        int high = 0;
        for (size_t i = from; i < rig.left.size(); ++i) high += rig.left[i] > mean;
        if (c.width > 0.f && c.width < 1.f) {
            EXPECT_NEAR(high / 2000.0, c.expectedHigh, 0.02) << c.width;
        } else {
            // 0.001 or 0.999: a pulse still sounds.
            EXPECT_GT(osctest::rms(rig.left, from), 0.001) << c.width;
        }
    }
}

TEST(ClassicOscillator, SubMixOneLeavesTheSubOctave) {
    ClassicRig rig;
    rig.setFloat(ClassicOscillator::co_sub_mix, 1.f);
    rig.start(60.f);
    rig.render(6000, 60.f);
    EXPECT_NEAR(risingCrossings(rig.left, 16), 130.8, 1.5);
}

TEST(ClassicOscillator, SyncRepeatsEveryTwoMasterPeriods) {
    ClassicRig rig;
    rig.setFloat(ClassicOscillator::co_sync, 7.f);
    const float pitch = noteForPeriod(256);
    rig.start(pitch);
    rig.render(400, pitch);
    double worst = 0, spread = 0;
    for (size_t i = 4000; i + 512 < rig.left.size(); ++i) {
        worst = std::max(worst, double(std::fabs(rig.left[i] - rig.left[i + 512])));
        spread = std::max(spread, double(std::fabs(rig.left[i])));
    }
    EXPECT_LT(worst, 0.02 * spread);
    // Without the restart, a slave 7 semitones up does not repeat after two master periods.
    ClassicRig free;
    free.start(pitch + 7.f);
    free.render(400, pitch + 7.f);
    double apart = 0;
    for (size_t i = 4000; i + 512 < free.left.size(); ++i)
        apart = std::max(apart, double(std::fabs(free.left[i] - free.left[i + 512])));
    EXPECT_GT(apart, 0.2 * spread);
}

TEST(ClassicOscillator, PitchesAboveTheTopAndNonFinitePitchesStayBounded) {
    ClassicRig a, b;
    a.start(148.f);
    a.render(20, 148.f);
    b.start(200.f);
    b.render(20, 200.f);
    EXPECT_EQ(a.left, b.left);
    EXPECT_GE(classic(b.osc()).samples_per_cycle, 1.f);

    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float p : bad) {
        ClassicRig rig;
        rig.setInt(ClassicOscillator::co_unison_voices, 4);
        rig.setFloat(ClassicOscillator::co_sync, 5.f);
        rig.start(p);
        rig.render(8, p, true);
        for (float x : rig.left) ASSERT_TRUE(std::isfinite(x)) << p;
    }
    // A NaN FM source sample is held to the slowest rate.
    ClassicRig fm;
    float source[16];
    std::fill(std::begin(source), std::end(source), std::numeric_limits<float>::quiet_NaN());
    fm.osc().assign_fm(source);
    fm.start(60.f);
    fm.render(8, 60.f, false, 0.f, true, 1.f);
    for (float x : fm.left) ASSERT_TRUE(std::isfinite(x));
}

TEST(ClassicOscillator, RetriggerOrDisplayStartsAtPhaseZeroOtherwisePhasesAreRandom) {
    ClassicRig rig;
    rig.setInt(ClassicOscillator::co_unison_voices, 3);
    rig.start(50.f);
    rig.render(10, 50.f, true);
    const auto first = rig.left;
    rig.start(50.f);
    rig.render(10, 50.f, true);
    EXPECT_EQ(rig.left, first);

    rig.retrigger(false);
    rig.start(50.f);
    rig.render(10, 50.f, true);
    EXPECT_NE(rig.left, first);
    rig.start(50.f, true);  // display: phase 0 and one voice
    EXPECT_EQ(classic(rig.osc()).voice_count, 1);
    EXPECT_EQ(classic(rig.osc()).phase_time[0], 0.f);
}

TEST(ClassicOscillator, UnisonPansAndDetunesTheVoices) {
    struct Case {
        int n;
        std::vector<std::pair<float, float>> pans;
    } cases[] = {
        {1, {{1, 1}}},
        {2, {{0, 2}, {2, 0}}},
        {3, {{0, 2}, {1, 1}, {2, 0}}},
        {4, {{0, 2}, {4.f / 3, 2.f / 3}, {2.f / 3, 4.f / 3}, {2, 0}}},
        {5, {{0, 2}, {1.5f, 0.5f}, {1, 1}, {0.5f, 1.5f}, {2, 0}}},
    };
    ClassicRig rig;
    auto& c = classic(rig.osc());
    for (const auto& tc : cases) {
        c.prepare_unison(tc.n);
        EXPECT_FLOAT_EQ(c.voice_gain, 1.f / std::sqrt(float(tc.n)));
        for (int i = 0; i < tc.n; ++i) {
            EXPECT_FLOAT_EQ(c.pan_left[i], tc.pans[i].first) << tc.n << " " << i;
            EXPECT_FLOAT_EQ(c.pan_right[i], tc.pans[i].second) << tc.n << " " << i;
        }
    }
    c.prepare_unison(16);
    EXPECT_EQ(c.detune_start, -1.f);
    EXPECT_FLOAT_EQ(c.detune_start + 15 * c.detune_step, 1.f);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(c.pan_left[i] + c.pan_right[i], 2.f);

    // Two voices in stereo: voice 0 only right, voice 1 only left; both channels sound.
    rig.setInt(ClassicOscillator::co_unison_voices, 2);
    rig.start(60.f);
    rig.render(50, 60.f, true);
    EXPECT_GT(osctest::rms(rig.left, 400), 0.05);
    EXPECT_GT(osctest::rms(rig.right, 400), 0.05);
    EXPECT_NE(rig.left, rig.right);
}

TEST(ClassicOscillator, KernelsAndTheRing) {
    ClassicRig rig;
    auto& c = classic(rig.osc());
    rig.start(60.f);
    std::fill(std::begin(c.impulse_buffer), std::end(c.impulse_buffer), 0.f);
    const auto at = AbstractBlitOscillator::impulseAt(0, 0.f);
    c.addKernel(c.impulse_buffer, at, 1.f);
    EXPECT_EQ(std::max_element(c.impulse_buffer, c.impulse_buffer + 12) - c.impulse_buffer, 5);
    EXPECT_FLOAT_EQ(c.impulse_buffer[5], 0.455f);

    // Whatever the time, the kernel stays inside the ring and its overflow.
    for (float tau : {-3.f, 15.99f, 40.f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        const auto p = AbstractBlitOscillator::impulseAt(16, tau);
        EXPECT_LE(p.index + 11, AbstractBlitOscillator::buffer_size - 1) << tau;
        EXPECT_GE(p.index, 16);
    }

    // After two blocks read_pos is back at 0 and the overflow moved to the start.
    rig.render(1, 60.f);
    EXPECT_EQ(c.read_pos, 16);
    c.impulse_buffer[40] = 0.75f;
    c.dc_buffer[33] = 0.5f;
    rig.render(1, 60.f);
    EXPECT_EQ(c.read_pos, 0);
    EXPECT_EQ(c.impulse_buffer[40], 0.f);
    EXPECT_EQ(c.dc_buffer[33], 0.f);
}

TEST(ClassicOscillator, WarmCharacterDarkensTheWave) {
    ClassicRig neutral, warm;
    warm.storage->getPatch().character.value.i = 0;
    neutral.storage->getPatch().character.value.i = 1;
    for (auto* r : {&neutral, &warm}) {
        r->setFloat(ClassicOscillator::co_shape, -1.f);
        r->start(84.f);
        r->render(100, 84.f);
    }
    auto roughness = [](const std::vector<float>& x) {
        double s = 0;
        for (size_t i = 800; i < x.size(); ++i) s += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        return s;
    };
    EXPECT_LT(roughness(warm.left), 0.5 * roughness(neutral.left));
    EXPECT_TRUE(classic(warm.osc()).character.active);
}

TEST(ClassicOscillator, SyncedSlaveStaysBoundedWhenThePitchJumpsEveryBlock) {
    // Values from a module check that ran the output to -60 V: sync 46 with a noisy V/Oct, so the
    // slave's offset is held at 156 - pitch in some blocks and not in others, and its slope per
    // base cycle swings by a factor of ten from one block to the next. The slope set in one block
    // is read out in the next one; it must be scaled by the rate its phase was counted at.
    for (float top : {148.f, 225.f}) {
        ClassicRig rig;
        rig.setFloat(ClassicOscillator::co_shape, 0.128884f);
        rig.setFloat(ClassicOscillator::co_width, 0.417182f);
        rig.setFloat(ClassicOscillator::co_width2, 0.62254f);
        rig.setFloat(ClassicOscillator::co_sub_mix, 0.503073f);
        rig.setFloat(ClassicOscillator::co_sync, 46.061f);
        rig.start(100.f);
        uint32_t state = 7;
        for (int b = 0; b < 3000; ++b) {
            state = state * 1664525u + 1013904223u;
            const float pitch = -10.f + (top + 10.f) * static_cast<float>(state >> 8) / 16777216.f;
            rig.render(1, pitch, true);
        }
        // Saw and sub at this mix stay well inside 2 units; the fault reached 30 to 45.
        for (const auto* channel : {&rig.left, &rig.right})
            for (float x : *channel) ASSERT_LT(std::fabs(x), 2.f) << top;
    }
}
