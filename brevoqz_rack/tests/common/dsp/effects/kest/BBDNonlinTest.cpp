// The bucket-brigade nonlinearity: its current table lookup, the diode's omega approximation, the
// drive blend and what reset restores.
#include "dsp/effects/kest/BBDNonlin.h"

#include "dsp/effects/kest/BBDFusedMultiplyAdd.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include "basic_blocks/NonlinLUT.h"

namespace {

using zazivi::simd::lane;

__m128 lanes(float a, float b, float c, float d) {
    return _mm_setr_ps(a, b, c, d);
}

std::vector<float> run(BBDNonlin& n, const std::vector<float>& in, int lanesUsed = 1) {
    std::vector<float> out;
    for (float x : in) out.push_back(lane(n.processSample(_mm_set1_ps(x)), lanesUsed - 1));
    return out;
}

std::vector<float> sine(int samples, float amplitude) {
    std::vector<float> x(samples);
    for (int i = 0; i < samples; ++i) x[i] = amplitude * std::sin(0.05f * static_cast<float>(i));
    return x;
}

TEST(BBDNonlin, CurrentComesFromTheTableWithoutInterpolation) {
    const auto& t = bbdNonlinLUT.table;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float v, current;
    };
    // 1 and -1 fall inside entries 39321 and 26214 (x = -5 + i / 6553.6); the ends clamp.
    for (auto c :
         {Case{0.f, 0.f}, Case{1.f, t[39321]}, Case{-1.f, -t[26214]}, Case{5.f, t[65535]},
          Case{1e9f, t[65535]}, Case{-5.5f, -t[0]}, Case{inf, 0.f}, Case{-inf, 0.f}, Case{nan, 0.f}}) {
        EXPECT_EQ(lane(BBDNonlin::tableCurrent(_mm_set1_ps(c.v)), 0), c.current) << c.v;
    }
    EXPECT_NEAR(t[39321], 2e-9f, 2e-9f * 1e-4f);
    // Lanes are independent: an infinite lane draws nothing, its neighbours draw their own.
    const __m128 mixed = BBDNonlin::tableCurrent(lanes(1.f, inf, -1.f, nan));
    EXPECT_EQ(lane(mixed, 0), t[39321]);
    EXPECT_EQ(lane(mixed, 1), 0.f);
    EXPECT_EQ(lane(mixed, 2), -t[26214]);
    EXPECT_EQ(lane(mixed, 3), 0.f);
}

TEST(FastDiode, WrightOmegaIsClampedOutsideTheCubic) {
    EXPECT_EQ(FastDiode::wrightOmega(-3.7f), 0.f);
    EXPECT_EQ(FastDiode::wrightOmega(-100.f), 0.f);
    EXPECT_EQ(FastDiode::wrightOmega(2.f), 2.f);
    EXPECT_EQ(FastDiode::wrightOmega(50.f), 50.f);
    // The cubic at both boundaries, where it meets the clamps; inside, the sum of its coefficients
    // at 1 and close to the true omega(0) = 0.5671433 at 0.
    EXPECT_NEAR(FastDiode::wrightOmega(-3.6843037605285645f), 0.f, 1e-4f);
    EXPECT_NEAR(FastDiode::wrightOmega(1.9729673862457275f), 1.9729674f, 1e-4f);
    EXPECT_FLOAT_EQ(FastDiode::wrightOmega(1.f), 1.1508915f);
    EXPECT_NEAR(FastDiode::wrightOmega(0.f), 0.5671433f, 0.02f);
}

TEST(FastDiode, BelowConductionReflectsTheWavePlusTwiceRIs) {
    BBDNonlin n;
    n.reset(48000.f);
    FastDiode& d = n.diode;
    d.incident(_mm_set1_ps(-1.f));  // X = ln(R Is / Vt) + (a + R Is) / Vt is far below -3.68
    const float RIs = lane(d.RIs, 0);
    EXPECT_EQ(lane(d.reflected(), 0), -1.f + 2.f * RIs);
    EXPECT_EQ(d.next, &n.top);
}

// Lanes past either end of the cubic, inside it or NaN, alone or side by side: each reflects
// a + 2 R Is - 2 Vt omega(X) with its own omega.
// The fused multiply-add in double arithmetic gives the library's bits: where rounding the double sum
// would round twice (a product on a float's halfway point, a small addend beside it), at zeros of
// either sign, at the float range's ends and over many triples of every magnitude.
TEST(FusedMultiplyAdd, InDoublesGivesTheLibrarysBits) {
    const auto fusedMultiplyAdd = kestdsp::bbd::fusedMultiplyAddInDoubles;
    const float a = 1.f + 0x1p-12f;  // a * a = 1 + 2^-11 + 2^-24, halfway between two floats
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][3] = {
        {a, a, 0x1p-80f},    {a, a, -0x1p-80f},       {-a, a, 0x1p-80f},         {-a, a, -0x1p-80f},
        {a, a, 0.f},         {a, -a, 1.f + 0x1p-11f}, {0.f, 5.f, -0.f},          {-0.f, 5.f, -0.f},
        {-0.f, 5.f, 0.f},    {2.f, 3.f, -6.f},        {0x1p-70f, 0x1p-70f, 0.f}, {0x1p70f, 0x1p70f, 1.f},
        {1e30f, 1e10f, 1.f}, {inf, 1.f, -inf},        {nan, 1.f, 1.f},           {0.3f, 0.7f, -0.21f}};
    const auto same = [](float x, float y) {
        return std::memcmp(&x, &y, sizeof x) == 0 || (x != x && y != y);
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same(fusedMultiplyAdd(c[0], c[1], c[2]), std::fma(c[0], c[1], c[2])))
            << c[0] << " " << c[1] << " " << c[2];
    uint32_t state = 99;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    for (int i = 0; i < 400000; ++i) {
        float v[3];
        for (float& x : v) {
            // A mantissa and sign at random, the exponent within 30 octaves of 1.
            const uint32_t bits = (next() & 0x807fffffu) | ((97u + next() % 60u) << 23);
            std::memcpy(&x, &bits, sizeof x);
        }
        if (i % 2) v[2] = -v[0] * v[1] * (1.f + static_cast<float>(next() % 64) * 0x1p-20f);  // near cancel
        ASSERT_TRUE(same(fusedMultiplyAdd(v[0], v[1], v[2]), std::fma(v[0], v[1], v[2])))
            << v[0] << " " << v[1] << " " << v[2];
    }
}

TEST(FastDiode, EveryLaneReflectsWithItsOwnOmega) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][4] = {{-9.f, -4.f, -100.f, -3.7f},
                              {2.f, 40.f, 5.f, 1.98f},
                              {-9.f, 3.f, -4.f, 7.f},
                              {-9.f, 0.5f, 3.f, -1.f},
                              {nan, -9.f, 3.f, -9.f}};
    BBDNonlin n;
    n.reset(48000.f);
    FastDiode& d = n.diode;
    d.logTerm = _mm_setzero_ps();  // X = (a + R Is) / Vt
    for (const auto& X : cases) {
        alignas(16) float a[4];
        for (int k = 0; k < 4; ++k) a[k] = X[k] * lane(d.Vt, 0) - lane(d.RIs, 0);
        d.incident(_mm_load_ps(a));
        const __m128 b = d.reflected();
        for (int k = 0; k < 4; ++k) {
            const float x = (a[k] + lane(d.RIs, k)) * lane(d.oneOverVt, k);
            const float expected =
                (a[k] + 2.f * lane(d.RIs, k)) - 2.f * lane(d.Vt, k) * FastDiode::wrightOmega(x);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(lane(b, k))) << X[k];
            else
                EXPECT_EQ(lane(b, k), expected) << X[k];
        }
    }
}

TEST(BBDNonlin, DriveBlendsCircuitAndInput) {
    BBDNonlin n;
    n.reset(48000.f);
    n.drive = 0.f;
    const auto x = sine(200, 0.8f);
    EXPECT_EQ(run(n, x), x);

    n.reset(48000.f);
    n.drive = 1.f;
    for (float v : x) {
        const float y = lane(n.processSample(_mm_set1_ps(v)), 2);
        EXPECT_EQ(y, lane(n.outputCapacitor->voltage(), 2));
        EXPECT_EQ(y, lane(n.state, 2));
        EXPECT_TRUE(std::isfinite(y));
    }
}

TEST(BBDNonlin, LanesAreIndependentCircuits) {
    BBDNonlin together, alone;
    together.reset(48000.f);
    alone.reset(48000.f);
    const auto x = sine(300, 0.5f);
    for (size_t i = 0; i < x.size(); ++i) {
        const __m128 y = together.processSample(lanes(x[i], 0.25f, -x[i], 100.f));
        const __m128 z = alone.processSample(lanes(x[i], 0.f, 0.f, 0.f));
        ASSERT_EQ(lane(y, 0), lane(z, 0)) << i;
    }
}

TEST(BBDNonlin, ResetRebuildsInPlaceAndStartsAfresh) {
    BBDNonlin n;
    n.reset(48000.f);
    const auto* capacitor = n.outputCapacitor;
    const auto* source = n.inputSource;
    const auto* current = n.currentSource;
    const auto x = sine(256, 0.9f);
    const auto first = run(n, x);

    n.reset(48000.f);
    EXPECT_EQ(n.outputCapacitor, capacitor);
    EXPECT_EQ(n.inputSource, source);
    EXPECT_EQ(n.currentSource, current);
    EXPECT_EQ(lane(n.state, 0), 0.f);
    EXPECT_EQ(run(n, x), first);

    // Another rate gives other capacitor impedances, so another response.
    n.reset(96000.f);
    EXPECT_EQ(lane(n.outputCapacitor->fs, 0), 96000.f);
    EXPECT_NE(run(n, x), first);
}

// Past the logarithm of reset (a library call, written here directly), the circuit is the same
// arithmetic on both targets: the same bits everywhere.
TEST(BBDNonlin, ComputesTheSameBitsOnEveryTarget) {
    BBDNonlin n;
    n.reset(48000.f);
    n.diode.logTerm = _mm_set1_ps(-21.5f);
    n.drive = 0.7f;
    uint32_t state = 777;
    zazivi::testing::FloatBitsDigest digest(1469598103934665603ull);  // the start it was recorded from
    for (int i = 0; i < 4000; ++i) {
        alignas(16) float x[4];
        for (float& v : x) {
            state = state * 1664525u + 1013904223u;
            v = (static_cast<float>(state >> 8) * (1.f / 16777216.f) - 0.5f) * 4.f;
        }
        alignas(16) float y[4];
        _mm_store_ps(y, n.processSample(_mm_load_ps(x)));
        for (float v : y) {
            ASSERT_TRUE(std::isfinite(v));
            digest.add(v);
        }
    }
    EXPECT_TRUE(zazivi::testing::matchesPinned("bbd/nonlinearity", digest.value()));
}

}  // namespace
