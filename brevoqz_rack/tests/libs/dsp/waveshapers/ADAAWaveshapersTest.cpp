#include <gtest/gtest.h>

#include <cmath>

#include "WaveshaperTestSupport.h"
#include "waveshapers/FolderADAA.h"

namespace {

using namespace vlk::waveshapers;
using wstest::Shaper;
using zazivi::simd::lane;

TEST(ADAAWaveshapers, FirstCallFallsBackToTheFunction) {
    Shaper full(wst_fwrectify);
    EXPECT_EQ(full(0.25f, 2.f), 0.5f);
    EXPECT_EQ(lane(full.state.registers[0], 0), 0.5f);
    EXPECT_EQ(lane(full.state.registers[1], 0), 0.125f);
}

TEST(ADAAWaveshapers, ConstantInputGivesTheFunction) {
    Shaper pos(wst_poswav), neg(wst_negwav), fold(wst_singlefold);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pos(-0.3f), 0.f);
        EXPECT_FLOAT_EQ(neg(-0.3f), -0.3f);
        EXPECT_FLOAT_EQ(fold(0.35f), -0.5f);
    }
    Shaper outside(wst_singlefold);
    EXPECT_EQ(outside(10.f), 0.f);
    EXPECT_EQ(outside(-12.f), 0.f);
}

TEST(ADAAWaveshapers, StepsUseTheDifferenceQuotientWhenWellConditioned) {
    Shaper full(wst_fwrectify);
    full(0.f);
    EXPECT_NEAR(full(1.f), 0.5f, 1e-5f);  // (F(1) - F(0)) / 1, not |1|
    // Steps across zero, where |x| and the quotient differ by half.
    struct Case {
        float from, to;
        bool quotient;
    };
    const float tol = 1e-4f, under = 0.99e-4f;
    for (auto c : {Case{-tol / 2, tol / 2, true}, Case{tol / 2, -tol / 2, true},
                   Case{-under / 2, under / 2, false}, Case{under / 2, -under / 2, false}}) {
        Shaper s(wst_fwrectify);
        s(c.from);
        const float y = s(c.to);
        if (c.quotient) {
            EXPECT_NEAR(y, std::fabs(c.to) / 2, 1e-8f) << c.to;
        } else {
            EXPECT_EQ(y, std::fabs(c.to)) << c.to;
        }
    }
}

TEST(ADAAWaveshapers, SoftRectifierDecaysThroughItsDCBlocker) {
    Shaper s(wst_softrect);
    EXPECT_NEAR(s(0.f), -28.f / 36.f, 1e-4f);
    const float second = s(0.f);
    EXPECT_GT(second, -28.f / 36.f);
    EXPECT_LT(second, 0.f);
    EXPECT_NEAR(lane(s.state.registers[3], 0), -1.f + 0.9999f * -1.f + 1.f, 1e-5f);
}

TEST(FolderADAA, WestCoastOffsetsAndSlopes) {
    const float x[14] = {-10.f,        -2.f,         -1.0919092f, -0.8158816f, -0.5986599f,
                         -0.35983598f, -0.11981198f, 0.11981198f, 0.35983598f, 0.5986599f,
                         0.8158816f,   1.0919092f,   2.f,         10.f};
    const float y[14] = {1.f,        0.9f,        -0.67976564f, 0.530966f,   -0.6255507f,
                         0.5991799f, -0.5990599f, 0.5990599f,   -0.5991799f, 0.6255507f,
                         -0.530966f, 0.67976564f, -0.9f,        -1.f};
    const FolderADAA<14> f(x, y);
    const float offsets[14] = {10.f,      9.4f,      6.957754f, 8.112665f, 7.294695f, 7.881645f, 7.594278f,
                               7.594278f, 7.881645f, 7.294695f, 8.112665f, 6.957754f, 9.4f,      10.f};
    for (int k = 0; k < 14; ++k) EXPECT_NEAR(f.segmentOffset[k], offsets[k], 2e-5f) << k;
    const float slopes[7] = {-0.0125f, -1.739656f, 4.38627f, -5.324131f, 5.128174f, -4.992167f, 4.999999f};
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(f.segmentSlope[k], slopes[k], 2e-5f) << k;
    // The antiderivative is continuous at every breakpoint.
    for (int k = 1; k < 13; ++k) {
        __m128 fl, Fl, fr, Fr;
        f.evaluate(_mm_set1_ps(std::nextafter(x[k], -100.f)), fl, Fl);
        f.evaluate(_mm_set1_ps(x[k]), fr, Fr);
        EXPECT_NEAR(lane(Fl, 0), lane(Fr, 0), 1e-4f) << k;
    }
}

}  // namespace
