#include <gtest/gtest.h>

#include <cmath>

#include "WaveshaperTestSupport.h"
#include "waveshapers/WaveshaperTables.h"
#include "waveshapers/WaveshaperTypeNames.h"

namespace {

using namespace vlk::waveshapers;
using wstest::Shaper;

TEST(QuadWaveshaper, KernelsForTypesOneToFortyTwoOnly) {
    EXPECT_EQ(GetQuadWaveshaper(WaveshaperType(0)), nullptr);
    EXPECT_EQ(GetQuadWaveshaper(WaveshaperType(43)), nullptr);
    EXPECT_EQ(GetQuadWaveshaper(WaveshaperType(-1)), nullptr);
    for (int t = 1; t < n_ws_types; ++t) EXPECT_NE(GetQuadWaveshaper(WaveshaperType(t)), nullptr) << t;
    EXPECT_EQ((GetQuadWaveshaper(wst_fuzz)), (TableEval<FuzzTable<1>, 1024, CLIP, true>));
    EXPECT_EQ(GetQuadWaveshaper(wst_cheby3), (CHEBY_CORE<cheb3_kernel, true>));
    EXPECT_EQ(GetQuadWaveshaper(wst_medium), VORSAT);
    EXPECT_STREQ(wst_names[wst_softfold], "Soft Single Fold");
    EXPECT_STREQ(wst_names[wst_sin10xpb], "Sin 10x + x");
}

TEST(WaveshaperTables, GlobalTables) {
    const auto& T = globalWaveshaperTables.shapers;
    for (int t : {0, 6, 20, 42}) {
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(T[t][i], 0.f) << t;
    }
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(T[5][i], T[1][i]);
    EXPECT_NEAR(T[4][0], 0.f, 1.3e-16f);
    EXPECT_NEAR(T[4][512], 0.f, 1.3e-16f);
    EXPECT_FLOAT_EQ(T[4][768], 1.f);
    EXPECT_EQ(T[2][0], -1.f);
    EXPECT_FLOAT_EQ(T[2][512 + 32], 0.94698852f);
    EXPECT_NEAR(T[3][512], 9.6e-9f, 1e-9f);
    EXPECT_FLOAT_EQ(T[3][1023], 0.5122897f);
    EXPECT_FLOAT_EQ(T[3][512 - 32], -1.0267136f);
    EXPECT_FLOAT_EQ(T[3][0], -22.685661f);
}

TEST(WaveshaperLookups, CentredLookupSticksAtTheEnds) {
    Shaper sine(wst_sine);
    EXPECT_FLOAT_EQ(sine(1.f), 1.f);
    EXPECT_NEAR(sine(0.5f), 0.70710677f, 1e-6f);
    const auto& T = globalWaveshaperTables.shapers[wst_sine];
    EXPECT_FLOAT_EQ(sine(3.f), T[1022]);
    const float step = T[1023] - T[1022];
    EXPECT_NEAR(sine(4.f), T[1022], std::fabs(step));
    EXPECT_NEAR(sine(-4.f), T[0], std::fabs(T[1] - T[0]));
}

TEST(QuadWaveshaperState, StatefulKernelsClearTheFreshMask) {
    Shaper stateless(wst_hard), blocked(wst_cheby2), adaa(wst_fwrectify), table(wst_sinpx);
    for (Shaper* s : {&stateless, &blocked, &adaa, &table}) {
        EXPECT_TRUE(s->fresh());
        (*s)(0.3f);
    }
    EXPECT_TRUE(stateless.fresh());
    EXPECT_TRUE(table.fresh());
    EXPECT_FALSE(blocked.fresh());
    EXPECT_FALSE(adaa.fresh());
}

}  // namespace
