#include <gtest/gtest.h>

#include <zazivi/simd.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace zazivi::simd;

uint32_t bits(float x) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

float fromBits(uint32_t u) {
    float x;
    std::memcpy(&x, &u, sizeof x);
    return x;
}

/** Inputs over the whole float range, with the special values each estimate treats apart. */
std::vector<float> estimateInputs() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> v = {
        0.f, -0.f, 1e-40f,   -1e-40f,         inf,       -inf,      std::nanf(""),   1.f, 2.f,
        3.f, -1.f, 0x1p126f, 0x1.fffffep125f, -0x1p126f, 0x1p-126f, 0x1.fffffep127f, 0.5f};
    std::mt19937 rng(7);
    // Both ends of every one of the 256 table intervals, at a few exponents.
    for (uint32_t e : {1u, 127u, 200u, 252u})
        for (uint32_t i = 0; i < 256; ++i)
            for (uint32_t low : {0u, 0x7fffu}) v.push_back(fromBits((e << 23) | (i << 15) | low));
    for (int i = 0; i < 4000; ++i) {
        uint32_t u = rng();
        if ((u & 0x7f800000u) == 0x7f800000u) u ^= 0x40000000u;  // keep NaNs to the listed one
        v.push_back(fromBits(u));
    }
    return v;
}

TEST(SimdEstimates, ReciprocalIsTheArmEightBitEstimate) {
    struct Case {
        float x;
        uint32_t expected;
    };
    // From the architecture's real-number definition of the estimate.
    for (auto c : {Case{1.f, 0x3f7f8000u}, Case{2.f, 0x3eff8000u}, Case{3.f, 0x3eaa8000u},
                   Case{0.1f, 0x41200000u}, Case{1234.5f, 0x3a548000u}, Case{-7.25f, 0xbe0d0000u},
                   Case{1e-20f, 0x60ad8000u}, Case{1.9999f, 0x3f000000u}, Case{0.f, 0x7f800000u},
                   Case{-1e-40f, 0xff800000u}, Case{0x1p126f, 0u}, Case{-INFINITY, 0x80000000u}}) {
        EXPECT_EQ(bits(lane(rcpEstimate(_mm_set1_ps(c.x)), 0)), c.expected) << c.x;
    }
}

TEST(SimdEstimates, ReciprocalSqrtIsTheArmEightBitEstimate) {
    struct Case {
        float x;
        uint32_t expected;
    };
    for (auto c : {Case{1.f, 0x3f7f8000u}, Case{2.f, 0x3f348000u}, Case{3.f, 0x3f138000u},
                   Case{0.1f, 0x404a8000u}, Case{1234.5f, 0x3ce90000u}, Case{7.25f, 0x3ebe0000u},
                   Case{1e-20f, 0x50150000u}, Case{1.9999f, 0x3f350000u}, Case{0.f, 0x7f800000u},
                   Case{1e-40f, 0x7f800000u}, Case{-1.f, 0x7fc00000u}, Case{INFINITY, 0u}}) {
        EXPECT_EQ(bits(lane(rsqrtEstimate(_mm_set1_ps(c.x)), 0)), c.expected) << c.x;
        EXPECT_EQ(bits(rsqrtEstimate(c.x)), c.expected) << c.x;
    }
}

// On ARM this holds NEON's own instructions to the algorithm the x86 build runs.
TEST(SimdEstimates, VectorEstimatesMatchTheAlgorithmForEveryInput) {
    const auto inputs = estimateInputs();
    for (size_t i = 0; i + 4 <= inputs.size(); i += 4) {
        const __m128 d = _mm_loadu_ps(&inputs[i]);
        for (int k = 0; k < 4; ++k) {
            const float x = inputs[i + k];
            ASSERT_EQ(bits(lane(rcpEstimate(d), k)), bits(arm_estimate::reciprocal(x))) << x;
            ASSERT_EQ(bits(lane(rsqrtEstimate(d), k)), bits(arm_estimate::reciprocalSqrt(x))) << x;
        }
    }
}

// The estimates read the exponent and the top 8 fraction bits: this covers every case.
TEST(SimdEstimates, EveryExponentAndTopFractionBitsMatchTheAlgorithm) {
    for (uint32_t sign : {0u, 0x80000000u}) {
        for (uint32_t exponent = 0; exponent < 256; ++exponent) {
            for (uint32_t top = 0; top < 256; top += 4) {
                alignas(16) float x[4];
                for (uint32_t k = 0; k < 4; ++k)
                    x[k] = fromBits(sign | (exponent << 23) | ((top + k) << 15) | 0x1234u);
                const __m128 d = _mm_load_ps(x);
                for (int k = 0; k < 4; ++k) {
                    ASSERT_EQ(bits(lane(rcpEstimate(d), k)), bits(arm_estimate::reciprocal(x[k]))) << x[k];
                    ASSERT_EQ(bits(lane(rsqrtEstimate(d), k)), bits(arm_estimate::reciprocalSqrt(x[k])))
                        << x[k];
                }
            }
        }
    }
}

TEST(SimdArithmetic, RefinedReciprocalIsOneNewtonStepInPlainArithmetic) {
    const __m128 d = _mm_setr_ps(3.f, -0.37f, 1000.f, 1.f);
    const __m128 r = rcpRefined(d);
    for (int k = 0; k < 4; ++k) {
        const float x = lane(d, k);
        const float r0 = arm_estimate::reciprocal(x);
        EXPECT_EQ(bits(lane(r, k)), bits(r0 * (2.f - x * r0)));
        EXPECT_NEAR(lane(r, k) * x, 1.f, 2e-5f);
    }
    EXPECT_EQ(bits(lane(divFast(_mm_set1_ps(6.f), d), 0)), bits(6.f * lane(r, 0)));
}

TEST(SimdArithmetic, ExactDivisionAndSquareRootAreCorrectlyRounded) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-1000.f, 1000.f);
    for (int i = 0; i < 1000; ++i) {
        alignas(16) float a[4], b[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = dist(rng);
            b[k] = dist(rng);
        }
        const __m128 q = divExact(_mm_load_ps(a), _mm_load_ps(b));
        const __m128 s = sqrtExact(_mm_set1_ps(std::fabs(a[0])));
        for (int k = 0; k < 4; ++k) ASSERT_EQ(bits(lane(q, k)), bits(a[k] / b[k]));
        ASSERT_EQ(bits(lane(s, 0)), bits(std::sqrt(std::fabs(a[0]))));
    }
}

TEST(SimdConversion, RoundsTiesToEvenAndFlagsOutOfRangeAsTheLowestInteger) {
    struct Case {
        float x;
        int32_t nearest, truncated;
    };
    const float nan = std::nanf("");
    for (auto c :
         {Case{0.5f, 0, 0}, Case{1.5f, 2, 1}, Case{2.5f, 2, 2}, Case{-0.5f, 0, 0}, Case{-1.5f, -2, -1},
          Case{-2.7f, -3, -2}, Case{1.9f, 2, 1}, Case{2147483520.f, 2147483520, 2147483520},
          Case{-2147483648.f, INT_MIN, INT_MIN}, Case{2147483648.f, INT_MIN, INT_MIN},
          Case{-3e9f, INT_MIN, INT_MIN}, Case{nan, INT_MIN, INT_MIN}, Case{INFINITY, INT_MIN, INT_MIN}}) {
        alignas(16) int32_t n[4], t[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(n), roundToInt(_mm_set1_ps(c.x)));
        _mm_store_si128(reinterpret_cast<__m128i*>(t), truncateToInt(_mm_set1_ps(c.x)));
        EXPECT_EQ(n[0], c.nearest) << c.x;
        EXPECT_EQ(t[0], c.truncated) << c.x;
    }
}

TEST(SimdArithmetic, SelectClampAndAbs) {
    const __m128 x = _mm_setr_ps(-3.f, 0.25f, 7.f, -0.f);
    const __m128 c = clamp(x, _mm_set1_ps(-1.f), _mm_set1_ps(1.f));
    const __m128 s = select(_mm_cmplt_ps(x, _mm_setzero_ps()), _mm_set1_ps(1.f), _mm_set1_ps(2.f));
    const float expectedClamp[] = {-1.f, 0.25f, 1.f, -0.f};
    const float expectedSelect[] = {1.f, 2.f, 2.f, 2.f};
    const float expectedAbs[] = {3.f, 0.25f, 7.f, 0.f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(lane(c, k), expectedClamp[k]);
        EXPECT_EQ(lane(s, k), expectedSelect[k]);
        EXPECT_EQ(bits(lane(abs(x), k)), bits(expectedAbs[k]));
    }
}

}  // namespace
