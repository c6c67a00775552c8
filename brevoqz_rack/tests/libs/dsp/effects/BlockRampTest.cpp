#include "effects/BlockRamp.h"

#include <gtest/gtest.h>

namespace {

using vlk::effects::core::BlockRamp;
using vlk::effects::core::StepRamp;

TEST(BlockRamp, SmoothedTargetRampsAQuarterOfTheWayAcrossTheBlock) {
    BlockRamp r;
    r.setTargetSmoothed(1.f);
    for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(r.ramp[k], 0.03125f * (k + 1)) << k;
    EXPECT_FLOAT_EQ(r.target, 0.25f);
    EXPECT_FLOAT_EQ(r.target, 0.25f);
    r.setTargetSmoothed(1.f);  // from 0.25 to 0.4375
    EXPECT_FLOAT_EQ(r.ramp[0], 0.25f + 0.1875f / 8);
    EXPECT_FLOAT_EQ(r.ramp[7], 0.4375f);
    r.instantize();
    for (float x : r.ramp) EXPECT_FLOAT_EQ(x, 0.4375f);
}

TEST(BlockRamp, DirectTargetRampsAllTheWay) {
    BlockRamp r;
    r.setTarget(0.5f);
    r.setTarget(1.f);
    for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(r.ramp[k], 0.5f + 0.5f * (k + 1) / 8) << k;
    EXPECT_FLOAT_EQ(r.target, 1.f);
}

TEST(BlockRamp, ScalesAndCrossfadesStereoBlocksAlongTheRamp) {
    BlockRamp r;
    r.setTarget(1.f);  // 0.125 .. 1
    float L[8], R[8], wetL[8], wetR[8];
    for (int k = 0; k < 8; ++k) {
        L[k] = 2.f;
        R[k] = -4.f;
        wetL[k] = 10.f;
        wetR[k] = 20.f;
    }
    r.crossfadeStereo(L, R, wetL, wetR);
    for (int k = 0; k < 8; ++k) {
        const float w = 0.125f * (k + 1);
        EXPECT_EQ(L[k], 2.f * (1.f - w) + 10.f * w) << k;
        EXPECT_EQ(R[k], -4.f * (1.f - w) + 20.f * w) << k;
    }
    EXPECT_EQ(L[7], 10.f);  // the block ends fully wet
    r.setTarget(-1.f);      // a negative mix: twice the dry less the wet at the end
    for (int k = 0; k < 8; ++k) L[k] = R[k] = 1.f;
    r.crossfadeStereo(L, R, wetL, wetR);
    EXPECT_EQ(L[7], 2.f - 10.f);
    r.scaleStereo(wetL, wetR);
    EXPECT_EQ(wetL[0], 10.f * 0.75f);
    EXPECT_EQ(wetR[7], -20.f);
}

TEST(StepRamp, ReadsThePreviousTargetThenStepsToTheNewOne) {
    StepRamp r;  // one eighth per sample
    r.newValue(1.f);
    EXPECT_FLOAT_EQ(r.value, 1.f);  // the first value is taken at once
    EXPECT_FLOAT_EQ(r.step, 0.f);
    r.newValue(2.f);
    float seen[8];
    for (float& s : seen) {
        s = r.value;
        r.advance();
    }
    EXPECT_FLOAT_EQ(seen[0], 1.f);
    EXPECT_FLOAT_EQ(seen[7], 1.875f);
    EXPECT_FLOAT_EQ(r.value, 2.f);
}

}  // namespace
