// The rounding of knob and port values to whole numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/ThreeStateTrigger.h"

using vlk::brevoqz_rack::modules::nearestInt;

TEST(NearestIntTest, RoundsAsLroundWithinTheClampAndDefinesTheRest) {
    // Halves and the doubles either side of them, where an added 0.5 would round the wrong way.
    const double justBelowHalf = std::nextafter(0.5, 0.0);
    const double cases[] = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            1.5,
                            -1.5,
                            2.5,
                            -2.5,
                            justBelowHalf,
                            -justBelowHalf,
                            1 + justBelowHalf,
                            -(1 + justBelowHalf),
                            0.49999999999999994 + 7,
                            3.4999,
                            -3.5001,
                            999999.5,
                            -999999.5,
                            1e6,
                            -1e6};
    for (double x : cases) EXPECT_EQ(nearestInt(x), std::lround(x)) << x;

    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(nearestInt(std::nan("")), 0);
    EXPECT_EQ(nearestInt(inf), 1000000);
    EXPECT_EQ(nearestInt(-inf), -1000000);
    EXPECT_EQ(nearestInt(3e9), 1000000);
}
