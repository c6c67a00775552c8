#include "SpindrelKnobMapping.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SpindrelKnobMapping, LengthRoundsAndClamps) {
    struct Case {
        float x;
        unsigned expected;
    };
    for (const Case& c : {Case{1.f - 31.f, 1}, Case{32.f + 31.f, 32}, Case{1.49f, 1}, Case{1.5f, 2},
                          Case{16.5f, 17}, Case{-0.5f, 1}, Case{kNaN, 1}, Case{1e30f, 32}, Case{-1e30f, 1}})
        EXPECT_EQ(spindrelLength(c.x), c.expected) << c.x;
}

TEST(SpindrelKnobMapping, HitsAreAFractionOfTheLength) {
    EXPECT_EQ(spindrelHitCount(0.5f, 7), 4u);  // 3.5 rounds away from zero
    EXPECT_EQ(spindrelHitCount(0.375f, 8), 3u);
    EXPECT_EQ(spindrelHitCount(-0.2f, 8), 0u);
    EXPECT_EQ(spindrelHitCount(1.7f, 8), 8u);
    EXPECT_EQ(spindrelHitCount(kNaN, 8), 0u);
}

TEST(SpindrelKnobMapping, ShiftWrapsByTheLength) {
    EXPECT_EQ(spindrelShift(31.f, 10), 1u);
    EXPECT_EQ(spindrelShift(9.6f, 10), 0u);
    EXPECT_EQ(spindrelShift(40.f, 10), 1u);
    EXPECT_EQ(spindrelShift(-3.f, 10), 0u);
    EXPECT_EQ(spindrelShift(3.f, 1), 0u);
    EXPECT_EQ(spindrelShift(kNaN, 5), 0u);
}

TEST(SpindrelKnobMapping, VariationIsAFractionOfTheRow) {
    EXPECT_EQ(spindrelVariation(1.f, 9), 8u);
    EXPECT_EQ(spindrelVariation(0.7f, 1), 0u);
    EXPECT_EQ(spindrelVariation(0.5f, 9), 4u);
    EXPECT_EQ(spindrelVariation(2.f, 9), 8u);
    EXPECT_EQ(spindrelVariation(-1.f, 9), 0u);
    EXPECT_EQ(clampRounded(2.5f, 0, 3), 3u);
    EXPECT_EQ(clampRounded(-7.f, 0, 3), 0u);
}

}  // namespace
