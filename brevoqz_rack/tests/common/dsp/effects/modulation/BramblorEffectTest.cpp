// The Bramblor effect driven directly: what it follows (and refuses), the envelope, and the
// ring-modulation, width and mix stages.
#include "dsp/effects/modulation/BramblorEffect.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakLevel;
using P = BramblorEffect::Param;

struct BramblorRig : EffectRig {
    BramblorRig() : EffectRig(24) {}
    BramblorEffect& b() { return as<BramblorEffect>(); }
    /** Both cut filters off: the crossings come from the raw input. */
    void rawCrossings() {
        p(P::LowCut).deactivated = true;
        p(P::HighCut).deactivated = true;
    }
};

std::vector<float> sine(size_t n, double hz, float level) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = level * static_cast<float>(std::sin(2 * M_PI * hz * i / 48000.0));
    return x;
}

double octaves(double hz) {
    return std::log2(hz / BramblorEffect::note0_hz);
}

TEST(BramblorEffect, NameGroupsAndCutsAtTheirEnds) {
    BramblorRig rig;
    EXPECT_STREQ(rig.fx->get_effectname(), "Bramblor");
    const char* labels[] = {"Pitch Detection", "Oscillator", "Output"};
    const int rows[] = {1, 11, 17};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(rig.fx->group_label(i), labels[i]);
        EXPECT_EQ(rig.fx->group_label_ypos(i), rows[i]);
    }
    EXPECT_EQ(rig.fx->group_label(3), nullptr);
    EXPECT_EQ(rig.fx->group_label_ypos(3), 0);
    EXPECT_EQ(rig.p(P::LowCut).value.f, rig.p(P::LowCut).min_value.f);
    EXPECT_EQ(rig.p(P::HighCut).value.f, rig.p(P::HighCut).max_value.f);
    EXPECT_FALSE(rig.p(P::LowCut).deactivated);
    EXPECT_EQ(rig.p(8).ctrltype, ctl_none);
}

TEST(BramblorEffect, FollowsThePitchAndPlaysItTransposed) {
    for (float pitch : {0.f, 12.f}) {
        BramblorRig rig;
        rig.set(P::RingModulation, 0.f);
        rig.set(P::Pitch, pitch);
        // The first sample at or above zero must pass the threshold: a 0.5 sine at 220 Hz rises
        // by at most 0.015 a sample, so the threshold goes down to -60 dB.
        rig.set(P::Threshold, -60.f);
        auto [l, r] = rig.run(sine(48000, 440.0, 0.5f), sine(48000, 220.0, 0.5f));
        auto& b = rig.b();
        EXPECT_NEAR(b.detected_pitch[0][7], octaves(440.0), 0.01) << pitch;
        EXPECT_NEAR(b.detected_pitch[1][7], octaves(220.0), 0.01) << pitch;
        EXPECT_NEAR(b.envelope_level[0][7], 0.f, 0.5f);
        // The sine turns at that pitch, an octave higher with Pitch 12.
        const double turn = std::atan2(b.left_oscillator.s, b.left_oscillator.c);
        EXPECT_NEAR(turn * 48000.0 / (2 * M_PI), 440.0 * std::exp2(pitch / 12.0), 2.0) << pitch;
        EXPECT_NEAR(std::hypot(b.left_oscillator.r, b.left_oscillator.i), 1.0, 1e-5);
        EXPECT_GT(peakLevel(l, 40000), 0.1f);
    }
}

TEST(BramblorEffect, PitchStepsPerSampleFromTheOldPeriodToTheNew) {
    BramblorRig rig;
    auto& b = rig.b();
    b.measured_period[0] = 50.f;
    rig.run(std::vector<float>(8, 0.f), std::vector<float>(8, 0.f));
    // Eight smoothing steps at 48 kHz with Speed 0.5.
    const float alpha = static_cast<float>(0.9999 - 0.0999 * 0.0625 * 0.0078125);
    float p = 100.f;
    for (int k = 0; k < 8; ++k) p = (1.f - alpha) * 50.f + alpha * p;
    EXPECT_EQ(b.smoothed_period[0], p);
    const double from = octaves(480.0), to = octaves(48000.0 / p);
    for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(b.detected_pitch[0][j], from + (to - from) * j / 8) << j;
    EXPECT_FLOAT_EQ(b.detected_pitch[1][7], from);
}

TEST(BramblorEffect, CrossingsBelowTheThresholdOrTooCloseAreNotMeasured) {
    struct Case {
        double hz;
        float level;
    };
    const double start = octaves(48000.0 / 100.0);  // the follower's starting period: 100 samples
    // -24 dB is 0.063; 4 kHz is 12 samples a cycle.
    for (Case c : {Case{300.0, 0.05f}, Case{4000.0, 0.5f}, Case{300.0, 0.f}}) {
        BramblorRig rig;
        rig.rawCrossings();
        rig.b().crossing_counter[0] = 0.f;  // else the first crossing ends a 100-sample interval
        rig.run(sine(4800, c.hz, c.level), sine(4800, c.hz, c.level));
        EXPECT_EQ(rig.b().measured_period[0], 100.f) << c.hz;
        EXPECT_NEAR(rig.b().detected_pitch[0][0], start, 1e-6) << c.hz;
    }
}

TEST(BramblorEffect, AnIntervalBeyondTenPeriodsKeepsTheFollowedPeriod) {
    struct Case {
        float counter, measured;
    };
    for (Case c : {Case{400.f, 400.f}, Case{600.f, 50.f}}) {
        BramblorRig rig;
        rig.rawCrossings();
        auto& b = rig.b();
        b.first_detection[0] = false;
        b.measured_period[0] = b.smoothed_period[0] = 50.f;
        b.crossing_counter[0] = c.counter;
        b.previous_filtered[0] = -0.5f;
        std::vector<float> x{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        rig.run(x, std::vector<float>(8, 0.f));
        EXPECT_EQ(b.measured_period[0], c.measured) << c.counter;
        EXPECT_EQ(b.crossing_counter[0], 8.f);
    }
    // The first valid crossing sets the followed period at once.
    BramblorRig rig;
    rig.rawCrossings();
    auto& b = rig.b();
    b.crossing_counter[1] = 30.f;
    b.previous_filtered[1] = -0.5f;
    rig.run(std::vector<float>(8, 0.f), std::vector<float>(8, 0.5f));
    EXPECT_EQ(b.smoothed_period[1], 30.f);
    EXPECT_FALSE(b.first_detection[1]);
    EXPECT_TRUE(b.first_detection[0]);
}

TEST(BramblorEffect, EnvelopeRisesInFiveAndFallsInFiveHundredMilliseconds) {
    BramblorRig rig;
    std::vector<float> x(48000, 0.f);
    std::fill(x.begin(), x.begin() + 24000, 1.f);
    std::vector<float> seen, l = x, r = x;
    for (size_t i = 0; i < x.size(); i += 8) {
        rig.fx->process(&l[i], &r[i]);
        for (int j = 0; j < 8; ++j) seen.push_back(rig.b().envelope_level[0][j]);
    }
    EXPECT_NEAR(seen[239], 0.99f, 2e-3f);            // 5 ms after the step up
    EXPECT_NEAR(seen[24000 + 23999], 0.01f, 2e-4f);  // 500 ms after the step down
}

// A follower that took a non-finite sample starts again from silence, and follows what comes next.
TEST(BramblorEffect, AFollowerThatTookANonFiniteSampleStartsAgain) {
    for (float bad : {INFINITY, NAN}) {
        BramblorRig rig;
        rig.run(std::vector<float>(8, bad), std::vector<float>(8, -bad));
        const auto x = sine(4800, 300.0, 0.5f);
        rig.run(x, x);
        for (int c = 0; c < 2; ++c) {
            const float e = rig.b().envelope_level[c][7];
            EXPECT_TRUE(std::isfinite(e)) << bad << " " << c;
            EXPECT_GT(e, 0.1f) << bad << " " << c;
        }
    }
}

// One non-finite sample at either end of a block restarts its own channel's follower at that sample;
// the rest of the block, and the other channel, follow as they would without it.
TEST(BramblorEffect, ANonFiniteSampleRestartsOnlyItsFollowerAtThatSample) {
    for (int at : {0, 7}) {
        BramblorRig rig, clean;
        const std::vector<float> x(8, 0.5f);
        std::vector<float> bad = x;
        bad[at] = NAN;
        rig.run(x, x);
        clean.run(x, x);
        rig.run(x, bad);
        clean.run(x, x);
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(rig.b().envelope_level[0][j], clean.b().envelope_level[0][j]) << at << " " << j;
            if (j < at) {
                EXPECT_EQ(rig.b().envelope_level[1][j], clean.b().envelope_level[1][j]) << at << " " << j;
            }
            if (j > at) {
                EXPECT_GT(rig.b().envelope_level[1][j], 0.f) << at << " " << j;
            }
        }
        EXPECT_EQ(rig.b().envelope_level[1][at], 0.f) << at;
    }
}

TEST(BramblorEffect, RingModulationFadesFromTheFollowedSineToSineTimesInput) {
    // The same input into two effects: the sine under both is the same, so output / input with
    // Ring Modulation 1 equals output / envelope with 0.
    const auto x = sine(8 * 300, 300.0, 0.4f);
    BramblorRig ring, follow;
    ring.set(P::RingModulation, 1.f);
    follow.set(P::RingModulation, 0.f);
    std::vector<float> a = x, b = x, ra = x, rb = x;
    int compared = 0;
    for (size_t i = 0; i < x.size(); i += 8) {
        ring.fx->process(&a[i], &ra[i]);
        follow.fx->process(&b[i], &rb[i]);
        if (i < 8 * 200) continue;
        for (int j = 0; j < 8; ++j) {
            const float env = follow.b().envelope_level[0][j];
            if (std::fabs(x[i + j]) < 0.05f || std::fabs(env) < 0.05f) continue;
            EXPECT_NEAR(a[i + j] / x[i + j], b[i + j] / env, 1e-4f) << i + j;
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
}

TEST(BramblorEffect, WidthAndMix) {
    const auto x = sine(8 * 200, 300.0, 0.4f);
    const auto y = sine(8 * 200, 500.0, 0.3f);
    BramblorRig wide, swapped, dry;
    swapped.set(P::Width, -1.f);
    dry.set(P::Mix, 0.f);
    auto [wl, wr] = wide.run(x, y);
    auto [sl, sr] = swapped.run(x, y);
    auto [dl, dr] = dry.run(x, y);
    for (size_t i = 8 * 150; i < x.size(); ++i) {
        EXPECT_NEAR(sl[i], wr[i], 1e-6f) << i;
        EXPECT_NEAR(sr[i], wl[i], 1e-6f) << i;
        EXPECT_NEAR(dl[i], x[i], 1e-12f) << i;  // the mix ramp is still a hair above 0
        EXPECT_NEAR(dr[i], y[i], 1e-12f) << i;
    }
}

TEST(BramblorEffect, SpeedRingModulationWidthAndMixPastTheirRangesActAtTheirEnds) {
    // The four are limited to their ranges before they are used: modulation that takes one past an
    // end plays exactly what the end plays, and the end plays something else than a value inside.
    // The left input changes its pitch halfway, so that Speed has a period to move to, and the
    // threshold lets every crossing count.
    auto x = sine(8 * 200, 310.0, 0.4f);
    const auto higher = sine(8 * 100, 470.0, 0.4f);
    std::copy(higher.begin(), higher.end(), x.begin() + 8 * 100);
    const auto y = sine(8 * 200, 500.0, 0.3f);
    struct Case {
        P slot;
        float past, end, inside;
    };
    for (const Case& c : {Case{P::Speed, 3.f, 1.f, 0.25f}, Case{P::Speed, -2.f, 0.f, 0.25f},
                          Case{P::RingModulation, 2.f, 1.f, 0.5f}, Case{P::RingModulation, -1.f, 0.f, 0.5f},
                          Case{P::Width, 5.f, 1.f, 0.f}, Case{P::Width, -5.f, -1.f, 0.f},
                          Case{P::Mix, 2.f, 1.f, 0.5f}, Case{P::Mix, -1.f, 0.f, 0.5f}}) {
        BramblorRig past, end, inside;
        for (auto [rig, v] : {std::pair{&past, c.past}, {&end, c.end}, {&inside, c.inside}}) {
            rig->set(P::Threshold, -60.f);
            rig->set(c.slot, v);
        }
        const auto atEnd = end.run(x, y);
        EXPECT_EQ(past.run(x, y), atEnd) << c.slot << " " << c.past;
        EXPECT_NE(inside.run(x, y), atEnd) << c.slot << " " << c.end;
    }
}

}  // namespace
