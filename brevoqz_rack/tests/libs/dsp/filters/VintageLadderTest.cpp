#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "filters/ModelFilterUnits.h"

namespace {

using namespace vlk::filters;
using filtertest::Filter;

TEST(VintageLadder, CoefficientsBySubtype) {
    Filter t1(fut_vintage_ladder, 0, 0.f, 2.f), t1c(fut_vintage_ladder, 1, 0.f, 2.f);
    EXPECT_FLOAT_EQ(t1.maker.C[0], 2.f * 3.14159265f * 440.f);
    EXPECT_EQ(t1.maker.C[1], 4.5f);
    EXPECT_EQ(t1.maker.C[2], 0.f);
    EXPECT_EQ(t1c.maker.C[2], 0.666f);
    Filter t2(fut_vintage_ladder, 2, 100.f, 1.f), t2c(fut_vintage_ladder, 3, 100.f, 1.f);
    EXPECT_EQ(t2.maker.C[1], 0.9925f);
    EXPECT_EQ(t2c.maker.C[1], 0.944f);
    EXPECT_FLOAT_EQ(t2.maker.C[2], 0.3f);  // the cutoff clamp keeps fc at 0.3
    EXPECT_EQ(t2c.maker.C[3], 0.5f);
    Filter none(fut_vintage_ladder, 4, 0.f, 0.5f);
    EXPECT_EQ(none.maker.C[0], 0.f);
    EXPECT_EQ(none.unit, nullptr);
}

TEST(VintageLadder, BothModelsLowPass) {
    for (int s = 0; s < 4; ++s) {
        Filter f(fut_vintage_ladder, s, -20.f, 0.f);
        EXPECT_GT(f.toneGain(20.f), 0.4f) << s;
        EXPECT_LT(f.toneGain(8000.f), 0.01f) << s;
    }
}

TEST(VintageLadder, RungeKuttaAdvancesFourSubstepsForZeroInput) {
    Filter f(fut_vintage_ladder, 0, 0.f, 0.f);
    f.record.state.dC[0] = _mm_set1_ps(4.f);
    f.step(1.f);
    const float s3 = filtertest::lane0(f.record.state.R[3]);
    f.step(0.f);
    EXPECT_NE(filtertest::lane0(f.record.state.R[3]), s3);  // the state keeps moving without input
    EXPECT_FLOAT_EQ(filtertest::lane0(f.record.state.C[0]), 2.f * 3.14159265f * 440.f + 8.f);
}

TEST(VintageLadder, HuovOutputAveragesTheLastTwoStageValues) {
    Filter f(fut_vintage_ladder, 2, 0.f, 0.5f);
    for (int i = 0; i < 10; ++i) f.step(std::sin(0.3f * i));
    const float d4 = filtertest::lane0(f.record.state.R[11]);
    EXPECT_EQ(d4, filtertest::lane0(f.record.state.R[3]));
    EXPECT_EQ(filtertest::lane0(f.record.state.R[10]), filtertest::lane0(f.record.state.R[3]));
}

}  // namespace
