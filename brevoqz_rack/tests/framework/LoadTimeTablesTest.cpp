// The constants and tables the plug-in builds while it loads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "basic_blocks/NonlinLUT.h"
#include "basic_blocks/mechanics/SimdConstants.h"
#include "filters/OXBOWFilterConstants.h"

namespace {

float expectedEntry(float x) {
    return static_cast<float>(2e-9 * static_cast<double>(std::pow(std::fabs(x), 0.33f)));
}

float lane(__m128 v, int i) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[i];
}

}  // namespace

TEST(BbdNonlinLUT, CoversMinusFiveToFiveInSteps) {
    ASSERT_EQ(bbdNonlinLUT.table.size(), 65536u);
    EXPECT_EQ(bbdNonlinLUT.lo, -5.f);
    EXPECT_FLOAT_EQ(bbdNonlinLUT.scale, 6553.6f);
    EXPECT_EQ(bbdNonlinLUT.table[0], expectedEntry(-5.f));
    EXPECT_EQ(bbdNonlinLUT.table[32768], 0.f);
    EXPECT_EQ(bbdNonlinLUT.table[65535], expectedEntry(65535.f / 6553.6f - 5.f));
    // Symmetric about the middle: the law depends on |x| only.
    EXPECT_EQ(bbdNonlinLUT.table[32768 - 100], bbdNonlinLUT.table[32768 + 100]);
}

TEST(NonlinLUT, OtherBoundsAndAnEmptyTable) {
    NonlinLUT small(0.f, 1.f, 4);
    ASSERT_EQ(small.table.size(), 4u);
    EXPECT_EQ(small.scale, 4.f);
    EXPECT_EQ(small.table[0], 0.f);
    EXPECT_EQ(small.table[2], expectedEntry(0.5f));

    NonlinLUT empty(-5.f, 5.f, 0);
    EXPECT_TRUE(empty.table.empty());
    EXPECT_EQ(empty.scale, 0.f);
    EXPECT_EQ(empty.lo, -5.f);
}

TEST(FourLaneConstants, SameValueInEveryLane) {
    using namespace vlk::filters::OXBOWFilter;
    const struct {
        __m128 v;
        float value;
    } cases[] = {{zero, 0.f},
                 {nine_two_zero, 0.00920833f},
                 {zero_zero_five, 0.05f},
                 {one_zero_three, 0.0103592f},
                 {eight_seven_six, 0.0876f},
                 {one_eight_five, 0.185f},
                 {one_three_five, 1.035f},
                 {zero_four_five, 0.45f},
                 {zero_five, 0.5f},
                 {one, 1.f},
                 {two, 2.f},
                 {three, 3.f},
                 {gainAdjustment2Pole, 0.74f},
                 {gainAdjustment4Pole, 0.6f}};
    for (const auto& c : cases)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(lane(c.v, i), c.value);

    const __m128 x = _mm_setr_ps(-1.5f, 2.f, -0.f, -1e30f);
    const __m128 a = _mm_and_ps(x, vlk::basic_blocks::mechanics::m128_mask_absval);
    EXPECT_EQ(lane(a, 0), 1.5f);
    EXPECT_EQ(lane(a, 1), 2.f);
    EXPECT_FALSE(std::signbit(lane(a, 2)));
    EXPECT_EQ(lane(a, 3), 1e30f);
}

TEST(LoadTimeTexts, SlotNamesAndTheSkipSentinel) {
    const char* expected[] = {
        "fx/a/1", "fx/a/2", "fx/b/1", "fx/b/2", "fx/send/1", "fx/send/2", "fx/global/1", "fx/global/2",
        "fx/a/3", "fx/a/4", "fx/b/3", "fx/b/4", "fx/send/3", "fx/send/4", "fx/global/3", "fx/global/4"};
    for (int i = 0; i < 16; ++i) EXPECT_STREQ(fxslot_shortoscname[i], expected[i]) << i;
    EXPECT_EQ(BrevoStorage::skipPatchLoadDataPathSentinel, "<SKIP-PATCH-SENTINEL>");
}
