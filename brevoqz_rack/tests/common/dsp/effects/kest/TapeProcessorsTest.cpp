// The Tape effect's processors: hysteresis, tone, loss filter, chew and degrade.
#include <complex>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "KestTestSupport.h"
#include "dsp/effects/kest/HysteresisProcessor.h"
#include "dsp/effects/kest/LossFilter.h"
#include "dsp/effects/kest/TapeWear.h"
#include "dsp/effects/kest/ToneControl.h"

namespace {

using namespace kestdsp;

TEST(HysteresisProcessor, SilenceStaysSilentWithEverySolver) {
    for (int solver = 0; solver < 4; ++solver) {
        HysteresisProcessor h;
        h.reset(48000.0);
        h.set_params(0.85f, 0.5f, 0.5f);
        h.set_solver(solver);
        float l[8]{}, r[8]{};
        for (int b = 0; b < 200; ++b) {
            h.process_block(l, r);
            for (int i = 0; i < 8; ++i) ASSERT_EQ(l[i], 0.f) << solver;
        }
    }
}

TEST(HysteresisProcessor, AtQZeroTheFarBranchNeverLeaks) {
    HysteresisOps::HysteresisState s;
    EXPECT_EQ(HysteresisOps::hysteresisFunc(0.0, 0.0, 0.0, s), 0.0);
    EXPECT_TRUE(s.nearZero);
    EXPECT_EQ(s.L_prime, 1.0 / 3.0);
    const double f = HysteresisOps::hysteresisFunc(0.0, 0.0, 1.0, s);
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_TRUE(std::isfinite(HysteresisOps::hysteresisFuncPrime(1.0, f, s)));
}

TEST(HysteresisProcessor, RunawayLanesRestartEitherWayAndAlone) {
    HysteresisProcessing m;
    struct Case {
        double M;
        double expected;
    };
    for (const Case c :
         {Case{25.0, 0.0}, Case{-25.0, 0.0}, Case{NAN, 0.0}, Case{-19.0, -19.0}, Case{19.0, 19.0}}) {
        m.settle(1, 0.5, 0.1, 0.2);
        EXPECT_EQ(m.settle(0, c.M, 0.3, 4.0), c.expected);
        EXPECT_EQ(m.H_d_n1[0], c.expected == 0.0 ? 0.0 : 4.0);
        EXPECT_EQ(m.M_n1[1], 0.5);
    }
}

// Only a ramp cooks the model: targets at the construction values (drive 0, saturation 0, bias 1)
// keep the construction constants, and a reset keeps those of the last cook.
TEST(HysteresisProcessor, OnlyARampCooksTheModel) {
    HysteresisProcessor h;
    h.reset(48000.0);
    h.set_params(0.f, 0.f, 1.f);
    EXPECT_FALSE(h.drive_smoother.isSmoothing());
    float l[8]{0.5f, 0.4f, 0.3f}, r[8]{};
    h.process_block(l, r);
    const auto& s = h.model.state[0];
    EXPECT_EQ(s.M_s, 1.0);
    EXPECT_EQ(s.a, 0.25);
    EXPECT_EQ(s.c, 0.17);
    EXPECT_EQ(s.M_s_oa_tc, 0.68);
    EXPECT_NE(l[7], 0.f);

    h.set_params(0.5f, 0.5f, 0.5f);
    for (int b = 0; b < 16; ++b) h.process_block(l, r);
    h.reset(96000.0);
    EXPECT_EQ(s.M_s, 1.25);  // 0.5 + 1.5 x (1 - 0.5)
    EXPECT_DOUBLE_EQ(s.a, 1.25 / 3.01);
    EXPECT_DOUBLE_EQ(s.c, std::sqrt(0.5) - 0.01);
}

TEST(HysteresisProcessor, RampsOverFiveHundredOversampledSamplesAndClampsTheSolver) {
    HysteresisProcessor h;
    h.reset(48000.0);
    h.set_params(0.5f, 0.5f, 0.5f);
    float l[8]{}, r[8]{};
    for (int b = 0; b < 15; ++b) h.process_block(l, r);
    EXPECT_TRUE(h.drive_smoother.isSmoothing());
    h.process_block(l, r);
    EXPECT_FALSE(h.drive_smoother.isSmoothing());
    EXPECT_EQ(h.drive_smoother.getCurrentValue(), 0.5f);
    h.set_solver(7);
    EXPECT_EQ(h.solver, 3);
    h.set_solver(256 + 2);
    EXPECT_EQ(h.solver, 2);
}

TEST(HysteresisProcessor, EverySolverSaturatesALoudSine) {
    std::vector<float> peaks;
    for (int solver = 0; solver < 4; ++solver) {
        HysteresisProcessor h;
        h.reset(48000.0);
        h.set_params(0.85f, 0.5f, 0.5f);
        h.set_solver(solver);
        const auto x = kesttest::sine(8 * 2000, 100.f, 4.f);
        float peak = 0.f;
        for (size_t b = 0; b < x.size(); b += 8) {
            float l[8], r[8];
            std::copy_n(&x[b], 8, l);
            std::copy_n(&x[b], 8, r);
            h.process_block(l, r);
            for (int i = 0; i < 8; ++i) {
                ASSERT_TRUE(std::isfinite(l[i])) << solver;
                ASSERT_EQ(l[i], r[i]);
                if (b > 8 * 1000) peak = std::max(peak, std::fabs(l[i]));
            }
        }
        EXPECT_GT(peak, 0.05f) << solver;
        EXPECT_LT(peak, 4.f) << solver;
        peaks.push_back(peak);
    }
    EXPECT_NEAR(peaks[2], peaks[3], 0.05f * peaks[3]);  // more iterations, the same answer
}

TEST(ToneControl, TargetsPerToneAndAFlatZero) {
    struct Case {
        float tone, low, high;
    };
    for (const Case c : {Case{1.f, std::pow(10.f, -0.45f), std::pow(10.f, 0.9f)},
                         Case{-0.5f, std::pow(10.f, 0.45f), std::pow(10.f, -0.225f)}}) {
        ToneControl t;
        t.prepare(48000.0);
        t.set_params(c.tone);
        float l[8]{}, r[8]{};
        t.processBlockIn(l, r);
        EXPECT_FLOAT_EQ(t.stage.low_gain[1].getTargetValue(), c.low);
        EXPECT_FLOAT_EQ(t.stage.high_gain[0].getTargetValue(), c.high);
        EXPECT_TRUE(t.stage.high_gain[0].isSmoothing());
    }
    ToneControl flat;
    flat.prepare(48000.0);
    flat.set_params(0.f);
    const auto x = kesttest::noise(8 * 400, 21);
    for (size_t b = 0; b < x.size(); b += 8) {
        float l[8], r[8];
        std::copy_n(&x[b], 8, l);
        std::copy_n(&x[b], 8, r);
        flat.processBlockIn(l, r);
        for (int i = 0; i < 8; ++i) ASSERT_EQ(l[i], x[b + i]);
    }
    EXPECT_EQ(flat.stage.transition_freq[0].getCurrentValue(), 800.f);
}

TEST(ToneControl, EqualGainsArePlainAndSetSmoothValuesRestartsTheFirst) {
    ShelfFilter<float> f;
    calcShelf(f, 2.f, 2.f, 800.f, 48000.f);
    EXPECT_EQ(f.b[0], 2.f);
    EXPECT_EQ(f.b[1], 0.f);
    EXPECT_EQ(f.a[1], 0.f);
    GainSmoother pair[2]{GainSmoother{1.f}, GainSmoother{1.f}};
    pair[0].reset(10);
    pair[1].reset(10);
    setSmoothValues(pair, 1.f);
    EXPECT_TRUE(pair[0].isSmoothing());
    EXPECT_FALSE(pair[1].isSmoothing());
}

TEST(LossFilter, TapCountAndSymmetricDesign) {
    BrevoStorage storage(brevotest::testConfig());
    for (const auto& [fs, n] : {std::pair{44100.f, 48}, std::pair{48000.f, 52}, std::pair{96000.f, 104}}) {
        LossFilter loss(&storage, 48);
        loss.prepare(fs, 8);
        ASSERT_EQ(loss.tap_count, n);
        EXPECT_EQ(loss.design_taps[0], 0.f);
        for (int k = 1; k < n / 2; ++k) EXPECT_EQ(loss.design_taps[n / 2 + k], loss.design_taps[n / 2 - k]);
        const auto first = loss.design_taps;
        loss.calcCoefs();
        EXPECT_EQ(loss.design_taps, first);
    }
}

TEST(LossFilter, ChangesCrossfadeAndWaitForARunningFade) {
    BrevoStorage storage(brevotest::testConfig());
    LossFilter loss(&storage, 48);
    loss.prepare(48000.f, 8);
    float l[8]{}, r[8]{};
    loss.set_params(30.f, 0.1f, 1.f, 0.1f);
    loss.process(l, r);
    EXPECT_EQ(loss.fade_count, 0);
    loss.set_params(15.f, 0.1f, 1.f, 0.1f);
    loss.process(l, r);
    EXPECT_EQ(loss.fade_count, 1024 - 8);
    loss.set_params(15.f, 5.f, 1.f, 0.1f);  // waits
    for (int b = 0; b < 127; ++b) loss.process(l, r);
    EXPECT_EQ(loss.fade_count, 0);
    EXPECT_EQ(loss.active_section, 1);
    loss.process(l, r);
    EXPECT_EQ(loss.fade_count, 1024 - 8);
    EXPECT_EQ(loss.prev_spacing, 5.f);
}

TEST(LossFilter, HeadBumpIsUnitAtTheStartAndPeaksWithAWideGap) {
    BrevoStorage storage(brevotest::testConfig());
    LossFilter loss(&storage, 48);
    loss.prepare(48000.f, 8);
    EXPECT_EQ(loss.head_bump.b0.target, 1.0);
    EXPECT_EQ(loss.head_bump.a1.target, 0.0);
    loss.set_params(30.f, 0.1f, 10.f, 0.1f);
    float l[8]{}, r[8]{};
    loss.process(l, r);
    // The peak's gain at 152.4 Hz from the coefficients' response.
    const auto& h = loss.head_bump;
    const double w = 2 * M_PI * 152.4 / 48000.0;
    const std::complex<double> z = std::polar(1.0, -w);
    const auto H =
        (h.b0.target + h.b1.target * z + h.b2.target * z * z) / (1.0 + h.a1.target * z + h.a2.target * z * z);
    EXPECT_NEAR(20 * std::log10(std::abs(H)), 23.5, 1.0);
}

TEST(ChewProcessor, FirstDryIntervalAndHeldStates) {
    ChewProcessor chew(77);
    chew.prepare(48000.0, 8);
    EXPECT_GE(chew.samples_until_change, 48000);
    EXPECT_LE(chew.samples_until_change, 96000);

    chew.set_params(1.f, 0.5f, 0.f);
    float l[8] = {-0.5f, 0.f, 0.5f, -0.25f, 0.25f, -1.f, 1.f, 0.f}, r[8]{};
    chew.process_block(l, r);
    EXPECT_EQ(chew.mix_target, 1.f);
    EXPECT_EQ(chew.power, 1.5f);
    for (int b = 0; b < 100; ++b) {
        float x[8] = {-0.5f, 0.f, 0.5f, -0.25f, 0.25f, -1.f, 1.f, 0.f}, y[8]{};
        chew.process_block(x, y);
        EXPECT_LE(x[5], 0.f);
    }
}

TEST(ChewProcessor, SameSeedSameTiming) {
    ChewProcessor a(5), b(5);
    a.prepare(48000.0, 8);
    b.prepare(48000.0, 8);
    EXPECT_EQ(a.samples_until_change, b.samples_until_change);
}

TEST(DegradeProcessor, PlainLowpassWithoutAmountAndBoundedGainJitter) {
    DegradeProcessor d(9);
    d.prepareToPlay(48000.0, 8);
    d.set_params(1.f, 0.f, 0.f);
    EXPECT_EQ(d.noise[0].gain, 0.f);
    EXPECT_EQ(d.lowpass[0].cutoff.getTargetValue(), 20000.f);
    EXPECT_EQ(d.gain_ramp.target, 1.f);

    const float lowest = std::pow(10.f, -18.f * 0.05f), highest = std::pow(10.f, 3.f * 0.05f);
    for (int b = 0; b < 2000; ++b) {
        d.set_params(0.f, 0.5f, 1.f);
        float l[8]{}, r[8]{};
        d.process_block(l, r);
        EXPECT_GE(d.gain_ramp.target, lowest * 0.999f);
        EXPECT_LE(d.gain_ramp.target, highest * 1.001f);
        EXPECT_LE(d.lowpass[1].cutoff.getTargetValue(), 0.49f * 48000.f);
    }
}

}  // namespace
