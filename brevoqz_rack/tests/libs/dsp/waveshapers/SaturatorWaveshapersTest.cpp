#include <gtest/gtest.h>

#include <cmath>

#include "WaveshaperTestSupport.h"

namespace {

using namespace vlk::waveshapers;
using wstest::Shaper;

TEST(SaturatorWaveshapers, StatelessCurves) {
    struct Case {
        int type;
        float in, drive, expected, tolerance;
    };
    for (auto c : {Case{wst_soft, 1.f, 1.f, 28.f / 36.f, 1e-4f},
                   Case{wst_soft, 0.5f, 6.f, 1.f, 2e-6f},
                   Case{wst_soft, 0.5f, 8.f, 1.f, 0.f},
                   Case{wst_soft, -9.f, 1.f, -1.f, 0.f},
                   Case{wst_hard, 1.5f, 1.f, 1.f, 0.f},
                   Case{wst_hard, -0.75f, 2.f, -1.f, 0.f},
                   Case{wst_hard, std::nanf(""), 1.f, 1.f, 0.f},
                   Case{wst_medium, 0.5f, 1.f, 0.75f, 1e-7f},
                   Case{wst_medium, 1.f, 2.f, 1.f, 0.f},
                   Case{wst_medium, -0.5f, 1.f, -0.75f, 1e-7f},
                   Case{wst_ojd, -2.f, 1.f, -1.f, 0.f},
                   Case{wst_ojd, -1.f, 1.f, -0.825f, 1e-6f},
                   Case{wst_ojd, 0.5f, 1.f, 0.5f, 0.f},
                   Case{wst_ojd, 0.5f, 2.f, 0.975f, 1e-6f},
                   Case{wst_ojd, 2.f, 1.f, 1.f, 0.f},
                   Case{wst_softfold, 1.f, 1.f, 1.f / 1.1f, 1e-4f},
                   Case{wst_softfold, 3.f, 1.f, 3.f / 6.7f, 1e-4f},
                   Case{wst_digital, 0.f, 1.f, -0.03125f, 0.f},
                   Case{wst_digital, 0.01f, 1.f, 0.03125f, 0.f},
                   Case{wst_digital, 0.1f, 1.f, 0.09375f, 0.f},
                   Case{wst_digital, 0.3f, 0.f, 0.f, 0.f},
                   Case{wst_asym, 0.f, 1.f, 9.6e-9f, 1e-9f},
                   Case{wst_asym, -1.f, 1.f, -1.0267136f, 1e-6f}}) {
        Shaper s(c.type);
        EXPECT_NEAR(s(c.in, c.drive), c.expected, c.tolerance)
            << c.type << " at " << c.in << " x " << c.drive;
    }
}

TEST(SaturatorWaveshapers, ChebyshevHarmonics) {
    Shaper second(wst_cheby2);
    EXPECT_NEAR(second(0.f), -28.f / 36.f, 1e-4f);  // T2(0) = -1 passes the fresh DC blocker
    // A full-scale sine comes out at twice its frequency.
    Shaper third(wst_cheby3);
    int crossings = 0;
    float previous = 0.f;
    for (int i = 0; i < 1000; ++i) {
        const float y = third(std::sin(2.f * float(M_PI) * i / 1000.f), 0.2f);
        if (i > 0 && (y > 0) != (previous > 0)) ++crossings;
        previous = y;
    }
    EXPECT_NEAR(crossings, 6, 1);
}

TEST(SaturatorWaveshapers, AdditiveShapesReachOneAtFullScale) {
    for (int type : {wst_add13, wst_add15}) EXPECT_NEAR(Shaper(type)(100.f), 1.f, 1e-6f) << type;
    Shaper sqr(wst_addsqr3);
    EXPECT_NEAR(sqr(100.f), 1.1076922f - 0.27692306f + 0.069230765f, 1e-6f);
    Shaper saw(wst_addsaw3);  // DC-blocked: the first call passes the sum
    EXPECT_NEAR(saw(-100.f), -0.5142857f + 0.25714284f - 0.12857142f, 1e-6f);
    EXPECT_FALSE(saw.fresh());
    Shaper plus12(wst_add12);
    const float first = plus12(0.5f);
    EXPECT_NEAR(plus12(0.5f), first * 0.9999f, 1e-6f);  // a constant decays through the DC blocker
}

}  // namespace
