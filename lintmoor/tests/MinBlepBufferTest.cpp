#include "tarnwail/MinBlepBuffer.hpp"
#include "tarnwail/MinBlepTable.hpp"

#include <gtest/gtest.h>

using namespace lintmoor;

TEST(MinBlepBuffer, CorrectionFollowsTheTableAndEndsAfterEightSamples) {
    MinBlepBuffer blep;
    // A unit step exactly at the end of the sample: the corrections are table[32 j] - 1.
    blep.insert(0.f, 1.f);
    for (int j = 0; j < MinBlepBuffer::LENGTH; ++j)
        EXPECT_FLOAT_EQ(blep.read(), MinBlep_4_32[32 * j] - 1.f) << j;
    for (int j = 0; j < 16; ++j) EXPECT_EQ(blep.read(), 0.f);
}

TEST(MinBlepBuffer, InterpolatesBetweenEntriesAndScalesByTheJump) {
    MinBlepBuffer blep;
    blep.insert(-0.25f, -2.f);  // 8 oversampled entries before the end of the sample
    const float first = blep.read();
    EXPECT_FLOAT_EQ(first, -2.f * (MinBlep_4_32[8] - 1.f));
    blep.insert(-1.f / 64.f, 1.f);  // half-way between entries 0 and 1
    EXPECT_NEAR(blep.read(),
                -2.f * (MinBlep_4_32[40] - 1.f) + 0.5f * (MinBlep_4_32[0] + MinBlep_4_32[1]) - 1.f, 1e-6);
}

TEST(MinBlepBuffer, IgnoresPositionsOutsideTheSample) {
    MinBlepBuffer blep;
    blep.insert(-1.f, 1.f);
    blep.insert(0.01f, 1.f);
    for (int j = 0; j < MinBlepBuffer::LENGTH; ++j) EXPECT_EQ(blep.read(), 0.f);
    EXPECT_EQ(MinBlepBuffer::positionOf(0.f), -0.9999f);
    EXPECT_EQ(MinBlepBuffer::positionOf(1.f), 0.f);
    EXPECT_FLOAT_EQ(MinBlepBuffer::positionOf(0.25f), -0.75f);
}
