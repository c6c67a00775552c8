#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "filters/ModelFilterUnits.h"

namespace {

using namespace vlk::filters;
using filtertest::Filter;

TEST(DiodeLadderFilter, CoefficientsClampTheCutoffAndResonance) {
    Filter high(fut_diode_ladder, 3, 100.f, 2.f), low(fut_diode_ladder, 3, -150.f, -1.f);
    const float x = 3.14159265f * 14400.f / 48000.f;
    EXPECT_NEAR(high.maker.C[2], std::tan(x), 1e-5f);
    EXPECT_EQ(high.maker.C[7], 16.f);
    EXPECT_NEAR(low.maker.C[2], std::tan(3.14159265f * 5.f / 48000.f), 1e-8f);
    EXPECT_EQ(low.maker.C[7], 0.f);
    const float G = high.maker.C[2];
    EXPECT_FLOAT_EQ(high.maker.C[0], G / (1 + G));
    EXPECT_FLOAT_EQ(high.maker.C[1], high.maker.C[3] * high.maker.C[4] * high.maker.C[5] * high.maker.C[6]);
}

TEST(DiodeLadderFilter, LowPassesAndResonatesAtFullResonance) {
    Filter lp(fut_diode_ladder, 3, -20.f, 0.f);  // about 139 Hz
    EXPECT_GT(lp.toneGain(20.f), 0.5f);
    EXPECT_LT(lp.toneGain(5000.f), 1e-3f);
    Filter res(fut_diode_ladder, 3, 0.f, 1.f), flat(fut_diode_ladder, 3, 0.f, 0.f);
    EXPECT_GT(res.toneGain(440.f), 3.f * flat.toneGain(440.f));
}

TEST(DiodeLadderFilter, SubtypeChangesOnlyTheTapAndGain) {
    Filter a(fut_diode_ladder, 0, 10.f, 0.5f), b(fut_diode_ladder, 3, 10.f, 0.5f);
    for (int i = 0; i < 200; ++i) {
        const float x = std::sin(0.1f * i);
        a.step(x);
        b.step(x);
        for (int r = 0; r < 6; ++r)
            ASSERT_EQ(filtertest::lane0(a.record.state.R[r]), filtertest::lane0(b.record.state.R[r]));
    }
}

}  // namespace
