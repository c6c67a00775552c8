#include <gtest/gtest.h>

#include <cmath>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "StorageTestSupport.h"
#include "filters/FilterCoefficientMaker.h"

namespace {

using namespace vlk::filters;
using Basic = detail::BasicTuningProvider;

struct MakerTest : ::testing::Test {
    FilterCoefficientMaker<Basic> cm;
    MakerTest() {
        cm.sampleRate = 48000.f;
        cm.sampleRateInv = 1.f / 48000.f;
    }
    void make(float cutoff, float reso, int type, int subtype) {
        cm.MakeCoeffs(cutoff, reso, FilterType(type), subtype, nullptr, false);
    }
};

TEST_F(MakerTest, FirstSetSnapsAndLaterSetsMoveTheTargetAFifthPerBlock) {
    const float A[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const float B[8] = {2, 2, 5, 0, 5, 6, 7, -8};
    cm.FromDirect(A);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(cm.C[k], A[k]);
        EXPECT_EQ(cm.dC[k], 0.f);
    }
    cm.FromDirect(A);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(cm.dC[k], 0.f);
    for (int i = 0; i < 4; ++i) cm.FromDirect(B);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(cm.targetC[k], A[k] + (1 - std::pow(0.8, 4)) * (B[k] - A[k]), 1e-5);
        EXPECT_FLOAT_EQ(cm.dC[k], (cm.targetC[k] - cm.C[k]) * 0.125f);
    }
    cm.Reset();
    EXPECT_TRUE(cm.firstRun);
    EXPECT_EQ(cm.targetC[0], 0.f);
}

TEST_F(MakerTest, StateVariableSets) {
    make(-30.f, 1.f, fut_lp12, 0);
    const float F12 = cm.C[0], Q12 = cm.C[1];
    cm.Reset();
    make(-30.f, 1.f, fut_lp24, 0);
    EXPECT_EQ(cm.C[0], F12);
    EXPECT_NEAR(Q12, -0.15f, 0.01f);
    EXPECT_NEAR(cm.C[1], -0.1f, 0.01f);
    EXPECT_NEAR(cm.C[3], 0.35f, 1e-6f);
    cm.Reset();
    make(100.f, 0.f, fut_bp24, 0);  // x capped at 0.11, two-pole set
    EXPECT_NEAR(cm.C[0], 2 * std::sin(M_PI * 0.11), 1e-6);
    EXPECT_EQ(cm.C[1], std::min(2.f - 1.52f * cm.C[0], 2.f));
}

TEST_F(MakerTest, SampleAndHoldAndLegacyLadderSets) {
    make(0.f, 0.3f, fut_snh, 0);
    EXPECT_FLOAT_EQ(cm.C[0], 440.f / 48000.f);
    EXPECT_EQ(cm.C[1], 0.3f);
    cm.Reset();
    make(100.f, 1.f, fut_legacy_ladder, 0);  // w capped at 0.187
    const float g = static_cast<float>(1 - std::exp(-2 * M_PI * 0.187));
    EXPECT_FLOAT_EQ(cm.C[1], g);
    EXPECT_FLOAT_EQ(cm.C[2], std::min(2.15f, 0.5f / (g * g * g * g)));
    EXPECT_FLOAT_EQ(cm.C[0], 3.f / (3.f - cm.C[2]));
}

TEST_F(MakerTest, CombSets) {
    struct Case {
        float cutoff;
        int type, subtype;
        float delay, feedback, dry, wet;
    };
    for (auto c : {Case{200.f, fut_comb_pos, 0, 12.f, 0.7f, 0.5f, 0.5f},
                   Case{-200.f, fut_comb_neg, 1, 4084.f, -0.7f, 0.f, 1.f},
                   Case{0.f, fut_comb_pos, 1, 48000.f / 440.f, 0.7f, 0.f, 1.f}}) {
        cm.Reset();
        make(c.cutoff, 0.7f, c.type, c.subtype);
        EXPECT_NEAR(cm.C[0], c.delay, 1e-3f);
        EXPECT_EQ(cm.C[1], c.feedback);
        EXPECT_EQ(cm.C[2], c.dry);
        EXPECT_EQ(cm.C[3], c.wet);
    }
    cm.Reset();
    make(0.f, 5.f, fut_comb_neg, 0);
    EXPECT_EQ(cm.C[1], -1.f);
}

TEST_F(MakerTest, CombIsSixSamplesShorterWhenThePatchSaysItIsNotCorrectlyTuned) {
    BrevoStorage storage{brevotest::testConfig()};
    FilterCoefficientMaker<BrevoStorage> s;
    s.sampleRate = 48000.f;
    s.sampleRateInv = 1.f / 48000.f;
    s.MakeCoeffs(0.f, 0.f, fut_comb_pos, 0, &storage, false);
    const float tuned = s.C[0];
    EXPECT_NEAR(tuned, 48000.f / 440.f, 0.01f);
    storage.getPatch().correctlyTunedCombFilter = false;
    s.Reset();
    s.MakeCoeffs(0.f, 0.f, fut_comb_pos, 0, &storage, false);
    EXPECT_FLOAT_EQ(s.C[0], tuned - 6.f);
}

TEST_F(MakerTest, NotchAndAllpassDamping) {
    // Through the lattice: k2 = a2 / a0 = (1 - alpha) / (1 + alpha), so alpha = (1 - k2) / (1 + k2).
    auto alphaOf = [&](int type, int subtype, float reso) {
        cm.Reset();
        make(0.f, reso, type, subtype);
        return (1 - cm.C[1]) / (1 + cm.C[1]);
    };
    float s, c;
    Basic().note_to_omega_ignoring_tuning(0.f, s, c, 48000.f);
    EXPECT_NEAR(alphaOf(fut_notch12, 1, 1.f), s * 0.01f, 1e-5f);
    EXPECT_NEAR(alphaOf(fut_notch12, 0, 1.f), s * 0.01f, 1e-5f);
    EXPECT_NEAR(alphaOf(fut_notch24, 1, 0.f), s * 1.f, 1e-5f);
    EXPECT_NEAR(alphaOf(fut_notch24, 0, 0.f), s * 2.5f, 1e-5f);
    EXPECT_NEAR(alphaOf(fut_apf, 0, 0.f), s * 2.5f, 1e-5f);
    EXPECT_EQ(cm.C[7], 0.005f);
}

TEST_F(MakerTest, LatticeAndCoupledFormsReproduceTheBiquad) {
    // A biquad's DC gain: (b0 + b1 + b2) / (1 + a1 + a2); the lattice taps give it back.
    const double a0 = 1.3, a1 = -1.6, a2 = 0.7, b0 = 0.05, b1 = 0.1, b2 = 0.05;
    cm.ToNormalizedLattice(1 / a0, a1, a2, b0, b1, b2, 0.25);
    EXPECT_NEAR(cm.C[1], a2 / a0, 1e-7);
    EXPECT_NEAR(cm.C[0], (a1 / a0) / (1 + a2 / a0), 1e-7);
    EXPECT_NEAR(cm.C[6], b2 / a0, 1e-7);
    EXPECT_EQ(cm.C[7], 0.25f);
    cm.Reset();
    cm.ToCoupledForm(1 / a0, a1, a2, b0, b1, b2, 0.5);
    EXPECT_NEAR(cm.C[0], -a1 / a0 / 2, 1e-7);
    EXPECT_NEAR(cm.C[1], 0.5 * std::sqrt(4 * a2 / a0 - (a1 / a0) * (a1 / a0)), 1e-7);
    EXPECT_EQ(cm.C[2], 1.f);
    EXPECT_NEAR(cm.C[6], b0 / a0, 1e-7);
    cm.Reset();
    cm.ToCoupledForm(1, -2, 1, 1, 0, 0, 0);  // a double real pole: the imaginary part is held at 2^-20
    EXPECT_EQ(cm.C[1], 9.5367431640625e-07f);
}

TEST_F(MakerTest, RetuningFollowsTheActiveTuningOnly) {
    BrevoStorage storage{brevotest::testConfig()};
    FilterCoefficientMaker<BrevoStorage> s;
    s.MakeCoeffs(-30.f, 0.f, fut_snh, 0, &storage, true);
    const float standard = s.C[0];
    s.Reset();
    storage.tuningIsStandard = false;
    storage.currentTuning.log_pitch_table[256 + 39] = 40.0 / 12.0;  // note 39 played as note 40
    s.MakeCoeffs(-30.f, 0.f, fut_snh, 0, &storage, false);
    EXPECT_EQ(s.C[0], standard);
    s.Reset();
    s.MakeCoeffs(-30.f, 0.f, fut_snh, 0, &storage, true);
    EXPECT_NEAR(s.C[0] / standard, std::pow(2.0, 1.0 / 12), 1e-3);
}

TEST_F(MakerTest, StorageMakerWithoutAProviderComputesDirectly) {
    FilterCoefficientMaker<BrevoStorage> s;
    s.sampleRate = 48000.f;
    s.sampleRateInv = 1.f / 48000.f;
    s.MakeCoeffs(0.f, 0.f, fut_snh, 0, nullptr, true);
    EXPECT_FLOAT_EQ(s.C[0], 440.f / 48000.f);
    s.Reset();
    s.MakeCoeffs(0.f, 0.f, fut_comb_pos, 0, nullptr, false);
    EXPECT_NEAR(s.C[0], 48000.f / 440.f, 0.01f);
}

TEST_F(MakerTest, TypesOutsideTheRangeChangeNothing) {
    make(0.f, 0.5f, fut_lp12, 0);
    const float before = cm.targetC[0];
    make(10.f, 0.5f, fut_none, 0);
    make(10.f, 0.5f, FilterType(40), 0);
    EXPECT_EQ(cm.targetC[0], before);
}

}  // namespace
