#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "filters/ModelFilterUnits.h"

namespace {

using namespace vlk::filters;
using filtertest::Filter;

TEST(K35Filter, SaturationSlotsBySubtype) {
    struct Case {
        int subtype;
        float saturation, m;
    };
    for (auto c :
         {Case{0, 0.f, 0.f}, Case{1, 1.f, 1.f}, Case{4, 4.f, 1.f}, Case{7, 4.f, 1.f}, Case{-3, 0.f, 0.f}}) {
        Filter f(fut_k35_lp, c.subtype, 0.f, 0.5f);
        EXPECT_EQ(f.maker.C[5], c.saturation) << c.subtype;
        EXPECT_EQ(f.maker.C[6], c.m);
        EXPECT_EQ(f.maker.C[7], 1.f - c.m);
    }
}

TEST(K35Filter, LowAndHighPassShareAllButTheFeedbackFactors) {
    Filter lp(fut_k35_lp, 2, 5.f, 0.7f), hp(fut_k35_hp, 2, 5.f, 0.7f);
    for (int k : {0, 3, 4, 5, 6, 7}) EXPECT_EQ(lp.maker.C[k], hp.maker.C[k]) << k;
    EXPECT_NE(lp.maker.C[1], hp.maker.C[1]);
    Filter zero(fut_k35_lp, 0, 5.f, 0.f), over(fut_k35_lp, 0, 5.f, 3.f);
    EXPECT_FLOAT_EQ(zero.maker.C[3], 0.01f);
    EXPECT_FLOAT_EQ(over.maker.C[3], 1.96f);
}

TEST(K35Filter, ResponsesOnEitherSideOfTheCutoff) {
    Filter lp(fut_k35_lp, 0, -20.f, 0.f), hp(fut_k35_hp, 0, 20.f, 0.f);
    EXPECT_GT(lp.toneGain(30.f), 0.8f);
    EXPECT_LT(lp.toneGain(8000.f), 0.01f);
    EXPECT_LT(hp.toneGain(30.f), 0.03f);  // without resonance the loop is all but open: one pole
    EXPECT_GT(hp.toneGain(12000.f), 0.8f);
}

TEST(K35Filter, ExtremeSaturationBoundsALoudInput) {
    Filter clean(fut_k35_lp, 0, 20.f, 0.9f), driven(fut_k35_lp, 4, 20.f, 0.9f);
    EXPECT_LT(driven.toneGain(300.f, 3.f), clean.toneGain(300.f, 3.f));
}

}  // namespace
