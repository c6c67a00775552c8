#include "MinBlepDesign.hpp"
#include "tarnwail/MinBlepTable.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lintmoor;

// The committed table must be what the designer produces, so it can be regenerated at will.
TEST(MinBlepTable, IsTheDesignersOutput) {
    const std::vector<double> designed = tools::designMinBlep(MIN_BLEP_ZERO_CROSSINGS, MIN_BLEP_OVERSAMPLING);
    ASSERT_EQ(designed.size(), size_t(MIN_BLEP_SIZE));
    for (int i = 0; i < MIN_BLEP_SIZE; ++i)
        EXPECT_NEAR(MinBlep_4_32[i], designed[size_t(i)], 1e-7) << "entry " << i;
}

// Reference points of the standard minBLEP of this size: the start, the rise, the overshoot, the
// first dip and the settling ripple, with the overshoot and the dip where they belong.
TEST(MinBlepTable, MatchesTheReferenceShape) {
    EXPECT_EQ(MinBlep_4_32[255], 1.f);
    EXPECT_EQ(MinBlep_4_32[256], 1.f);

    struct Point {
        int index;
        float value;
        float tolerance;
    };
    const Point points[] = {
        {0, 0.000343f, 0.00005f}, {32, 0.018018f, 0.0005f}, {64, 0.463635f, 0.001f},  {97, 1.095190f, 0.004f},
        {131, 0.925279f, 0.004f}, {209, 1.017006f, 0.002f}, {242, 0.996751f, 0.001f},
    };
    for (const Point& p : points)
        EXPECT_NEAR(MinBlep_4_32[p.index], p.value, p.tolerance) << "entry " << p.index;

    const float* peak = std::max_element(MinBlep_4_32, MinBlep_4_32 + MIN_BLEP_SIZE);
    EXPECT_EQ(peak - MinBlep_4_32, 97);
    const float* dip = std::min_element(peak, MinBlep_4_32 + 180);
    EXPECT_EQ(dip - MinBlep_4_32, 131);
    EXPECT_GT(MinBlep_4_32[0], 0.f);
}
