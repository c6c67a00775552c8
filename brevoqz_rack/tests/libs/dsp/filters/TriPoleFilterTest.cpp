#include <gtest/gtest.h>

#include <cmath>

#include "FilterTestSupport.h"
#include "filters/ModelFilterUnits.h"
#include "filters/TriPoleFilter.h"

namespace {

using namespace vlk::filters;
using filtertest::Filter;
using filtertest::lane0;

TEST(TriPoleFilter, CoefficientsAt440Hz) {
    Filter f(fut_tripole, 5, 0.f, 0.f);
    const float expected[8] = {0.0591683f, 0.944137f, 0.0593580f, 0.943968f,
                               0.0592868f, 0.944031f, -2.f,       0.f};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(f.maker.C[k], expected[k], 2e-6f) << k;
    Filter low(fut_tripole, 0, -200.f, -1.f), lowest(fut_tripole, 0, -150.f, 0.f);
    EXPECT_EQ(low.maker.C[0], lowest.maker.C[0]);
    EXPECT_EQ(low.maker.C[6], -2.f);
    Filter high(fut_tripole, 0, 100.f, 3.f);
    EXPECT_NEAR(high.maker.C[4], 5.586f, 1e-3f);
    EXPECT_NEAR(high.maker.C[6], -1761.f, 1.f);
}

TEST(TriPoleFilter, ClipperKneeIsNotOdd) {
    const __m128 c = TriPoleFilter::clipper(_mm_setr_ps(7.5f, -7.5f, 7.49f, 1e6f));
    EXPECT_NEAR(zazivi::simd::lane(c, 0), 0.52058f, 1e-4f);
    EXPECT_NEAR(zazivi::simd::lane(c, 1), -0.51915f, 1e-4f);
    EXPECT_NEAR(zazivi::simd::lane(c, 2), 0.6666667f * 0.099f * 7.49f, 1e-6f);
    EXPECT_NEAR(zazivi::simd::lane(c, 3), 0.6666667f * 0.099f * 7.2f, 2e-3f);
}

TEST(TriPoleFilter, SilenceStaysSilent) {
    Filter f(fut_tripole, 10, 0.f, 0.8f);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(f.step(0.f), 0.f);
    for (int r = 0; r < 16; ++r) EXPECT_EQ(lane0(f.record.state.R[r]), 0.f);
}

TEST(TriPoleFilter, SubtypesWithTheSameModesShareTheirState) {
    Filter first(fut_tripole, 1, 5.f, 0.6f), second(fut_tripole, 5, 5.f, 0.6f),
        third(fut_tripole, 9, 5.f, 0.6f);
    for (int i = 0; i < 300; ++i) {
        const float x = 0.5f * std::sin(0.07f * i);
        const float a = first.step(x), b = second.step(x), c = third.step(x);
        const auto& R = third.record.state.R;
        ASSERT_EQ(a, 0.25f * lane0(R[0]));
        ASSERT_EQ(b, 0.25f * lane0(R[2]));
        ASSERT_EQ(c, 0.25f * lane0(R[6]));
        for (int r = 0; r < 8; ++r) ASSERT_EQ(lane0(first.record.state.R[r]), lane0(R[r]));
    }
    EXPECT_NE(lane0(third.record.state.R[6]), lane0(third.record.state.R[4]));  // y is not out3
}

TEST(TriPoleFilter, RegistersKeepTheLoopValueOfTwoSamplesBack) {
    Filter f(fut_tripole, 0, 0.f, 0.3f);
    f.step(0.4f);
    const float y1 = lane0(f.record.state.R[6]);
    f.step(0.2f);
    EXPECT_EQ(lane0(f.record.state.R[7]), y1);
    EXPECT_EQ(lane0(f.record.state.R[1]), 0.8f);
    EXPECT_EQ(lane0(f.record.state.C[7]), 0.f);
}

TEST(TriPoleFilter, TheClipperBoundsTheLoopForAnyInput) {
    for (int subtype : {0, 3, 8, 11}) {
        Filter f(fut_tripole, subtype, 20.f, 1.f);
        for (int i = 0; i < 4000; ++i) {
            const float y = f.step(10.f * std::sin(0.01f * i * i));
            ASSERT_TRUE(std::isfinite(y));
            ASSERT_LT(std::fabs(lane0(f.record.state.R[4])),
                      2.f);  // out3: a stage driven by the clipped loop
        }
    }
}

}  // namespace
