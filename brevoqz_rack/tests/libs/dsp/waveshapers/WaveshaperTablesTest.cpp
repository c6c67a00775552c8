#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "WaveshaperTestSupport.h"
#include "waveshapers/WaveshaperTables.h"
#include "waveshapers/WaveshaperTypeNames.h"

namespace {

using namespace vlk::waveshapers;
using wstest::Shaper;

TEST(QuadWaveshaper, KernelsForTypesOneToFortyTwoOnly) {
    EXPECT_EQ(GetQuadWaveshaper(WaveshaperType(0)), nullptr);
    EXPECT_EQ(GetQuadWaveshaper(WaveshaperType(43)), nullptr);
    EXPECT_EQ(GetQuadWaveshaper(WaveshaperType(-1)), nullptr);
    for (int t = 1; t < n_ws_types; ++t) EXPECT_NE(GetQuadWaveshaper(WaveshaperType(t)), nullptr) << t;
    EXPECT_EQ((GetQuadWaveshaper(wst_fuzz)), (TableEval<FuzzTable<1>, 1024, CLIP, true>));
    EXPECT_EQ(GetQuadWaveshaper(wst_cheby3), (CHEBY_CORE<cheb3_kernel, true>));
    EXPECT_EQ(GetQuadWaveshaper(wst_medium), VORSAT);
    EXPECT_STREQ(wst_names[wst_softfold], "Soft Single Fold");
    EXPECT_STREQ(wst_names[wst_sin10xpb], "Sin 10x + x");
}

TEST(WaveshaperTables, GlobalTables) {
    const auto& T = globalWaveshaperTables.shapers;
    for (int t : {0, 6, 20, 42}) {
        for (int i = 0; i < 1024; ++i) ASSERT_EQ(T[t][i], 0.f) << t;
    }
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(T[5][i], T[1][i]);
    EXPECT_NEAR(T[4][0], 0.f, 1.3e-16f);
    EXPECT_NEAR(T[4][512], 0.f, 1.3e-16f);
    EXPECT_FLOAT_EQ(T[4][768], 1.f);
    EXPECT_EQ(T[2][0], -1.f);
    EXPECT_FLOAT_EQ(T[2][512 + 32], 0.94698852f);
    EXPECT_NEAR(T[3][512], 9.6e-9f, 1e-9f);
    EXPECT_FLOAT_EQ(T[3][1023], 0.5122897f);
    EXPECT_FLOAT_EQ(T[3][512 - 32], -1.0267136f);
    EXPECT_FLOAT_EQ(T[3][0], -22.685661f);
}

TEST(WaveshaperLookups, CentredLookupSticksAtTheEnds) {
    Shaper sine(wst_sine);
    EXPECT_FLOAT_EQ(sine(1.f), 1.f);
    EXPECT_NEAR(sine(0.5f), 0.70710677f, 1e-6f);
    const auto& T = globalWaveshaperTables.shapers[wst_sine];
    EXPECT_FLOAT_EQ(sine(3.f), T[1022]);
    const float step = T[1023] - T[1022];
    EXPECT_NEAR(sine(4.f), T[1022], std::fabs(step));
    EXPECT_NEAR(sine(-4.f), T[0], std::fabs(T[1] - T[0]));
}

// The centred lookup's arithmetic written out per lane, with the position unheld: what every read
// inside the 32-bit range must still give bit for bit.
float centredReference(const float* T, float x, float scale) {
    const float v = x * scale + 512.f;
    const auto e = static_cast<int32_t>(std::nearbyint(v));
    const float frac = v - static_cast<float>(e);
    const int32_t i = e < 0 ? 0 : (e > 1022 ? 1022 : e);
    return (1.f - frac) * T[i] + frac * T[i + 1];
}

TEST(WaveshaperLookups, CentredLookupReadsInsideTheIntegerRangeUnchanged) {
    struct Case {
        int type;
        float scale;
        float widest;  // |x| for which x scale + 512 stays below 2^31
    };
    for (const Case c : {Case{wst_sine, 256.f, 8.3e6f}, Case{wst_asym, 32.f, 6.7e7f}}) {
        Shaper shaper(c.type);
        const float* T = globalWaveshaperTables.shapers[c.type];
        std::vector<float> xs;
        for (int k = -2000; k <= 2000; ++k) xs.push_back(k * 0.00317f);
        for (float x = 1.f; x < c.widest; x *= 1.37f) {
            xs.push_back(x);
            xs.push_back(-x);
        }
        xs.push_back(c.widest);
        xs.push_back(-c.widest);
        for (float x : xs) {
            const float got = shaper(x), want = centredReference(T, x, c.scale);
            ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want)) << c.type << " at " << x;
        }
    }
}

TEST(WaveshaperLookups, CentredLookupPastTheIntegerRangeReadsTheEndEntries) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (int type : {int(wst_sine), int(wst_asym)}) {
        Shaper shaper(type);
        const float* T = globalWaveshaperTables.shapers[type];
        for (float x : {1e10f, 3e38f, inf}) {
            EXPECT_EQ(shaper(x), T[1022]) << type << " at " << x;
            EXPECT_EQ(shaper(-x), T[0]) << type << " at " << -x;
        }
        // Huge drive on an ordinary input takes the same way.
        EXPECT_EQ(shaper(10.f, 1e12f), T[1022]) << type;
        EXPECT_EQ(shaper(std::numeric_limits<float>::quiet_NaN()), T[0]) << type;
    }
}

TEST(QuadWaveshaperState, StatefulKernelsClearTheFreshMask) {
    Shaper stateless(wst_hard), blocked(wst_cheby2), adaa(wst_fwrectify), table(wst_sinpx);
    for (Shaper* s : {&stateless, &blocked, &adaa, &table}) {
        EXPECT_TRUE(s->fresh());
        (*s)(0.3f);
    }
    EXPECT_TRUE(stateless.fresh());
    EXPECT_TRUE(table.fresh());
    EXPECT_FALSE(blocked.fresh());
    EXPECT_FALSE(adaa.fresh());
}

}  // namespace
