#include <gtest/gtest.h>

#include <cmath>

#include "FilterTestSupport.h"
#include "filters/CutoffWarp.h"
#include "filters/ModelFilterUnits.h"
#include "filters/WarpSaturators.h"

namespace {

using namespace vlk::filters;
using filtertest::Filter;
using filtertest::lane0;
using zazivi::simd::lane;

TEST(CutoffWarp, WorkedExampleAt440Hz) {
    Filter lp(fut_cutoffwarp_lp, 0, 0.f, 0.5f), hp(fut_cutoffwarp_hp, 0, 0.f, 0.5f);
    EXPECT_NEAR(lp.maker.C[0], -1.972525f, 2e-6f);
    EXPECT_NEAR(lp.maker.C[1], 0.975801f, 2e-6f);
    EXPECT_NEAR(lp.maker.C[2], 0.000819f, 1e-6f);
    EXPECT_NEAR(lp.maker.C[3], 0.001638f, 1e-6f);
    EXPECT_EQ(lp.maker.C[2], lp.maker.C[4]);
    EXPECT_NEAR(lp.maker.C[5], 2.28634f, 1e-4f);
    EXPECT_NEAR(hp.maker.C[2], 0.987081f, 2e-6f);
    EXPECT_NEAR(hp.maker.C[3], -1.974163f, 2e-6f);
    EXPECT_NEAR(hp.maker.C[5], 1.53557f, 1e-4f);
}

TEST(CutoffWarp, OutputGains) {
    struct Case {
        int type, subtype;
        float cutoff, reso, gain;
    };
    for (auto c :
         {Case{fut_cutoffwarp_lp, 0, -150.f, 0.5f, 3.0582f}, Case{fut_cutoffwarp_lp, 0, 100.f, 0.5f, 1.6131f},
          Case{fut_cutoffwarp_hp, 0, 100.f, 0.5f, 1.6798f},
          Case{fut_cutoffwarp_lp, 8, 100.f, 0.f, 0.776856f / std::pow(0.6f, 0.1f) * 3.1623f},
          Case{fut_cutoffwarp_hp, 8, 100.f, 0.2f, 0.776856f / std::pow(0.4f, 0.1f) * 1.6903f},
          Case{fut_cutoffwarp_n, 5, 0.f, 0.5f, 1.f}, Case{fut_cutoffwarp_bp, 11, 0.f, 0.5f, 1.f},
          Case{fut_cutoffwarp_ap, 2, 0.f, 0.5f, 1.f},
          // saved state may hold any subtype: the compensation table is never read past its end
          Case{fut_cutoffwarp_lp, 40, -150.f, 0.5f, 0.471714f / std::sqrt(0.5f) * std::pow(0.001f, -0.1f)}}) {
        Filter f(c.type, c.subtype, c.cutoff, c.reso);
        EXPECT_NEAR(f.maker.C[5], c.gain, 2e-3f) << c.type << "/" << c.subtype;
    }
}

TEST(CutoffWarp, FirstSampleAndUntouchedRegisters) {
    Filter f(fut_cutoffwarp_bp, 0, 0.f, 0.3f);
    for (int r = 2; r < 16; ++r) f.record.state.R[r] = _mm_set1_ps(float(r));
    EXPECT_FLOAT_EQ(f.step(0.5f), f.maker.C[5] * f.maker.C[2] * 0.5f);
    for (int r = 2; r < 16; ++r) EXPECT_EQ(lane0(f.record.state.R[r]), float(r));
    EXPECT_EQ(lane0(f.record.state.C[6]), 0.f);
}

TEST(CutoffWarp, LargeInputIsNotClippedOnTheOutputPath) {
    Filter f(fut_cutoffwarp_ap, 4, 0.f, 0.f);
    EXPECT_FLOAT_EQ(f.step(100.f), 100.f * f.maker.C[2]);
}

// Only the feedback is saturated, so a section passes its input on through its zeros, whose gains
// sum to 4 for the notch and the all-pass near a low cutoff, plus at most 3 from the saturated
// feedback; a signal alternating every sample meets all of it. Four sections in a row stay within
// 4^4 x + 3 (4^3 + 4^2 + 4 + 1) and come close to it: bounded, however loud.
TEST(CutoffWarp, FourSectionsLiftAnAlternatingSignalByUpToFourEach) {
    const float in = 16.f, bound = 256.f * in + 3.f * 85.f;
    for (int type : {fut_cutoffwarp_n, fut_cutoffwarp_ap}) {
        for (int subtype : {3, 7, 11}) {
            Filter f(type, subtype, -100.f, 1.f);
            float peak = 0.f;
            for (int i = 0; i < 4800; ++i) peak = std::max(peak, std::fabs(f.step(i % 2 ? in : -in)));
            EXPECT_LE(peak, bound * 1.0001f) << type << " " << subtype;
            EXPECT_GE(peak, 0.9f * 256.f * in) << type << " " << subtype;
        }
    }
}

TEST(WarpSaturators, LimitsAndJoints) {
    const __m128 big = _mm_setr_ps(-50.f, 50.f, 5.f, -1.5f);
    const __m128 t = warp::saturate<warp::sat_tanh>(big);
    EXPECT_NEAR(lane(t, 0), -1.00001f, 2e-5f);
    EXPECT_EQ(lane(t, 1), lane(t, 2));
    const __m128 s = warp::saturate<warp::sat_soft>(big);
    EXPECT_EQ(lane(s, 0), -1.f);
    EXPECT_EQ(lane(s, 1), 1.f);
    EXPECT_EQ(lane(s, 3), -1.f);
    const __m128 o = warp::saturate<warp::sat_ojd>(_mm_setr_ps(-1.7f, -0.3f, 0.9f, 1.1f));
    EXPECT_EQ(lane(o, 0), -1.f);
    EXPECT_FLOAT_EQ(lane(o, 1), -0.3f);
    EXPECT_FLOAT_EQ(lane(o, 2), 0.9f);
    EXPECT_EQ(lane(o, 3), 1.f);
    const __m128 inside =
        warp::saturate<warp::sat_ojd>(_mm_setr_ps(-1.69999f, -0.30001f, 0.90001f, 1.09999f));
    EXPECT_NEAR(lane(inside, 0), -1.f, 1e-4f);
    EXPECT_NEAR(lane(inside, 1), -0.3f, 1e-4f);
    EXPECT_NEAR(lane(inside, 2), 0.9f, 1e-4f);
    EXPECT_NEAR(lane(inside, 3), 1.f, 1e-4f);
    EXPECT_EQ(lane(warp::saturate<warp::sat_ojd>(_mm_set1_ps(0.5f)), 0), 0.5f);
}

TEST(ResonanceWarp, RegistersStayWithinTheSaturatorLimits) {
    for (int subtype : {0, 3, 4, 7}) {
        Filter f(fut_reswarp_lp, subtype, 10.f, 1.f);
        const int sections = (subtype & 3) + 1;
        const float limit = subtype < 4 ? 1.00002f : 1.f;
        for (int i = 0; i < 3000; ++i) {
            f.step(20.f * std::sin(0.02f * i));
            for (int r = 0; r < 2 * sections; ++r) ASSERT_LE(std::fabs(lane0(f.record.state.R[r])), limit);
        }
        for (int r = 2 * sections; r < 16; ++r) EXPECT_EQ(lane0(f.record.state.R[r]), 0.f);
    }
}

TEST(ResonanceWarp, SmallSignalsGetTheLinearResponse) {
    Filter lp(fut_reswarp_lp, 1, -10.f, 0.5f), hp(fut_reswarp_hp, 1, -10.f, 0.5f);
    EXPECT_NEAR(lp.toneGain(10.f, 0.01f), 1.f, 0.01f);
    EXPECT_LT(lp.toneGain(10000.f, 0.01f), 1e-3f);
    EXPECT_NEAR(hp.toneGain(20000.f, 0.01f), 1.f, 0.05f);
    // The subtype does not change the coefficients.
    Filter a(fut_reswarp_bp, 0, 3.f, 0.4f), b(fut_reswarp_bp, 7, 3.f, 0.4f);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(a.maker.C[k], b.maker.C[k]);
    EXPECT_EQ(a.maker.C[5], 0.f);
}

}  // namespace
