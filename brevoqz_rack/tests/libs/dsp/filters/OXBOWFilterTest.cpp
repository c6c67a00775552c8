#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "FilterTestSupport.h"
#include "filters/ModelFilterUnits.h"

namespace {

using namespace vlk::filters;
using filtertest::Filter;
using filtertest::lane0;

TEST(OXBOWFilter, TwoPoleSlotsByResponseAndSubtype) {
    struct Case {
        int type, subtype;
        float mix, bandpass, pushed;
    };
    for (auto c : {Case{fut_oxbow_2pole_lp, 0, 0.f, 0.f, 0.f}, Case{fut_oxbow_2pole_bp, 1, 0.5f, 1.f, 1.f},
                   Case{fut_oxbow_2pole_hp, 0, 1.f, 0.f, 0.f}, Case{fut_oxbow_2pole_n, 1, 0.5f, 0.f, 1.f}}) {
        Filter f(c.type, c.subtype, 0.f, 0.3f);
        EXPECT_FLOAT_EQ(f.maker.C[0], std::tan(3.14159265f * 440.f / 48000.f));
        EXPECT_FLOAT_EQ(f.maker.C[1], 0.7f);
        EXPECT_EQ(f.maker.C[2], c.mix);
        EXPECT_EQ(f.maker.C[3], c.bandpass);
        EXPECT_EQ(f.maker.C[4], c.pushed);
    }
}

TEST(OXBOWFilter, TwoPoleOutputsByResponse) {
    // One call from a cleared state: s1 = s2 = 0, so v = in / (1 + g (2 (R + t) + g)), y1 = v g, y2 = y1 g.
    struct Case {
        int type;
        float weightY2, weightV, weightY1;
    };
    for (auto c : {Case{fut_oxbow_2pole_lp, 0.74f, 0.f, 0.f}, Case{fut_oxbow_2pole_hp, 0.f, 0.74f, 0.f},
                   Case{fut_oxbow_2pole_n, 0.37f, 0.37f, 0.f}, Case{fut_oxbow_2pole_bp, 0.f, 0.f, 0.37f}}) {
        Filter f(c.type, 0, 10.f, 0.5f);
        const float g = f.maker.C[0], R = f.maker.C[1];
        const float v = 1.f / (1.f + g * (2.f * R + g)), y1 = v * g, y2 = y1 * g;
        EXPECT_NEAR(f.step(1.f), c.weightY2 * y2 + c.weightV * v + c.weightY1 * y1, 1e-4f) << c.type;
    }
}

TEST(OXBOWFilter, FourPoleTapsAndResonanceGain) {
    for (int s = 0; s < 4; ++s) {
        Filter f(fut_oxbow_4pole, s, 0.f, 1.f);
        EXPECT_EQ(f.maker.C[5], float(3 - s));
        EXPECT_NEAR(f.maker.C[6], 0.f, 2e-7f);  // a fused 3 (1 - s/3) - tap: zero up to rounding
        EXPECT_FLOAT_EQ(f.maker.C[1], 3.5f);
    }
    // A lower tap passes more of a tone above the cutoff.
    Filter six(fut_oxbow_4pole, 0, -30.f, 0.f), twentyFour(fut_oxbow_4pole, 3, -30.f, 0.f);
    EXPECT_GT(six.toneGain(4000.f), 10.f * twentyFour.toneGain(4000.f));
    EXPECT_NEAR(twentyFour.toneGain(10.f), 0.6f, 0.05f);
}

TEST(OXBOWFilter, RampingTapAndFlagSlotsKeepTheirMeaning) {
    Filter f(fut_oxbow_4pole, 3, -10.f, 0.2f);
    f.record.state.C[5] = _mm_set1_ps(0.0000001f);  // settled an ulp away from the integer
    f.record.state.dC[5] = _mm_set1_ps(0.0000001f);
    float peak = 0.f;
    for (int i = 0; i < 2000; ++i) peak = std::max(peak, std::fabs(f.step(std::sin(0.05f * i))));
    EXPECT_GT(peak, 0.1f);
    Filter two(fut_oxbow_2pole_lp, 1, -10.f, 0.2f), exact(fut_oxbow_2pole_lp, 1, -10.f, 0.2f);
    two.record.state.C[4] = _mm_set1_ps(0.9999999f);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(two.step(std::sin(0.05f * i)), exact.step(std::sin(0.05f * i)));
}

TEST(OXBOWFilter, SlotsHalfwayBetweenIntegersRoundToEven) {
    // A tap slot exactly between two taps plays the even one; 3.5 (tap 4) and values past the
    // range select no tap and give silence, as no number does.
    struct Case {
        float slot;
        int tap;
    };
    const float before = std::nextafter(0.5f, 0.f), after = std::nextafter(0.5f, 1.f);
    for (auto c : {Case{-0.5f, 0}, Case{before, 0}, Case{0.5f, 0}, Case{after, 1}, Case{1.5f, 2},
                   Case{2.5f, 2}, Case{std::nextafter(3.5f, 0.f), 3}, Case{3.5f, 4}, Case{-0.75f, -1},
                   Case{3.e9f, 4}, Case{NAN, 4}}) {
        Filter f(fut_oxbow_4pole, 0, -10.f, 0.2f), exact(fut_oxbow_4pole, 0, -10.f, 0.2f);
        f.record.state.C[5] = _mm_set1_ps(c.slot);
        exact.record.state.C[5] = _mm_set1_ps(static_cast<float>(c.tap));
        f.record.state.dC[5] = exact.record.state.dC[5] = _mm_setzero_ps();
        for (int i = 0; i < 20; ++i) {
            const float x = std::sin(0.05f * i);
            const float y = f.step(x), want = exact.step(x);
            ASSERT_EQ(y, want) << c.slot << " at " << i;
            if (c.tap < 0 || c.tap > 3) {
                ASSERT_EQ(y, 0.f);
            }
        }
    }
    // The two-pole flags: the band-pass flag at 0.5 is still 0, the pushed flag at 1.5 is 2, not 1.
    for (auto [slot, flag, same] : {std::tuple{3, 0.5f, 0.f}, std::tuple{3, -0.5f, 0.f},
                                    std::tuple{4, 1.5f, 2.f}, std::tuple{4, after, 1.f}}) {
        Filter f(fut_oxbow_2pole_bp, 1, -10.f, 0.2f), exact(fut_oxbow_2pole_bp, 1, -10.f, 0.2f);
        f.record.state.C[slot] = _mm_set1_ps(flag);
        exact.record.state.C[slot] = _mm_set1_ps(same);
        f.record.state.dC[slot] = exact.record.state.dC[slot] = _mm_setzero_ps();
        for (int i = 0; i < 20; ++i) ASSERT_EQ(f.step(std::sin(0.05f * i)), exact.step(std::sin(0.05f * i)));
    }
}

TEST(OXBOWFilter, CutoffCapStaysBelowNyquist) {
    Filter at48(fut_oxbow_2pole_lp, 0, 100.f, 0.f, 48000.f);
    EXPECT_FLOAT_EQ(at48.maker.C[0], std::tan(3.14159265f * 22000.f / 48000.f));
    Filter at32(fut_oxbow_2pole_lp, 0, 100.f, 0.f, 32000.f);
    EXPECT_GT(at32.maker.C[0], 0.f);  // tan stays on its positive branch
    Filter idle(fut_oxbow_4pole, 3, 0.f, 0.5f);
    idle.record.state.active[0] = 0;
    for (int i = 0; i < 10; ++i) idle.step(1.f);
    EXPECT_EQ(lane0(idle.record.state.R[0]), 0.f);
}

}  // namespace
