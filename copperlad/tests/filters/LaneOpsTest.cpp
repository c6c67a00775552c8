// The lane operations the filters write in their own instructions on armv7 (division, multiply-add,
// magnitudes and magnitude compares, the mask tests, the stepping loads), lane by lane against the
// one-lane operation they stand for, over NaN, signed zeros, subnormals and infinities in mixed lanes.
#include "filters/Halfband.hpp"
#include "filters/LaneOps.hpp"

#include <gtest/gtest.h>

#include <zazivi/testing/EdgeFloats.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using zazivi::testing::asVectorUnitReads;
using zazivi::testing::edgeFloats;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

float laneOf(lanes::V v, int k) {
    return zazivi::simd::lane(v, k);
}

/** Both NaN, whatever their payloads (NEON gives the default NaN, VFP and SSE pass an operand's), or
 * the same bits. */
::testing::AssertionResult sameValue(float got, float expected) {
    if (std::isnan(got) && std::isnan(expected)) return ::testing::AssertionSuccess();
    if (bits(got) == bits(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << got << " where " << expected << " was expected";
}

/** Every ordered triple of edge values, four lanes at a time, each triple in every lane in turn. */
struct Triples {
    std::vector<float> a, b, c;
    Triples() {
        for (float x : edgeFloats())
            for (float y : edgeFloats())
                for (float z : {1.f, -0.f, 0x1p-100f, kNaN, -kInf}) {
                    a.push_back(x);
                    b.push_back(y);
                    c.push_back(z);
                }
    }
};

TEST(LaneOps, DivisionAndMultiplyAddAreTheOneLaneOperations) {
    const Triples t;
    for (size_t i = 0; i + 4 <= t.a.size(); ++i) {
        const lanes::V a = _mm_loadu_ps(&t.a[i]), b = _mm_loadu_ps(&t.b[i]), c = _mm_loadu_ps(&t.c[i]);
        const lanes::V q = lanes::divExact(a, b), m = lanes::mulAdd(a, b, c);
        for (int k = 0; k < 4; ++k) {
            const float x = t.a[i + k], y = t.b[i + k], z = t.c[i + k];
            SCOPED_TRACE(::testing::Message()
                         << std::hexfloat << x << ", " << y << ", " << z << ", lane " << k);
            // The division runs in VFP on armv7, which keeps subnormals as SSE does.
            EXPECT_TRUE(sameValue(laneOf(q, k), lanes::divExact(x, y)));
            const float product = asVectorUnitReads(asVectorUnitReads(y) * asVectorUnitReads(z));
            EXPECT_TRUE(sameValue(laneOf(m, k), asVectorUnitReads(asVectorUnitReads(x) + product)));
        }
    }
}

TEST(LaneOps, MagnitudesAndTheirComparesAreTheOneLaneOperations) {
    const std::vector<float>& v = edgeFloats();
    // The compares' bound is neither negative nor NaN.
    for (float bound : {0.f, 1e-40f, 0x1p-126f, 0.75f, 1.f, kInf}) {
        for (size_t i = 0; i + 4 <= v.size(); ++i) {
            const lanes::V a = _mm_loadu_ps(&v[i]), b = lanes::set(bound);
            const lanes::V above = lanes::absAbove(a, b), below = lanes::absBelow(a, b),
                           atMost = lanes::absAtMost(a, b), magnitude = lanes::absOf(a);
            for (int k = 0; k < 4; ++k) {
                const float x = v[i + k], fx = asVectorUnitReads(x), fb = asVectorUnitReads(bound);
                SCOPED_TRACE(::testing::Message()
                             << std::hexfloat << x << " against " << bound << ", lane " << k);
                EXPECT_EQ(bits(laneOf(magnitude, k)), bits(lanes::absOf(x)));
                EXPECT_EQ(bits(laneOf(above, k)), lanes::absAbove(fx, fb) ? 0xffffffffu : 0u);
                EXPECT_EQ(bits(laneOf(below, k)), lanes::absBelow(fx, fb) ? 0xffffffffu : 0u);
                EXPECT_EQ(bits(laneOf(atMost, k)), lanes::absAtMost(fx, fb) ? 0xffffffffu : 0u);
            }
        }
    }
}

TEST(LaneOps, AllAndNoneReadEveryLanesSignBitOnly) {
    // Lanes with and without the sign bit, whatever the other bits: masks, -0, NaNs, plain values.
    const uint32_t signed_[] = {0xffffffffu, 0x80000000u, 0xffc00000u, 0xbf800000u};
    const uint32_t unsigned_[] = {0u, 0x7fffffffu, 0x7fc00000u, 0x00000001u};
    for (int pattern = 0; pattern < 16; ++pattern) {
        for (int variant = 0; variant < 4; ++variant) {
            alignas(16) uint32_t m[4];
            for (int k = 0; k < 4; ++k)
                m[k] = (pattern >> k) & 1 ? signed_[(variant + k) % 4] : unsigned_[(variant + k) % 4];
            const lanes::V mask = _mm_load_ps(reinterpret_cast<const float*>(m));
            SCOPED_TRACE(::testing::Message() << "sign bits " << pattern << ", variant " << variant);
            EXPECT_EQ(lanes::all(mask), pattern == 15);
            EXPECT_EQ(lanes::none(mask), pattern == 0);
            // Two groups: every lane of both, or no lane of either.
            const lanes::Groups<2> both{{mask, lanes::set(-0.f)}}, withClear{{mask, lanes::set(0.f)}};
            EXPECT_EQ(lanes::all(both), pattern == 15);
            EXPECT_FALSE(lanes::all(withClear));
            EXPECT_EQ(lanes::none(withClear), pattern == 0);
            EXPECT_FALSE(lanes::none(both));
        }
    }
}

#if defined(__ARM_NEON) && !defined(__aarch64__) && !defined(__SSE2__)
TEST(LaneOps, PairOutPutsLaneZeroInTheLowHalf) {
    for (const auto& [lo, hi] :
         {std::pair<int32_t, int32_t>{0, 0}, {-1, 0}, {0, -1}, {0x12345678, -0x7fffffff - 1}}) {
        const int32x2_t t = vset_lane_s32(hi, vdup_n_s32(lo), 1);
        EXPECT_EQ(lanes::pairOut(t), static_cast<uint64_t>(static_cast<uint32_t>(lo)) |
                                         static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32);
    }
}

TEST(LaneOps, SteppingLoadsReadEachVectorBitForBitAndMoveThePointer) {
    alignas(16) static const uint32_t memory[4][4] = {{0x00000001u, 0x80000000u, 0x7fa00001u, 0xffc00000u},
                                                      {0x7f800000u, 0xff800000u, 0x3f800000u, 0x007fffffu},
                                                      {1u, 2u, 3u, 4u},
                                                      {0xdeadbeefu, 0u, 0x80000001u, 0x7fffffffu}};
    const __m128* const base = reinterpret_cast<const __m128*>(memory);
    auto expectVector = [&](float32x4_t v, int row) {
        alignas(16) uint32_t got[4];
        vst1q_u32(got, vreinterpretq_u32_f32(v));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(got[k], memory[row][k]) << "row " << row << ", lane " << k;
    };
    const __m128* p = base;
    for (int row = 0; row < 4; ++row) {
        expectVector(copperlad::loadForward(p), row);
        EXPECT_EQ(p, base + row + 1);
    }
    p = base + 3;
    for (int row = 3; row >= 0; --row) {
        expectVector(copperlad::loadStepping(p, -16), row);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(base) + 16 * (row - 1));
    }
    p = base;
    expectVector(copperlad::loadStepping(p, 32), 0);
    expectVector(copperlad::loadStepping(p, 32), 2);
    EXPECT_EQ(p, base + 4);
}
#endif

}  // namespace
