// The Ensemble effect through spawn_effect: its slot, its delay stages, width, mix and life cycle.
#include "dsp/effects/modulation/BBDEnsembleEffect.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakIndex;
using P = BBDEnsembleEffect::Param;

struct EnsembleRig : EffectRig {
    EnsembleRig() : EffectRig(20) {}
    BBDEnsembleEffect& fx20() { return as<BBDEnsembleEffect>(); }
    /** Both depths 0: every voice at the centre delay. */
    void still() {
        set(P::Depth1, 0.f);
        set(P::Depth2, 0.f);
    }
};

std::vector<float> noise(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> x(n);
    for (float& v : x) v = u(g);
    return x;
}

TEST(BBDEnsembleEffect, SlotLayout) {
    EnsembleRig rig;
    struct Slot {
        const char* name;
        int ctrltype, row;
        float value;
    };
    const Slot slots[12] = {{"Anti-Alias Filter", 38, 1, 45.232643f},
                            {"Frequency 1", 145, 3, -2.4739311f},
                            {"Depth 1", 1, 3, 1.f},
                            {"Frequency 2", 145, 3, 2.4646683f},
                            {"Depth 2", 1, 3, 0.6f},
                            {"Type", 147, 5, 2.f},
                            {"Clock Rate", 148, 5, 40.f},
                            {"Saturation", 1, 5, 0.f},
                            {"Feedback", 1, 5, 0.f},
                            {"Width", 5, 9, 1.f},
                            {"Mix", 1, 9, 1.f},
                            {"Reconstruction Filter", 39, 3, 45.232643f}};
    for (int i = 0; i < 12; ++i) {
        const Parameter& p = rig.p(i);
        EXPECT_STREQ(p.get_name(), slots[i].name);
        EXPECT_EQ(p.ctrltype, slots[i].ctrltype) << i;
        EXPECT_EQ(p.row_offset, slots[i].row) << i;
        if (p.valtype == valtype_int)
            EXPECT_EQ(p.value.i, static_cast<int>(slots[i].value)) << i;
        else
            EXPECT_FLOAT_EQ(p.value.f, slots[i].value) << i;
    }
    EXPECT_FLOAT_EQ(rig.p(P::AntiAliasFilter).default_value.f, 45.232643f);
    EXPECT_FLOAT_EQ(rig.p(P::Width).default_value.f, 1.f);
    EXPECT_FALSE(rig.p(P::ReconstructionFilter).deactivated);
    EXPECT_STREQ(rig.fx->get_effectname(), "Ensemble");
    const char* labels[] = {"Input", "Modulation", "Delay", "Output"};
    const int rows[] = {1, 5, 15, 25};
    for (int id = 0; id < 4; ++id) {
        EXPECT_STREQ(rig.fx->group_label(id), labels[id]);
        EXPECT_EQ(rig.fx->group_label_ypos(id), rows[id]);
    }
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
    EXPECT_EQ(rig.fx->group_label_ypos(-1), 0);
    EXPECT_EQ(rig.fx->get_ringout_decay(), -1);
}

TEST(BBDEnsembleEffect, FilterFrequencyReadsTheClockSixCellsOn) {
    EnsembleRig rig;
    // Every slot's twelve value cells are consecutive, so slot 0's pointer reaches the clock.
    for (const FxStorage& slot : rig.storage->getPatch().fx_slots)
        for (int i = 1; i < 12; ++i) ASSERT_EQ(slot.p[i].id, slot.p[0].id + i);
    ASSERT_EQ(rig.fx->param_float[P::ClockRate], rig.fx->param_float[P::AntiAliasFilter] + 6);

    BrevoStorage* s = rig.storage.get();
    struct Case {
        float note, clock, hz;
    };
    for (auto c : {Case{45.232643f, 100.f, 25000.f},
                   Case{45.232643f, 40.f,
                        s->note_to_pitch_ignoring_tuning(45.232643f) * 2513.2742f * std::pow(0.4f, 0.75f)},
                   Case{0.f, 0.f, 2513.2742f * std::pow(0.0001f, 0.75f)},
                   Case{0.f, -5.f, 2513.2742f * std::pow(0.0001f, 0.75f)}}) {
        const float values[12] = {c.note, 0, 0, 0, 0, 0, c.clock};
        EXPECT_FLOAT_EQ(calculateFilterParamFrequency(values, s), c.hz) << c.clock;
    }
    EXPECT_NEAR(rig.storage->note_to_pitch_ignoring_tuning(45.232643f) * 440.f, 6000.f, 1.f);
}

// With both depths 0, no saturation drive and no reconstruction filter, an impulse comes back at the
// centre delay: N / (2 clock) milliseconds, N 512 for the digital delay, the clock at least 1 kHz.
TEST(BBDEnsembleEffect, ImpulseReturnsAfterTheCentreDelay) {
    struct Case {
        int type;
        float clock, ms;
    };
    for (auto c : {Case{0, 40.f, 6.4f}, Case{1, 40.f, 1.6f}, Case{3, 20.f, 12.8f}, Case{6, 40.f, 51.2f},
                   Case{0, 100.f, 2.56f}, Case{1, 0.5f, 64.f}}) {  // a clock below 1 kHz runs at 1
        EnsembleRig rig;
        rig.still();
        rig.setInt(P::Type, c.type);
        rig.set(P::ClockRate, c.clock);
        rig.p(P::ReconstructionFilter).deactivated = true;
        auto [l, r] = rig.impulse(static_cast<size_t>(48 * c.ms * 2 + 200), 0.5f);
        const double expected = 48.0 * c.ms;
        EXPECT_NEAR(static_cast<double>(peakIndex(l, 1)), expected, 0.05 * expected + 6) << c.type;
        EXPECT_NEAR(static_cast<double>(peakIndex(r, 1)), expected, 0.05 * expected + 6) << c.type;
    }
}

// The digital delay's line is a ring of 8192 samples: a delay of 8192 samples reads its oldest
// sample (at 1.5 kHz, 48 kHz; the newer taps of its kernel wrap to the newest samples), one of
// 8192 + k samples reads k samples back.
TEST(BBDEnsembleEffect, LongDigitalDelaysWrapInsideTheLine) {
    struct Case {
        float clock;
        size_t back;
    };
    auto clockFor = [](float samples) { return 512.f * 48.f / (2.f * samples); };
    for (auto c : {Case{1.5f, 8192}, Case{clockFor(8592.f), 400}, Case{clockFor(10192.f), 2000}}) {
        EnsembleRig rig;
        rig.still();
        rig.setInt(P::Type, 0);
        rig.set(P::ClockRate, c.clock);
        auto [l, r] = rig.impulse(8400, 0.5f);
        EXPECT_NEAR(static_cast<double>(peakIndex(l)), static_cast<double>(c.back), 8.0) << c.clock;
        EXPECT_NEAR(static_cast<double>(peakIndex(r)), static_cast<double>(c.back), 8.0) << c.clock;
        EXPECT_GT(effecttest::peakLevel(l), 0.05f) << c.clock;
        EXPECT_LT(effecttest::peakLevel(l, 64, c.back - 16), 1e-2f * effecttest::peakLevel(l)) << c.clock;
    }
}

// The digital delay's lengths are double products of the millisecond values, 0.6 and 0.2 included:
// each row is a clock where forming 0.6 x depth or 0.2 x depth in float first gives another float.
TEST(BBDEnsembleEffect, DigitalDelaySpansAreDoubleProducts) {
    struct Case {
        float clock;
        double fs;
        float base, span1, span2;
    };
    for (auto c : {Case{7.f, 48000.0, 1755.42871f, 1250.74292f, 416.914307f},
                   Case{3.f, 48000.0, 4096.f, 2918.3999f, 972.799927f},
                   Case{1.f, 44100.0, 11289.5996f, 8043.83984f, 2681.28003f}}) {
        const float centre = 512.f / (2.f * c.clock);
        const auto d = BBDEnsembleEffect::digitalDelayLengths(centre, centre * 0.95f / 0.8f, c.fs);
        EXPECT_EQ(d.base, c.base) << c.clock;
        EXPECT_EQ(d.span1, c.span1) << c.clock;
        EXPECT_EQ(d.span2, c.span2) << c.clock;
    }
}

TEST(BBDEnsembleEffect, WidthOfOneKeepsZeroMonoizesMinusOneSwaps) {
    const auto inL = noise(8 * 160, 5), inR = noise(8 * 160, 6);
    std::vector<float> L[3], R[3];
    const float widths[3] = {1.f, 0.f, -1.f};
    for (int k = 0; k < 3; ++k) {
        EnsembleRig rig;
        rig.set(P::Width, widths[k]);
        std::tie(L[k], R[k]) = rig.run(inL, inR);
    }
    for (size_t i = 8 * 120; i < inL.size(); ++i) {  // once the width ramp has settled
        EXPECT_NEAR(L[1][i], 0.5f * (L[0][i] + R[0][i]), 1e-5f);
        EXPECT_EQ(L[1][i], R[1][i]);
        EXPECT_NEAR(L[2][i], R[0][i], 1e-5f);
        EXPECT_NEAR(R[2][i], L[0][i], 1e-5f);
    }
    // Beyond the limits: the limits.
    EnsembleRig wide;
    wide.set(P::Width, 7.f);
    EXPECT_EQ(wide.run(inL, inR).first, L[0]);
}

TEST(BBDEnsembleEffect, RampsGlideFromMonoAndFullyWetAfterInit) {
    EnsembleRig rig;
    rig.set(P::Mix, 0.f);
    BBDEnsembleEffect& fx = rig.fx20();
    EXPECT_EQ(fx.width_ramp.target, 0.f);
    EXPECT_EQ(fx.mix_ramp.target, 1.f);
    rig.run(std::vector<float>(8, 0.f), std::vector<float>(8, 0.f));
    EXPECT_EQ(fx.width_ramp.target, 0.25f);
    EXPECT_EQ(fx.mix_ramp.target, 0.75f);

    // Mix 0 settles on the dry input; Mix -1 subtracts the wet signal from twice the dry one.
    const auto x = noise(8 * 200, 8);
    auto dry = rig.run(x, x).first;
    for (size_t i = 8 * 150; i < x.size(); ++i) ASSERT_NEAR(dry[i], x[i], 1e-6f);
    EnsembleRig wet, negative;
    negative.set(P::Mix, -1.f);
    const auto w = wet.run(x, x).first;
    const auto n = negative.run(x, x).first;
    for (size_t i = 8 * 150; i < x.size(); ++i) ASSERT_NEAR(n[i], 2.f * x[i] - w[i], 1e-5f);

    // Beyond -1 and 1 the mix acts at its ends.
    EnsembleRig under, over;
    under.set(P::Mix, -4.f);
    over.set(P::Mix, 5.f);
    EXPECT_EQ(under.run(x, x).first, n);
    EXPECT_EQ(over.run(x, x).first, w);
}

TEST(BBDEnsembleEffect, DeactivatedReconstructionFilterIsSkipped) {
    auto render = [](float cutoff, bool deactivated) {
        EnsembleRig rig;
        rig.set(P::ReconstructionFilter, cutoff);
        rig.p(P::ReconstructionFilter).deactivated = deactivated;
        return rig.run(noise(2000, 9), noise(2000, 10)).first;
    };
    EXPECT_EQ(render(-20.f, true), render(40.f, true));
    EXPECT_NE(render(-20.f, false), render(40.f, false));
}

// A new reconstruction cut-off is designed where the block begins and made current at once: after
// the block the sections hold the new design, with nothing left to glide.
TEST(BBDEnsembleEffect, ReconstructionFilterTakesANewCutoffAtOnce) {
    for (int type : {0, 5}) {
        EnsembleRig rig;
        rig.setInt(P::Type, type);
        rig.set(P::ReconstructionFilter, 40.f);
        rig.run(noise(8 * 50, 11), noise(8 * 50, 12));
        rig.set(P::ReconstructionFilter, -20.f);
        rig.run(noise(8, 13), noise(8, 14));
        for (const auto& f : rig.fx20().reconstruction_lowpass) {
            auto fresh = f;
            fresh.coeff_LP(2 * M_PI * 440.0 * rig.storage->note_to_pitch_ignoring_tuning(-20.f) / 48000.0,
                           0.7071);
            for (auto c : {&EffectBiquad::a1, &EffectBiquad::a2, &EffectBiquad::b0, &EffectBiquad::b1,
                           &EffectBiquad::b2}) {
                EXPECT_EQ((f.*c).current, (fresh.*c).target) << type;
                EXPECT_EQ((f.*c).target, (fresh.*c).target) << type;
            }
        }
    }
}

TEST(BBDEnsembleEffect, OlderStoredDataPlaysWithoutReconstructionFilter) {
    EnsembleRig rig;
    rig.p(P::ReconstructionFilter).value.f = 10.f;
    rig.fx->handleStreamingMismatches(23, 24);
    EXPECT_FALSE(rig.p(P::ReconstructionFilter).deactivated);
    EXPECT_EQ(rig.p(P::ReconstructionFilter).value.f, 10.f);
    rig.fx->handleStreamingMismatches(22, 24);
    EXPECT_TRUE(rig.p(P::ReconstructionFilter).deactivated);
    EXPECT_FLOAT_EQ(rig.p(P::ReconstructionFilter).value.f, 45.232643f);
}

// Every block the digital type's input low-pass starts again from its 20 kHz response and glides
// towards the cut-off only within the block: after a block its coefficients have come 1 - 0.996^8 of
// the way, however many blocks ran, and a 10 kHz tone passes a low cut-off about as it passes the
// open filter.
TEST(BBDEnsembleEffect, AntiAliasFilterRestartsFrom20kHzEveryBlock) {
    const size_t n = 8 * 600;
    std::vector<float> tone(n);
    for (size_t i = 0; i < n; ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 10000.0 * i / 48000.0));
    auto rms = [](const std::vector<float>& x) {
        double sum = 0;
        for (size_t i = x.size() / 2; i < x.size(); ++i) sum += double(x[i]) * x[i];
        return std::sqrt(sum / double(x.size() - x.size() / 2));
    };
    auto play = [&](float cutoff, double* ratio) {
        EnsembleRig rig;
        rig.setInt(P::Type, 0);
        rig.still();
        rig.set(P::AntiAliasFilter, cutoff);
        rig.p(P::ReconstructionFilter).deactivated = true;
        const double level = rms(rig.run(tone, tone).first);
        const auto& f = rig.fx20().antialias_lowpass;
        auto open = f;
        open.coeff_LP(2 * M_PI * 20000.0 / 48000.0, 0.7071);
        *ratio = (f.a1.current - open.a1.target) / (f.a1.target - open.a1.target);
        return level;
    };
    double lowRatio = 0, topRatio = 0;
    const double low = play(-21.f, &lowRatio);  // 376 Hz at the 40 kHz clock
    const double top = play(70.f, &topRatio);   // held at 25 kHz, above Nyquist: the filter's bypass
    EXPECT_NEAR(lowRatio, 1 - std::pow(0.996, 8), 1e-6);
    EXPECT_NEAR(topRatio, 1 - std::pow(0.996, 8), 1e-6);
    EXPECT_GT(low, 0.1);
    EXPECT_NEAR(low / top, 1.0, 0.2) << low << " " << top;
}

TEST(BBDEnsembleEffect, BucketBrigadeLinesAreRetunedEveryFourthBlock) {
    EnsembleRig rig;
    rig.setInt(P::Type, 2);
    BBDEnsembleEffect& fx = rig.fx20();
    const auto& bank = *fx.bbd_lines_256[3].inputBank;
    const float tunedTo10k = zazivi::simd::lane(bank.poleAngles, 0);
    const std::vector<float> block(8, 0.1f);
    for (int b = 0; b < 3; ++b) {
        rig.run(block, block);
        EXPECT_EQ(zazivi::simd::lane(bank.poleAngles, 0), tunedTo10k) << b;
    }
    rig.run(block, block);
    EXPECT_NE(zazivi::simd::lane(bank.poleAngles, 0), tunedTo10k);
    EXPECT_EQ(fx.block_counter, 0);
    // The digital type leaves the shared counter alone.
    rig.run(block, block);
    rig.setInt(P::Type, 0);
    rig.run(block, block);
    EXPECT_EQ(fx.block_counter, 1);
}

TEST(BBDEnsembleEffect, FeedbackZeroKeepsTheFeedbackPathSilent) {
    for (int type : {0, 4}) {
        EnsembleRig rig;
        rig.setInt(P::Type, type);
        rig.run(noise(2000, 13), noise(2000, 14));
        EXPECT_EQ(rig.fx20().feedback_left, 0.f) << type;
        rig.set(P::Feedback, 1.f);
        rig.run(noise(2000, 13), noise(2000, 14));
        EXPECT_NE(rig.fx20().feedback_left, 0.f) << type;
    }
}

TEST(BBDEnsembleEffect, EveryTypeStaysFiniteAndBoundedWithFullSettings) {
    for (int type = 0; type < 7; ++type) {
        EnsembleRig rig;
        rig.setInt(P::Type, type);
        rig.set(P::ClockRate, 100.f);
        rig.set(P::Depth2, 1.f);
        rig.set(P::Feedback, 1.f);
        rig.set(P::Saturation, 1.f);
        auto [l, r] = rig.run(noise(4800, 15), noise(4800, 16));
        for (size_t i = 0; i < l.size(); ++i) {
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << type << " " << i;
            ASSERT_LT(std::fabs(l[i]), 4.f) << type;
        }
        EXPECT_GT(effecttest::peakLevel(l), 0.01f) << type;
    }
}

// Feedback below 0 acts as 0 (the loop's gain is its square root), NaN too. Above 1, and Saturation
// on either side of its knob, the values act as they are: the soft shaper in front of the lines
// bounds the loop, so the output stays finite and near the input's level.
TEST(BBDEnsembleEffect, FeedbackBelowZeroActsAsZeroAndNothingElseIsHeld) {
    const auto l = noise(1600, 17), r = noise(1600, 18);
    for (int type : {0, 3}) {
        auto run = [&](P slot, float v) {
            EnsembleRig rig;
            rig.setInt(P::Type, type);
            rig.set(slot, v);
            return rig.run(l, r).first;
        };
        EXPECT_EQ(run(P::Feedback, -3.f), run(P::Feedback, 0.f)) << type;
        EXPECT_EQ(run(P::Feedback, NAN), run(P::Feedback, 0.f)) << type;
        struct Case {
            P slot;
            float past, end;
        };
        for (const Case& c :
             {Case{P::Feedback, 4.f, 1.f}, Case{P::Saturation, 4.f, 1.f}, Case{P::Saturation, -3.f, 0.f}}) {
            const auto y = run(c.slot, c.past);
            for (float v : y) ASSERT_TRUE(std::isfinite(v)) << type << " " << c.slot << " " << c.past;
            EXPECT_NE(y, run(c.slot, c.end)) << type << " " << c.slot << " " << c.past;
            EXPECT_LT(effecttest::peakLevel(y), 10.f) << type << " " << c.slot << " " << c.past;
        }
    }
}

// Cut-offs and the clock stepped across their knobs' ranges and past them (a stepped CV on their
// modulation takes them up to four ranges further): the filters are made current at once, and the
// output stays finite.
TEST(BBDEnsembleEffect, SteppedCutoffsAndClockStayFinite) {
    struct Case {
        P slot;
        int type;
    };
    for (const Case& c :
         {Case{P::ReconstructionFilter, 0}, Case{P::ReconstructionFilter, 6}, Case{P::AntiAliasFilter, 1},
          Case{P::AntiAliasFilter, 6}, Case{P::ClockRate, 0}, Case{P::ClockRate, 3}}) {
        EnsembleRig rig;
        rig.setInt(P::Type, c.type);
        const Parameter& cut = rig.p(c.slot);
        const float range = cut.max_value.f - cut.min_value.f;
        std::mt19937 g(3);
        std::uniform_real_distribution<float> across(cut.min_value.f - 4.f * range,
                                                     cut.max_value.f + 4.f * range);
        for (int b = 0; b < 3000; ++b) {
            if (b % 6 == 0) rig.set(c.slot, across(g));
            const std::vector<float> x(8, 2.f * float(int(g() % 3u) - 1));
            const auto [l, r] = rig.run(x, x);
            for (int i = 0; i < 8; ++i)
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]))
                    << c.slot << " " << c.type << " " << b;
        }
    }
}

TEST(BBDEnsembleEffect, InitKeepsLFOsAndMemoriesButResetsTheRest) {
    EnsembleRig rig;
    rig.setInt(P::Type, 1);
    rig.set(P::Feedback, 1.f);
    rig.set(P::Saturation, 0.9f);
    rig.run(noise(808, 17), noise(808, 18));  // 101 blocks
    BBDEnsembleEffect& fx = rig.fx20();
    const float phase = fx.lfos[1][2].phase;
    const float bucket = fx.bbd_lines_128[0].buckets[5];
    ASSERT_NE(phase, 0.f);
    ASSERT_NE(fx.block_counter, 0);
    fx.init();
    EXPECT_EQ(fx.lfos[1][2].phase, phase);
    EXPECT_EQ(fx.lfos[1][0].phase, phase);  // one row advances together
    EXPECT_EQ(fx.bbd_lines_128[0].buckets[5], bucket);
    EXPECT_EQ(fx.block_counter, 0);
    EXPECT_EQ(fx.feedback_left, 0.f);
    EXPECT_EQ(fx.nonlin.drive, 0.5f);
    EXPECT_EQ(fx.bbd_lines_128[0].tickPeriod,
              std::max(1.f / (256.f / 0.005f), fx.bbd_lines_128[0].samplePeriod / 4096));
    EXPECT_TRUE(fx.antialias_lowpass.snap_next);
}

TEST(BBDEnsembleEffect, VoicesAreAThirdOfACycleApart) {
    EnsembleRig rig;
    rig.set(P::Frequency1, 0.f);  // 1 Hz
    rig.run(std::vector<float>(8, 0.f), std::vector<float>(8, 0.f));
    BBDEnsembleEffect& fx = rig.fx20();
    const float phase = fx.lfos[0][0].phase;
    const float offsets[3] = {0.f, 0.33333334f, 0.6666667f};
    for (int v = 0; v < 3; ++v) {
        const float p = phase + offsets[v];
        EXPECT_NEAR(fx.lfos[0][v].output.target, std::sin(2 * M_PI * p), 1e-5) << v;
    }
}

TEST(BBDEnsembleEffect, SampleRateResetRunsLinesAndNonlinearityAtTheNewRate) {
    EnsembleRig rig;
    rig.storage->setSamplerate(96000.f);
    rig.fx->sampleRateReset();
    BBDEnsembleEffect& fx = rig.fx20();
    EXPECT_EQ(fx.bbd_lines_2048[3].sampleRate, 96000.f);
    EXPECT_EQ(fx.bbd_lines_128[0].bucketIndex, 0u);
    EXPECT_EQ(zazivi::simd::lane(fx.nonlin.outputCapacitor->fs, 0), 96000.f);
    // The centre delay is in time, so in twice the samples.
    rig.fx->init();
    rig.still();
    rig.setInt(P::Type, 3);
    rig.p(P::ReconstructionFilter).deactivated = true;
    auto [l, r] = rig.impulse(2400, 0.5f);
    EXPECT_NEAR(static_cast<double>(peakIndex(l, 1)), 96 * 6.4, 0.05 * 96 * 6.4 + 6);
}

}  // namespace
