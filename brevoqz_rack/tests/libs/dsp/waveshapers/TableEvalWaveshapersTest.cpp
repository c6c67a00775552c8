#include <gtest/gtest.h>

#include <cmath>

#include "WaveshaperTestSupport.h"

namespace {

using namespace vlk::waveshapers;
using wstest::Shaper;

TEST(TableEvalWaveshapers, ClipAndTableEnds) {
    struct Case {
        int type;
        float in, drive, expected, tolerance;
    };
    for (auto c : {Case{wst_sinpx, 1.f, 1.f, 1.f, 1e-6f}, Case{wst_sinpx, -2.f, 1.f, -1.f, 1e-6f},
                   Case{wst_sinpx, 0.5f, 1.f, 0.5f - 1.f, 1e-5f}, Case{wst_2cyc, 0.25f, 2.f, 0.f, 1e-5f},
                   Case{wst_7cycbound, 1.f, 1.f, 0.f, 1e-6f}, Case{wst_10cycbound, -1.f, 3.f, 0.f, 1e-6f},
                   Case{wst_sin3xpb, 1.f, 1.f, 1.f, 1e-6f}, Case{wst_sin3xpb, -5.f, 1.f, -1.f, 1e-6f},
                   Case{wst_sin2xpb, 0.f, 1.f, 0.f, 1e-6f}}) {
        Shaper s(c.type);
        EXPECT_NEAR(s(c.in, c.drive), c.expected, c.tolerance) << c.type << " at " << c.in;
    }
}

TEST(TableEvalWaveshapers, FuzzTablesCarryTheFirstDrawsOfTheirGenerator) {
    // Built at load in type order: "Fuzz" takes draws 1 to 1025 of the shared generator.
    const float u1 = static_cast<float>(101948352 - 1) * 4.656613e-10f;
    const float d1 = std::fma(u1, 0.2f, -0.1f);
    Shaper fuzz(wst_fuzz), soft(wst_fuzzsoft);
    EXPECT_FLOAT_EQ(fuzz(-1.f), 0.9f * -1.f + d1);
    EXPECT_NE(soft(-3.f), 0.9f * -1.f + d1);  // the shared generator gave "Fuzz Soft Clip" later draws
    const float second = fuzz(-1.f);
    EXPECT_NEAR(second, 0.9999f * (0.9f * -1.f + d1), 1e-6f);  // a constant decays through the DC blocker
}

TEST(TableEvalWaveshapers, SoftPreClipReachesTheTableEnd) {
    Shaper a(wst_fuzzctr), b(wst_fuzzctr);
    EXPECT_EQ(a(4.f), b(50.f));
}

}  // namespace
