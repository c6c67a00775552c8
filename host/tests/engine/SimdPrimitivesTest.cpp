// Every primitive of zazivi/simd.hpp whose instructions differ between the targets, lane by lane
// against the plain C++ of one lane, over a table of edge values (NaN, signed zeros, subnormals,
// infinities, the ends of the integer range) placed in every lane beside the others.
#include <gtest/gtest.h>

#include <zazivi/testing/EdgeFloats.hpp>

#include <zazivi/simd.hpp>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using zazivi::testing::asVectorUnitReads;
using zazivi::testing::edgeFloats;

using namespace zazivi::simd;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t mask(bool set) {
    return set ? 0xffffffffu : 0u;
}

uint32_t bitsOf(__m128 v, int k) {
    return std::bit_cast<uint32_t>(lane(v, k));
}

int32_t intLane(__m128i v, int k) {
    alignas(16) int32_t x[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(x), v);
    return x[k];
}

/** Both NaN, whatever their payloads (which neither target's division documents), or the same bits. */
::testing::AssertionResult sameValue(float got, float expected) {
    if (std::isnan(got) && std::isnan(expected)) return ::testing::AssertionSuccess();
    if (std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << got << " where " << expected << " was expected";
}

/** Every ordered pair of edge values, four at a time; sliding by one puts each pair in every lane. */
struct Pairs {
    std::vector<float> a, b;
    Pairs() {
        for (float x : edgeFloats())
            for (float y : edgeFloats()) {
                a.push_back(x);
                b.push_back(y);
            }
    }
};

TEST(SimdPrimitives, ComparisonsMinAndMaxFollowOneLanesComparison) {
    const Pairs p;
    for (size_t i = 0; i + 4 <= p.a.size(); ++i) {
        const __m128 a = _mm_loadu_ps(&p.a[i]), b = _mm_loadu_ps(&p.b[i]);
        const __m128 ge = _mm_cmpge_ps(a, b), gt = _mm_cmpgt_ps(a, b), le = _mm_cmple_ps(a, b),
                     lt = _mm_cmplt_ps(a, b), lo = _mm_min_ps(a, b), hi = _mm_max_ps(a, b);
        for (int k = 0; k < 4; ++k) {
            const float x = p.a[i + k], y = p.b[i + k];
            const float cx = asVectorUnitReads(x), cy = asVectorUnitReads(y);
            SCOPED_TRACE(::testing::Message() << std::hexfloat << "a " << x << ", b " << y << ", lane " << k);
            EXPECT_EQ(bitsOf(ge, k), mask(cx >= cy));
            EXPECT_EQ(bitsOf(gt, k), mask(cx > cy));
            EXPECT_EQ(bitsOf(le, k), mask(cx <= cy));
            EXPECT_EQ(bitsOf(lt, k), mask(cx < cy));
            // minps and maxps: a where the comparison holds, else b (a NaN in either, or two zeros).
            EXPECT_EQ(bitsOf(lo, k), std::bit_cast<uint32_t>(cx < cy ? x : y));
            EXPECT_EQ(bitsOf(hi, k), std::bit_cast<uint32_t>(cx > cy ? x : y));
        }
    }
}

TEST(SimdPrimitives, ClampSelectAndAbsOnEveryLane) {
    const Pairs p;
    const __m128 alternate = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, -1));
    for (size_t i = 0; i + 4 <= p.a.size(); ++i) {
        const __m128 a = _mm_loadu_ps(&p.a[i]), b = _mm_loadu_ps(&p.b[i]);
        const __m128 clamped = clamp(a, _mm_set1_ps(-1.f), _mm_set1_ps(1.f));
        const __m128 chosen = select(alternate, a, b), magnitude = abs(a);
        for (int k = 0; k < 4; ++k) {
            const float x = p.a[i + k], y = p.b[i + k];
            SCOPED_TRACE(::testing::Message() << std::hexfloat << "a " << x << ", b " << y << ", lane " << k);
            const float cx = asVectorUnitReads(x);
            const float low = cx > -1.f ? x : -1.f;  // max(x, -1), then min with 1
            EXPECT_EQ(bitsOf(clamped, k), std::bit_cast<uint32_t>(asVectorUnitReads(low) < 1.f ? low : 1.f));
            EXPECT_EQ(bitsOf(chosen, k), std::bit_cast<uint32_t>(k == 0 || k == 3 ? x : y));
            EXPECT_EQ(bitsOf(magnitude, k), std::bit_cast<uint32_t>(std::fabs(x)));
        }
    }
}

// The cases the table's rule decides, spelt out: a NaN clamps to the low end, -0 within [0, 1]
// becomes +0 (maxps takes b of two zeros), and a subnormal is clamped, not flushed.
TEST(SimdPrimitives, ClampTreatsNaNAsTheLowEnd) {
    struct Case {
        float x, lo, hi, expected;
    };
    for (const Case c : {Case{kNaN, -1.f, 1.f, -1.f}, Case{-kNaN, 0.f, 1.f, 0.f}, Case{-0.f, 0.f, 1.f, 0.f},
                         Case{0.f, -0.f, 1.f, -0.f}, Case{kInf, -1.f, 1.f, 1.f}, Case{-kInf, -1.f, 1.f, -1.f},
                         Case{0x1p-126f, 0.f, 1.f, 0x1p-126f}}) {
        const __m128 r = clamp(_mm_set1_ps(c.x), _mm_set1_ps(c.lo), _mm_set1_ps(c.hi));
        EXPECT_EQ(bitsOf(r, 0), std::bit_cast<uint32_t>(c.expected)) << c.x << " in " << c.lo << ", " << c.hi;
    }
}

/** The SSE conversion of one lane: INT32_MIN for NaN and outside the 32-bit range. */
int32_t converted(float rounded) {
    return rounded >= -2147483648.f && rounded < 2147483648.f ? static_cast<int32_t>(rounded) : INT32_MIN;
}

TEST(SimdPrimitives, ConversionsTruncateOrRoundToEvenAndFlagWhatIsOutOfRange) {
    const std::vector<float>& v = edgeFloats();
    std::vector<float> values(v);
    for (float x : {2.5f, 3.5f, -0.5f, -1.5f, 0.49999997f, 8388609.f, 16777215.f, -2147483520.f})
        values.push_back(x);
    for (size_t i = 0; i + 4 <= values.size(); ++i) {
        const __m128 x = _mm_loadu_ps(&values[i]);
        const __m128i t = truncateToInt(x), n = roundToInt(x);
        for (int k = 0; k < 4; ++k) {
            const float y = values[i + k];
            SCOPED_TRACE(::testing::Message() << std::hexfloat << y << ", lane " << k);
            EXPECT_EQ(intLane(t, k), converted(std::trunc(y)));
            EXPECT_EQ(intLane(n, k), converted(std::nearbyint(y)));
        }
    }
}

TEST(SimdPrimitives, ExactDivisionAndSquareRootAreOneLanesOperation) {
    const Pairs p;
    for (size_t i = 0; i + 4 <= p.a.size(); ++i) {
        const __m128 a = _mm_loadu_ps(&p.a[i]), b = _mm_loadu_ps(&p.b[i]);
        const __m128 q = divExact(a, b), r = sqrtExact(a);
        for (int k = 0; k < 4; ++k) {
            const float x = p.a[i + k], y = p.b[i + k];
            SCOPED_TRACE(::testing::Message() << std::hexfloat << "a " << x << ", b " << y << ", lane " << k);
            EXPECT_TRUE(sameValue(lane(q, k), x / y));
            EXPECT_TRUE(sameValue(lane(r, k), std::sqrt(x)));
        }
    }
}

// The estimates are the ARM instructions' on both targets, NaN included (the default NaN).
TEST(SimdPrimitives, EstimatesAreTheArmAlgorithmOnEveryLane) {
    const std::vector<float>& v = edgeFloats();
    for (size_t i = 0; i + 4 <= v.size(); ++i) {
        const __m128 x = _mm_loadu_ps(&v[i]);
        const __m128 r = rcpEstimate(x), s = rsqrtEstimate(x);
        for (int k = 0; k < 4; ++k) {
            const float y = v[i + k];
            EXPECT_EQ(bitsOf(r, k), std::bit_cast<uint32_t>(arm_estimate::reciprocal(y))) << y;
            EXPECT_EQ(bitsOf(s, k), std::bit_cast<uint32_t>(arm_estimate::reciprocalSqrt(y))) << y;
            EXPECT_EQ(std::bit_cast<uint32_t>(rsqrtEstimate(y)), bitsOf(s, k)) << y;
        }
    }
}

}  // namespace
