#include <gtest/gtest.h>

#include <cmath>

#include "FilterTestSupport.h"
#include "filters/FilterUnits.h"

namespace {

using namespace vlk::filters;
using filtertest::lane0;
using filtertest::Record;

TEST(StateVariableUnits, LowPassSettlesToItsInputWithoutDrive) {
    for (FilterUnitFn fn : {SVFLP12Aquad, SVFLP24Aquad}) {
        Record r;
        r.setC({0.2f, 0.5f, 0.f, 1.f, 0, 0, 0, 0});
        const float first = lane0(r.run(fn, 1.f));
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(lane0(r.state.R[i]), 0.f);  // the cleared scale zeroes the first state
        EXPECT_NE(first, 0.f);
        float y = 0;
        for (int i = 0; i < 4000; ++i) y = lane0(r.run(fn, 1.f));
        EXPECT_NEAR(y, 1.f, 1e-4f);
        EXPECT_EQ(lane0(r.state.R[2]), 1.f);
    }
}

TEST(StateVariableUnits, DampingScaleNeverFallsBelowATenth) {
    for (FilterUnitFn fn : {SVFBP12Aquad, SVFHP24Aquad}) {
        Record r;
        r.setC({0.5f, 0.f, 10.f, 1.f, 0, 0, 0, 0});
        for (int i = 0; i < 2000; ++i) {
            r.run(fn, (i % 20 < 10) ? 50.f : -50.f);
            ASSERT_GE(lane0(r.state.R[2]), 0.1f);
        }
    }
}

TEST(FilterUnits, CoefficientsMoveByTheirIncrementOnEveryCall) {
    struct Case {
        FilterUnitFn fn;
        int firstSlot, lastSlot;
    };
    for (auto c :
         {Case{SVFLP12Aquad, 0, 3}, Case{SVFBP24Aquad, 0, 3}, Case{IIR12Bquad, 0, 7}, Case{IIR24Bquad, 0, 7},
          Case{IIR24CFCquad, 4, 7}, Case{LPMOOGquad<2>, 0, 2}, Case{SNHquad, 0, 1}}) {
        Record r;
        r.setC({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.01f});
        for (int k = 0; k < 8; ++k) r.state.dC[k] = _mm_set1_ps(0.001f * (k + 1));
        for (int i = 0; i < 8; ++i) r.run(c.fn, 0.1f);
        for (int k = c.firstSlot; k <= c.lastSlot; ++k) {
            float expected = 0.1f * (k + 1);
            if (k == 7) expected = 0.01f;
            for (int i = 0; i < 8; ++i) expected += 0.001f * (k + 1);
            EXPECT_EQ(lane0(r.state.C[k]), expected) << k;
        }
        if (c.fn == IIR24CFCquad) {
            EXPECT_EQ(lane0(r.state.C[3]), 0.4f);  // C[3] is not read, not advanced
        }
    }
}

TEST(FilterUnits, LanesNeverMix) {
    for (FilterUnitFn fn : {SVFLP24Aquad, IIR12Bquad, IIR24CFCquad, LPMOOGquad<3>, SNHquad}) {
        Record a, b;
        for (Record* r : {&a, &b}) r->setC({0.3f, 0.4f, 0.2f, 0.9f, 0.5f, 0.3f, 0.2f, 0.01f});
        b.state.C[0] = _mm_setr_ps(0.3f, 0.3f, 0.9f, 0.3f);
        for (int i = 0; i < 64; ++i) {
            const float x = std::sin(0.3f * i);
            const __m128 ya = fn(&a.state, _mm_set1_ps(x));
            const __m128 yb = fn(&b.state, _mm_setr_ps(x, x, -3.f * x, x));
            for (int lane : {0, 1, 3}) ASSERT_EQ(zazivi::simd::lane(ya, lane), zazivi::simd::lane(yb, lane));
        }
    }
}

TEST(LatticeUnits, IdentityAndTwoSampleDelay) {
    Record r;
    r.setC({0, 0, 1, 1, 1, 0, 0, 0});
    for (float x : {0.5f, -1.f, 2.f}) EXPECT_EQ(lane0(r.run(IIR24Bquad, x)), x);

    Record d;
    d.setC({0, 0, 1, 1, 0, 0, 1, 0});
    std::vector<float> out;
    for (int i = 0; i < 8; ++i) out.push_back(lane0(d.run(IIR24Bquad, float(i + 1))));
    // Each section delays by two samples, but the first call's state update is scaled by zero.
    const std::vector<float> expected = {0, 0, 0, 0, 0, 2, 3, 4};
    EXPECT_EQ(out, expected);
}

TEST(LatticeUnits, TwelveDbUsesTheReflectionValuesFromBeforeTheIncrementForTheForwardPath) {
    Record r;
    r.setC({0, 0, 1, 1, 1, 0, 0, 0});
    r.state.R[2] = _mm_set1_ps(1.f);
    r.state.dC[2] = _mm_set1_ps(-0.5f);  // q1: 1 before, 0.5 after
    r.state.dC[4] = _mm_set1_ps(1.f);    // p0: 1 before, 2 after
    // f2 = x, f1 = q1(before) f2 = x, y = p0(after) f1 = 2x
    EXPECT_EQ(lane0(r.run(IIR12Bquad, 0.25f)), 0.5f);
    EXPECT_EQ(lane0(r.state.R[0]), 0.25f);
}

TEST(CoupledFormUnits, PassesInputWhileTheStateIntegrates) {
    Record r;
    r.setC({1, 0, 0.5f, 0, 0, 0, 1, 0});
    r.state.R[2] = _mm_set1_ps(1.f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lane0(r.run(IIR12CFCquad, 0.25f)), 0.25f);
    EXPECT_FLOAT_EQ(lane0(r.state.R[0]), 5 * 0.5f * 0.25f);
}

TEST(LegacyLadderUnit, SubtypePicksTheStageOfOneComputation) {
    Record a, b;
    for (Record* r : {&a, &b}) r->setC({1.2f, 0.3f, 1.5f, 0, 0, 0, 0, 0});
    for (int i = 0; i < 50; ++i) {
        const float x = std::sin(0.2f * i);
        const float y0 = lane0(a.run(LPMOOGquad<0>, x));
        const float y3 = lane0(b.run(LPMOOGquad<3>, x));
        ASSERT_EQ(y0, lane0(b.state.R[0]));
        ASSERT_EQ(y3, lane0(a.state.R[3]));
    }
    Record big;
    big.setC({1.f, 1.f, 0.f, 0, 0, 0, 0, 0});
    EXPECT_FLOAT_EQ(lane0(big.run(LPMOOGquad<0>, 1e6f)), 11.5f);
    EXPECT_FLOAT_EQ(lane0(big.run(LPMOOGquad<0>, -1e6f)), -11.5f);
}

TEST(SampleAndHoldUnit, HoldsEachValueForTheRateAndClips) {
    Record r;
    r.setC({0.25f, 0, 0, 0, 0, 0, 0, 0});
    std::vector<float> out;
    for (int i = 0; i < 12; ++i) out.push_back(lane0(r.run(SNHquad, 0.01f * i)));
    const std::vector<float> expected = {0.f,   0.f,   0.f,   0.f,   0.04f, 0.04f,
                                         0.04f, 0.04f, 0.08f, 0.08f, 0.08f, 0.08f};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(out[i], expected[i], 1e-4f) << i;
    Record c;
    c.setC({0.25f, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(lane0(c.run(SNHquad, 3.f)), 1.f);
}

}  // namespace
