#include <gtest/gtest.h>

#include <cmath>

#include "basic_blocks/dsp/PadeApproximants.h"

namespace {

using namespace vlk::basic_blocks::dsp;

TEST(PadeApproximants, TanFollowsTheFunctionBelowOneRadian) {
    for (float x : {0.f, 0.01f, 0.3f, 0.7f, 0.95f, -0.5f}) EXPECT_NEAR(tanPade(x), std::tan(x), 2e-6f) << x;
}

TEST(PadeApproximants, TanhClampsAtFiveAndFollowsTheFunction) {
    const __m128 y = tanhPade(_mm_setr_ps(-100.f, -0.5f, 1.5f, 5.f));
    EXPECT_NEAR(zazivi::simd::lane(y, 0), -1.00001f, 1e-4f);
    EXPECT_NEAR(zazivi::simd::lane(y, 1), std::tanh(-0.5f), 1e-4f);
    EXPECT_NEAR(zazivi::simd::lane(y, 2), std::tanh(1.5f), 1e-4f);
    EXPECT_EQ(zazivi::simd::lane(y, 3), zazivi::simd::lane(tanhPade(_mm_set1_ps(50.f)), 0));
}

TEST(PadeApproximants, ExpFollowsTheFunctionNearZeroAndTurnsBackFarBelow) {
    const __m128 y = expPade(_mm_setr_ps(0.f, -1.f, -10.f, -100.f));
    EXPECT_NEAR(zazivi::simd::lane(y, 0), 1.f, 1e-4f);
    EXPECT_NEAR(zazivi::simd::lane(y, 1), std::exp(-1.f), 1e-4f);
    EXPECT_NEAR(zazivi::simd::lane(y, 2), 0.022f, 1e-3f);
    EXPECT_NEAR(zazivi::simd::lane(y, 3), 0.67f, 1e-2f);
}

}  // namespace
