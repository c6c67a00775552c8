#include "common/TableIndex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using copperlad::inTableRange;
using copperlad::tableIndex;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// What the index should be: the cast's whole part towards zero, held in [0, last], 0 for NaN.
int32_t expectedIndex(double x, int32_t last) {
    if (!(x >= 0.0)) return 0;
    return static_cast<int32_t>(std::min(std::trunc(x), static_cast<double>(last)));
}

}  // namespace

TEST(TableIndex, EndsNaNAndRounding) {
    struct Case {
        float x;
        int32_t last;
        int32_t index;
    };
    const Case cases[] = {
        {0.0f, 3, 0},
        {-0.0f, 3, 0},
        {2.5f, 3, 2},
        {std::nextafter(4.0f, 0.0f), 3, 3},
        {4.0f, 3, 3},
        {-0.5f, 3, 0},
        {-1e30f, 3, 0},
        {1e30f, 3, 3},
        {kInf, 3, 3},
        {-kInf, 3, 0},
        {kNaN, 3, 0},
        {-kNaN, 3, 0},
        {0.7f, 0, 0},
        {5.0f, 0, 0},
        // Ends that a float does not hold: 2^24 + 1 and the tie 2^24 + 3 (rounded up to 2^24 + 4).
        {16777216.0f, 16777217, 16777216},
        {16777218.0f, 16777217, 16777217},
        {16777218.0f, 16777218, 16777218},
        {16777220.0f, 16777218, 16777218},
        {3e9f, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(tableIndex(c.x, c.last), c.index) << c.x << " last " << c.last;
    EXPECT_EQ(tableIndex(1023.5, 1023), 1023);
    EXPECT_EQ(tableIndex(1024.0, 1023), 1023);
    EXPECT_EQ(tableIndex(std::nan(""), 1023), 0);
    EXPECT_EQ(tableIndex(-0.25, 1023), 0);
}

// Around every whole number of a few table sizes, a float step at a time on either side.
TEST(TableIndex, MatchesTheHeldCastAroundEveryStep) {
    for (int32_t last : {1, 3, 6, 15, 126, 255, 256, 1279}) {
        for (int32_t k = -2; k <= last + 2; ++k) {
            float x = static_cast<float>(k);
            for (int step = 0; step < 3; ++step) x = std::nextafter(x, -kInf);
            for (int step = 0; step < 7; ++step, x = std::nextafter(x, kInf))
                ASSERT_EQ(tableIndex(x, last), expectedIndex(x, last)) << x << " last " << last;
        }
    }
}

TEST(TableIndex, RangeTestOfTheBits) {
    EXPECT_TRUE(inTableRange(0.0f, 4.0f));
    EXPECT_TRUE(inTableRange(std::nextafter(4.0f, 0.0f), 4.0f));
    EXPECT_FALSE(inTableRange(4.0f, 4.0f));
    EXPECT_FALSE(inTableRange(-0.0f, 4.0f));
    EXPECT_FALSE(inTableRange(-1e-30f, 4.0f));
    EXPECT_FALSE(inTableRange(kNaN, 4.0f));
    EXPECT_FALSE(inTableRange(kInf, 4.0f));
    EXPECT_TRUE(inTableRange(1.0e300, 1.0e301));
    EXPECT_FALSE(inTableRange(-1.0, 1.0e301));
}
