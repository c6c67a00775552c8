#include "filters/TzmFilter.hpp"
#include "filters/TzmLanes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace {

tzm::Channel channel(const tzm::Constants& c, float fs = 48000.f) {
    tzm::Channel ch;
    ch.reset();
    ch.setSampleRate(fs);
    ch.filter.constants = &c;
    return ch;
}

const tzm::H1Coeffs kRest = {0.9f, -0.9f, -0.99f};

TEST(TzmFilter, ApproximationsMatchTheirFunctions) {
    for (float t : {-2.9f, -1.f, 0.1f, 0.7f, 2.5f}) {
        EXPECT_NEAR(tzm::tanhApprox(t), std::tanh(t), 0.02) << t;  // a rough, cheap fit
        EXPECT_NEAR(tzm::tanhRatio(t), tzm::tanhApprox(t) / t, 1e-6) << t;
    }
    EXPECT_EQ(tzm::tanhApprox(5.f), 1.f);
    EXPECT_EQ(tzm::tanhRatio(-6.f), 1.f / 6.f);
    EXPECT_NEAR(std::tan(float(M_PI) * 24000.f / (4.f * 48000.f)), 0.41421f, 1e-5);
}

TEST(TzmFilter, LargeInputStaysOnTheRails) {
    for (const tzm::Constants* c : {&tzm::kBritish, &tzm::kBritishNew, &tzm::kGerman}) {
        tzm::TzmFilter f;
        f.constants = c;
        for (int i = 0; i < 20000; ++i) {
            tzm::Outputs3 o = f.process(i % 64 < 32 ? 200.f : -200.f, 0.3f, kRest, 0.02f);
            ASSERT_LE(o.highpass, c->railPositive);
            ASSERT_GE(o.highpass, -c->railNegative);
            ASSERT_LE(f.s1, c->railPositive);
            ASSERT_GE(f.s1, -c->railNegative);
            ASSERT_LE(f.s2, c->railPositive);
            ASSERT_GE(f.s2, -c->railNegative);
        }
    }
}

TEST(TzmChannel, MaskZeroStillAdvancesAndOutputsStayBounded) {
    tzm::Channel ch = channel(tzm::kBritish);
    tzm::Channel::Results r = ch.process(1.f, 0.05f, kRest, 0.f, 0, 0.f, 2.5f, 1.f, true);
    for (float v : r) EXPECT_EQ(v, 0.f);
    EXPECT_NE(ch.filter.s1, 0.f);
    EXPECT_GT(ch.envelope, 0.f);
    for (int i = 0; i < 4800; ++i) {
        r = ch.process(i % 20 < 10 ? 50.f : -50.f, 0.2f, kRest, 0.f, 15, 0.5f, 2.5f, 1.f, false);
        for (float v : r) ASSERT_LE(std::fabs(v), 11.7f);
    }
}

TEST(TzmChannel, ARestartedOutputStartsFromSilence) {
    tzm::Channel a = channel(tzm::kGerman);
    tzm::Channel b = channel(tzm::kGerman);
    for (int i = 0; i < 2000; ++i) {
        float x = std::sin(0.05f * i);
        a.process(x, 0.05f, kRest, 0.f, 1, 0.f, 2.f, 1.f, false);
        b.process(x, 0.05f, kRest, 0.f, 3, 0.f, 2.f, 1.f, false);
    }
    // a's bandpass starts now: its first sample comes from an empty decimator, b's from history.
    float x = std::sin(0.05f * 2000);
    float fresh = a.process(x, 0.05f, kRest, 0.f, 3, 0.f, 2.f, 1.f, false)[tzm::Channel::BANDPASS];
    float kept = b.process(x, 0.05f, kRest, 0.f, 3, 0.f, 2.f, 1.f, false)[tzm::Channel::BANDPASS];
    EXPECT_LT(std::fabs(fresh), 0.05f * std::fabs(kept));
}

TEST(TzmChannel, DcAtTheInputDecays) {
    tzm::Channel ch = channel(tzm::kBritishNew);
    float lp = 0.f;
    for (int i = 0; i < 48000; ++i) lp = ch.process(1.f, 0.05f, kRest, 0.f, 1, 0.f, 1.f, 1.f, false)[0];
    EXPECT_LT(std::fabs(lp), 1e-3f);
}

// Four filters in lanes against one at a time, each lane with its own controls, driven hard enough
// to reach the rails, the diode's exponential range and the second Newton step.
TEST(TzmLanes, FourLanesMatchOneFilterBitForBit) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    for (const tzm::Constants* c : {&tzm::kBritishNew, &tzm::kBritish, &tzm::kGermanNew}) {
        std::array<tzm::TzmFilter, 4> lanes, single;
        std::array<tzm::TzmFilter*, 4> filters;
        for (int i = 0; i < 4; ++i) {
            lanes[i].constants = single[i].constants = c;
            filters[i] = &lanes[i];
        }
        for (int n = 0; n < 4000; ++n) {
            std::array<tzm::LaneInput, 4> in;
            for (int i = 0; i < 4; ++i) {
                const float level = i == 0 ? 0.01f : (i == 3 ? 40.f : 4.f);
                for (float& x : in[i].x) x = level * (2.f * u(rng) - 1.f);
                in[i].g = 0.005f + 0.6f * u(rng);
                in[i].k = 1.5f * u(rng) - 0.3f;
                in[i].h = {0.2f + 0.7f * u(rng), -0.9f * u(rng), -0.99f + 0.5f * u(rng)};
            }
            std::array<std::array<tzm::Outputs3, 4>, 4> out;
            tzm::processLanes(filters, in, out);
            for (int i = 0; i < 4; ++i)
                for (int t = 0; t < 4; ++t) {
                    const tzm::Outputs3 r = single[i].process(in[i].x[t], in[i].g, in[i].h, in[i].k);
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.lowpass), std::bit_cast<uint32_t>(out[i][t].lowpass));
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.bandpass),
                              std::bit_cast<uint32_t>(out[i][t].bandpass));
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.highpass),
                              std::bit_cast<uint32_t>(out[i][t].highpass))
                        << "lane " << i << " step " << n;
                }
        }
    }
}

}  // namespace
