#include <gtest/gtest.h>

#include <cmath>

#include "FilterTestSupport.h"
#include "filters/FilterUnits.h"

namespace {

using namespace vlk::filters;
using filtertest::lane0;
using filtertest::Record;

constexpr FilterUnitFn comb = COMBquad_SSE2<4096>;

TEST(CombUnit, DelaysByTheWholeSampleCountWithoutFeedback) {
    Record r;
    r.setC({100.f, 0.f, 0.f, 1.f, 0, 0, 0, 0});
    std::vector<float> out;
    for (int i = 0; i < 300; ++i) out.push_back(lane0(r.run(comb, i == 10 ? 0.1f : 0.f)));
    int peak = 0;
    for (int i = 0; i < 300; ++i) {
        if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
    }
    EXPECT_EQ(peak, 110);
    // Row 255 puts the kernel's peak (0.455, narrow cutoff) on the stored, soft-clipped impulse.
    EXPECT_NEAR(out[peak], 0.455f * (0.1f - 0.14814815f * 0.001f), 1e-3f);
}

TEST(CombUnit, IdleLaneReturnsTheDryInputAndLeavesItsLineAlone) {
    Record r;
    r.setC({50.f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0});
    r.state.active[2] = 0;
    r.lines[2][7] = 0.75f;
    for (int i = 0; i < 200; ++i) {
        const __m128 y = r.run(comb, 0.4f);
        ASSERT_EQ(zazivi::simd::lane(y, 2), 0.5f * 0.4f);
    }
    EXPECT_EQ(r.state.writePos[2], 0);
    EXPECT_EQ(r.lines[2][7], 0.75f);
    EXPECT_EQ(r.state.writePos[0], 200);
}

TEST(CombUnit, LineWrapsAndRepeatsItsStartInTheTail) {
    Record r;
    r.setC({12.f, 0.f, 1.f, 0.f, 0, 0, 0, 0});
    for (int i = 0; i < 4096 + 20; ++i) r.run(comb, 0.001f * (i % 97));
    EXPECT_EQ(r.state.writePos[0], 20);
    for (int j = 0; j < 12; ++j) EXPECT_EQ(r.lines[0][4096 + j], r.lines[0][j]);
    Record clip;
    clip.setC({12.f, 0.f, 1.f, 0.f, 0, 0, 0, 0});
    clip.run(comb, 10.f);
    EXPECT_EQ(clip.lines[0][0], 1.f);
    EXPECT_EQ(clip.lines[0][4096], 1.f);
}

TEST(CombUnit, NeverAdvancesTheMixGains) {
    Record r;
    r.setC({40.f, 0.2f, 0.5f, 0.5f, 0, 0, 0, 0});
    for (int k = 0; k < 4; ++k) r.state.dC[k] = _mm_set1_ps(0.01f);
    for (int i = 0; i < 8; ++i) r.run(comb, 0.f);
    EXPECT_FLOAT_EQ(lane0(r.state.C[0]), 40.08f);
    EXPECT_FLOAT_EQ(lane0(r.state.C[1]), 0.28f);
    EXPECT_EQ(lane0(r.state.C[2]), 0.5f);
    EXPECT_EQ(lane0(r.state.C[3]), 0.5f);
}

}  // namespace
