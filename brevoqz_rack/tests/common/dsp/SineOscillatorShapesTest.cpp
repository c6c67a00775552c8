#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "dsp/SineOscillator.h"
#include "dsp/SineOscillatorShapes.h"

namespace {
constexpr double kPi = 3.141592653589793;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

float shape(int k, float s, float c) {
    return SineOscillator::valueFromSinAndCos(s, c, k);
}

// Quadrant 1..4 of an angle in [0, 2 pi).
int quadrant(double t) {
    return 1 + static_cast<int>(t / (kPi / 2));
}
double sgn(double x) {
    return x >= 0 ? 1 : -1;
}
double fold(double t) {
    return sgn(std::sin(t)) * (1 - std::fabs(std::cos(t)));
}

// What each shape draws over one turn, read off the circle rather than off the formula.
const std::vector<std::function<double(double)>>& onTheCircle() {
    static const std::vector<std::function<double(double)>> shapes = {
        [](double t) { return std::sin(t); },
        [](double t) { return fold(t); },
        [](double t) { return std::max(std::sin(t), 0.0); },
        [](double t) { return t < kPi ? 1 - std::fabs(std::cos(t)) : 0; },
        [](double t) { return t < kPi ? std::sin(2 * t) : 0; },
        [](double t) { return t < kPi ? fold(2 * t) : 0; },
        [](double t) { return t < kPi ? std::fabs(std::sin(2 * t)) : 0; },
        [](double t) { return t < kPi ? 1 - std::fabs(std::cos(2 * t)) : 0; },
        [](double t) { return 2 * std::max(std::sin(t), 0.0) - 1; },
        [](double t) { return quadrant(t) % 2 == 0 ? std::sin(t) : 0; },
        [](double t) { return quadrant(t) % 2 == 1 ? std::sin(t) : 0; },
        [](double t) { return 2 * (t < kPi ? 1 - std::fabs(std::cos(t)) : 0) - 1; },
        [](double t) { return 2 * std::sin(t) * std::fabs(std::cos(t)); },
        [](double t) {
            const int q = quadrant(t);
            return q == 1 ? std::sin(2 * t) : q == 3 ? -std::sin(2 * t) : 0;
        },
        [](double t) { return t < kPi ? std::fabs(std::cos(2 * t)) : 0; },
        [](double t) {
            const int q = quadrant(t);
            return q == 1 ? 1 - std::sin(t) : q == 4 ? -1 - std::sin(t) : 0;
        },
        [](double t) {
            const int q = quadrant(t);
            return q == 1 ? 1 - std::sin(t) : q == 4 ? std::cos(t) - 1 : 0;
        },
        [](double t) { return t < kPi ? 1 - std::sin(t) : -1 - std::sin(t); },
        [](double t) {
            const int q = quadrant(t);
            return q == 1 ? std::sin(2 * t) : q == 4 ? -std::sin(2 * t) : std::cos(t);
        },
        [](double t) {
            const int q = quadrant(t);
            return q == 1 ? std::sin(2 * t) : q == 2 ? -std::sin(4 * t) : std::sin(t);
        },
        [](double t) {
            const int q = quadrant(t);
            return q == 2 ? 1.0 : q == 4 ? -1.0 : std::sin(t);
        },
        [](double t) {
            const int q = quadrant(t);
            return q == 1 ? 1.0 : q == 3 ? -1.0 : std::sin(t);
        },
        [](double t) { return std::cos(t) >= 0 ? std::sin(t) : 0; },
        [](double t) { return std::cos(t) <= 0 ? std::sin(t) : 0; },
        [](double t) { return t < kPi ? 1 - std::sin(t) : std::sin(t); },
        [](double t) {
            const int q = quadrant(t);
            return q <= 2 ? std::sin(2 * t) / q : 0;
        },
        [](double t) { return quadrant(t) == 3 ? 0 : std::sin(t); },
        [](double t) { return std::sin(2 * t) / quadrant(t); },
    };
    return shapes;
}
}  // namespace

TEST(SineShapes, EachShapeDrawsItsWaveOverOneTurn) {
    ASSERT_EQ(onTheCircle().size(), 28u);
    for (int k = 0; k < 28; ++k) {
        for (int i = 0; i < 2000; ++i) {
            const double t = (i + 0.5) * 2 * kPi / 2000;
            // Away from the quadrant edges, where the tests switch.
            if (std::fabs(std::remainder(t, kPi / 2)) < 1e-3) continue;
            const float s = static_cast<float>(std::sin(t));
            const float c = static_cast<float>(std::cos(t));
            // The quadrant reciprocal is an estimate refined once: 4e-6 relative.
            ASSERT_NEAR(shape(k, s, c), onTheCircle()[k](t), 2e-5) << "shape " << k << " at " << t;
        }
    }
}

TEST(SineShapes, ValuesAtTheEdgesOfTheTests) {
    const struct {
        int shape;
        float s, c, expected;
    } cases[] = {
        {1, 0.f, -1.f, 2.f},  // s c is -0, not negative: sgn(0) + 1
        {1, -0.f, -1.f, 2.f},    {1, 1e-7f, -1.f, 0.f},   {1, -1e-7f, -1.f, 0.f},
        {1, 0.f, 1.f, 0.f},      {1, 1.f, 0.f, 1.f},      {1, -1.f, 0.f, -1.f},
        {3, 1.f, 0.f, 1.f},      {3, 0.f, -1.f, 0.f},     {5, 1.f, 0.f, 2.f},  // u = 0, v = -1
        {7, 1.f, 0.f, 2.f},      {9, 0.5f, 0.f, 0.5f},                         // both tests include s c = 0
        {10, 0.5f, 0.f, 0.5f},   {22, 0.5f, 0.f, 0.5f},   {23, 0.5f, 0.f, 0.5f},
        {26, 0.5f, -0.5f, 0.5f}, {26, -0.5f, -0.5f, 0.f}, {24, 0.f, 1.f, 1.f},
        {25, 0.f, -1.f, 0.f},    {27, 1.f, 0.f, 0.f},     {2, kNaN, 1.f, 0.f},
    };
    for (const auto& t : cases)
        EXPECT_EQ(shape(t.shape, t.s, t.c), t.expected)
            << "shape " << t.shape << " at " << t.s << ", " << t.c;

    EXPECT_TRUE(std::isnan(shape(17, kNaN, 0.f)));  // sgn(NaN) - NaN
    EXPECT_TRUE(std::isnan(shape(0, kNaN, 0.f)));
    EXPECT_TRUE(std::signbit(shape(0, -0.f, 1.f)));
    EXPECT_EQ(shape(1, kNaN, 0.5f), -1.5f);  // a NaN fails every test: sgn -1, then -c
}

TEST(SineShapes, TheQuadrantDivisorIsTheRefinedReciprocalEstimate) {
    // The estimate of the target's vector unit refined once: not the exact reciprocals.
    const float reciprocal[5] = {0, 0.99999619f, 0.49999809f, 0.33333302f, 0.24999905f};
    const struct {
        float s, c;
        int quadrant;
    } pairs[] = {{0.6f, 0.8f, 1}, {0.6f, -0.8f, 2}, {-0.6f, -0.8f, 3}, {-0.6f, 0.8f, 4}};
    for (const auto& p : pairs) {
        const float u = 2.f * (p.s * p.c);
        const float r = _mm_cvtss_f32(zazivi::simd::rcpRefined(_mm_set1_ps(static_cast<float>(p.quadrant))));
        EXPECT_NEAR(r, reciprocal[p.quadrant], 5e-9) << p.quadrant;
        EXPECT_EQ(shape(27, p.s, p.c), u * r) << p.quadrant;
        EXPECT_EQ(shape(25, p.s, p.c), p.s >= 0 ? u * r : 0.f) << p.quadrant;
    }
}

TEST(SineShapes, ShapeNumbersOutsideTheTableGiveZero) {
    for (int k : {28, 100, -1, -2147483647 - 1})
        for (float s : {0.5f, -1.f, kNaN}) EXPECT_EQ(shape(k, s, 0.3f), 0.f) << k;
}

TEST(SineShapes, FourLanesAgreeWithOnePairBitForBit) {
    const float s[4] = {0.3f, -0.7f, 0.f, 0.99f};
    const float c[4] = {-0.95f, 0.71f, -1.f, 0.1f};
    alignas(16) float out[4];
    const auto check = [&](auto shapeConstant) {
        constexpr int k = decltype(shapeConstant)::value;
        _mm_store_ps(out, Brevo::SineShapes::value<k>(_mm_loadu_ps(s), _mm_loadu_ps(c)));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], shape(k, s[i], c[i])) << "shape " << k << " lane " << i;
    };
    [&]<int... K>(std::integer_sequence<int, K...>) {
        (check(std::integral_constant<int, K>{}), ...);
    }
    (std::make_integer_sequence<int, 28>{});
}

TEST(SineShapes, TheFirstSevenStayWithinOneOnTheAliasTablesPoints) {
    for (int k = 1; k <= 7; ++k) {
        for (int i = 0; i < 256; ++i) {
            const float x = static_cast<float>(i) * 0.024639942f;
            const float v = i == 0 ? shape(k, 0.f, 1.f) : shape(k, std::sin(x), std::cos(x));
            ASSERT_GE(v, -1.f) << k << " " << i;
            ASSERT_LE(v, 1.f) << k << " " << i;
        }
    }
}
