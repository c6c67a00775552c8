#include <gtest/gtest.h>

#include <cmath>

#include "filters/FilterPlotter.h"

namespace {

using namespace vlk::filters;

TEST(FilterPlotter, OffIsFlatAndTheLastSmoothedBinIsEmpty) {
    const auto [F, S] = brevo::calculateFilterResponseCurve(fut_none, 0, 0.f, 0.f, 1.f);
    ASSERT_EQ(S.size(), 16385u);
    ASSERT_EQ(F.size(), 16385u);
    for (size_t i = 0; i + 1 < S.size(); ++i) ASSERT_NEAR(S[i], 0.f, 1e-4f) << i;
    EXPECT_EQ(S.back(), 0.f);
    EXPECT_EQ(F[0], 0.f);
    EXPECT_FLOAT_EQ(F[1], 96000.f / 32770.f);
}

TEST(FilterPlotter, UnsmoothedValuesAreTheBinsAndSilenceIsTheFloor) {
    FilterPlotter plotter(4096);
    FilterPlotParameters p;
    p.sampleRate = 48000.f;
    p.freqSmoothOctaves = 0.f;
    p.inputAmplitude = 0.f;
    const auto [F, S] = plotter.plotFilterMagnitudeResponse(fut_lp12, 0, 0.f, 0.f, p);
    ASSERT_EQ(S.size(), 2049u);
    for (size_t i = 0; i + 1 < S.size(); ++i) ASSERT_EQ(S[i], -100.f);
    EXPECT_EQ(S.back(), 0.f);
    std::vector<float> in(4096, 0.f), out(4096, 0.f);
    in[0] = 1.f;
    out[0] = 0.5f;
    const auto H = plotter.computeFrequencyResponse(in.data(), out.data(), 4096);
    EXPECT_NEAR(H[17], 20.f * std::log10(0.5f), 1e-4f);
}

TEST(FilterPlotter, LowPassFallsAboveItsCutoffAndResonancePeaks) {
    const auto [F, flat] = brevo::calculateFilterResponseCurve(fut_lp24, 0, -20.f, 0.f, 1.f);  // 139 Hz
    const auto [F2, peaked] = brevo::calculateFilterResponseCurve(fut_lp24, 0, -20.f, 0.95f, 1.f);
    auto at = [&](const std::vector<float>& S, float hz) { return S[static_cast<size_t>(hz / F[1])]; };
    EXPECT_NEAR(at(flat, 25.f), 0.f, 1.5f);
    EXPECT_LT(at(flat, 5000.f), -60.f);
    EXPECT_GT(at(peaked, 139.f), at(flat, 139.f) + 6.f);
}

TEST(FilterPlotter, CombRunsOnItsOwnLines) {
    const auto [F, S] = brevo::calculateFilterResponseCurve(fut_comb_pos, 1, 0.f, 0.5f, 1.f);
    float lo = 0.f, hi = -200.f;
    for (size_t i = 10; i + 1 < S.size(); ++i) lo = std::min(lo, S[i]), hi = std::max(hi, S[i]);
    EXPECT_GT(hi - lo, 6.f);  // teeth
}

}  // namespace
