#include "filters/DurrakCore.hpp"
#include "filters/DurrakLanes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <iterator>
#include <random>
#include <span>

namespace {

using durrak::processSide;
using durrak::Side;
using durrak::TapMix;

TEST(DurrakCore, SaturatorsAndLimiter) {
    EXPECT_EQ(durrak::secantGain(0.f), 1.f);
    for (float x : {-5.f, -2.79f, -1.f, 0.5f, 3.f, 7.f})
        EXPECT_NEAR(durrak::secantGain(x) * x, durrak::saturate(x), 1e-6) << x;
    EXPECT_NEAR(durrak::saturate(3.f), 1.f, 1e-6);
    EXPECT_NEAR(durrak::saturate(-2.79f), -0.93f, 1e-5);
    EXPECT_NEAR(durrak::limitState(5.f), 3.836f, 1e-3);
    EXPECT_EQ(durrak::limitState(-3.f), -3.f);
    EXPECT_LT(durrak::limitState(1e6f), 4.f);
}

// Steady output level of one tap for a 1 V sine, with the response-check settings.
template <bool New>
float tapLevel(int tap, float hz) {
    Side side;
    side.dcCoef = 1.f - std::exp(-10.053097f / 48000.f);
    TapMix mix{tap, tap, 1.f, false};
    const float g = std::tan(float(M_PI) * 1000.f / 96000.f);
    float peak = 0.f;
    for (int i = 0; i < 48000; ++i) {
        float in = std::sin(2.f * float(M_PI) * hz * i / 48000.f);
        float y = processSide<New>(side, 2, in, g, 1.02f, 1.f / 24.f, 20.5f, 1.f, mix);
        if (i > 24000) peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

TEST(DurrakCore, ResponseCheck) {
    for (int tap : {0, 1, 2}) {
        EXPECT_NEAR(tapLevel<false>(tap, 1000.f), 1.f, 0.1f) << tap;
        EXPECT_NEAR(tapLevel<true>(tap, 1000.f), 1.f, 0.1f) << tap;
    }
    EXPECT_NEAR(tapLevel<false>(0, 3000.f), 0.11f, 0.03f);
    EXPECT_LT(tapLevel<false>(3, 1000.f), 0.005f);
    EXPECT_NEAR(tapLevel<true>(3, 1000.f), 0.037f, 0.01f);
}

TEST(DurrakCore, SilenceStaysSilent) {
    Side side;
    TapMix mix;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(processSide<true>(side, 4, 0.f, 0.1f, 1.02f, 1.f, 20.5f, 1.f, mix), 0.f);
}

TEST(DurrakCore, TapMixCrossfadeAndInstant) {
    // Identical sides fed alike: the crossfade is the mean of the two taps' results.
    auto run = [](TapMix mix) {
        Side side;
        float y = 0.f;
        for (int i = 0; i < 200; ++i)
            y = processSide<false>(side, 2, std::sin(0.1f * i), 0.1f, 1.02f, 0.05f, 1.f, 1.f, mix);
        return y;
    };
    // Small signals stay in the clip's nearly linear range, so the fade lands midway.
    const float lp = run({0, 0, 1.f, false}), hp = run({2, 2, 1.f, false});
    EXPECT_NEAR(run({0, 2, 0.5f, false}), 0.5f * (lp + hp), 0.01f * (std::fabs(lp) + std::fabs(hp)));
    EXPECT_EQ(run({0, 2, 0.5f, true}), hp);
    for (int tap : {4, 5, -1}) EXPECT_EQ(run({tap, tap, 1.f, false}), run({4, 4, 1.f, false})) << tap;
}

TEST(DurrakCore, AmpStageEndsAndOutputsAreBounded) {
    Side side;
    side.ampTarget = 1.f;
    side.ampLevel = 1.0000005f;
    side.ampActive = true;
    TapMix mix;
    processSide<false>(side, 2, 0.f, 0.1f, 1.02f, 1.f, 1.f, 1.f, mix);
    EXPECT_EQ(side.ampLevel, 1.f);
    EXPECT_FALSE(side.ampActive);

    Side loud;
    loud.ampTarget = loud.ampLevel = 8.91251f;
    loud.ampActive = true;
    for (int i = 0; i < 4000; ++i) {
        float in = i % 50 < 25 ? 50.f : -50.f;
        ASSERT_LE(std::fabs(processSide<false>(loud, 2, in, 0.2f, -0.31f, 1.f, 20.5f, 3.f, mix)), 9.f);
        ASSERT_LE(std::fabs(processSide<true>(loud, 4, in, 0.2f, -0.31f, 1.f, 20.5f, 3.f, mix)), 10.f);
        ASSERT_LE(std::fabs(loud.band), 4.f);
        ASSERT_LE(std::fabs(loud.low), 4.f);
    }
}

TEST(DurrakCore, LeakDrainsWithInputLevel) {
    for (auto [input, expected] : {std::pair{0.f, 1.f}, {10.f, 0.9f}}) {
        durrak::DurrakFilter f;
        f.leak = 0.1f;
        f.band = 1.f;
        durrak::DurrakFilter g = f;
        g.leak = 0.f;
        f.processG(input / 1.2f, 0.f, 1.02f);
        g.processG(input / 1.2f, 0.f, 1.02f);
        EXPECT_NEAR(f.band, g.band * expected, 1e-6) << input;
    }
}

// LaneOps' four-lane division (its own VFP registers on armv7), which all three filters divide with,
// against one division per lane: the same bits for ordinary, tiny, denormal, huge, infinite, zero and
// NaN operands, each lane its own.
TEST(DurrakLanes, DivisionMatchesOneLaneBitForBit) {
    const float values[] = {1.f,   -3.f,     0.1f,      7e-39f, -1e-45f, 1e-30f,
                            3e38f, INFINITY, -INFINITY, 0.f,    -0.f,    NAN};
    for (float a : values)
        for (size_t k = 0; k + 4 <= std::size(values); ++k) {
            alignas(16) float q[4];
            _mm_store_ps(q, lanes::divExact(_mm_set1_ps(a), _mm_loadu_ps(values + k)));
            for (int i = 0; i < 4; ++i) {
                const float one = lanes::divExact(a, values[k + i]);
                if (std::isnan(one))
                    EXPECT_TRUE(std::isnan(q[i])) << a << " / " << values[k + i];
                else
                    EXPECT_EQ(std::bit_cast<uint32_t>(one), std::bit_cast<uint32_t>(q[i]))
                        << a << " / " << values[k + i];
            }
        }
}

// Three groups of four filters in lanes (two stepped interleaved, one alone) against one filter at a
// time, both voicings, each lane with its own gains, bias and leak, driven past the saturators' knees
// and the state limiter.
TEST(DurrakLanes, LaneGroupsMatchOneFilterBitForBit) {
    constexpr int kFilters = 12;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    for (bool fresh : {true, false}) {
        std::array<durrak::DurrakFilter, kFilters> lanes, single;
        std::array<durrak::LaneGroup, kFilters / 4> groups;
        for (int i = 0; i < kFilters; ++i) {
            lanes[i].gainBand = single[i].gainBand = 0.8f + 0.4f * u(rng);
            lanes[i].gainLow = single[i].gainLow = 0.8f + 0.4f * u(rng);
            lanes[i].bias = single[i].bias = 0.1f * u(rng);
            lanes[i].leak = single[i].leak = i % 2 ? 0.3f : 0.f;
            groups[i / 4].filters[i % 4] = &lanes[i];
        }
        for (int n = 0; n < 4000; ++n) {
            for (int i = 0; i < kFilters; ++i) {
                durrak::LaneInput& in = groups[i / 4].in[i % 4];
                const float level = i % 4 == 0 ? 0.05f : (i % 4 == 3 ? 30.f : 3.f);
                for (float& x : in.x) x = level * (2.f * u(rng) - 1.f);
                in.g = 0.01f + 0.8f * u(rng);
                in.res = 1.5f * u(rng) - 0.31f;
            }
            for (durrak::LaneGroup& g : groups) g.spreadInputs(4);
            if (fresh)
                durrak::processLanes<true>(std::span(groups), 4);
            else
                durrak::processLanes<false>(std::span(groups), 4);
            for (int i = 0; i < kFilters; ++i) {
                const durrak::LaneInput& in = groups[i / 4].in[i % 4];
                const auto out = groups[i / 4].results(i % 4);
                for (int t = 0; t < 4; ++t) {
                    const durrak::Outputs3 r = fresh ? single[i].processNew(in.x[t], in.g, in.res)
                                                     : single[i].processG(in.x[t], in.g, in.res);
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.low), std::bit_cast<uint32_t>(out[t].low));
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.band), std::bit_cast<uint32_t>(out[t].band));
                    ASSERT_EQ(std::bit_cast<uint32_t>(r.high), std::bit_cast<uint32_t>(out[t].high))
                        << "filter " << i << " step " << n << (fresh ? " new" : " classic");
                }
            }
        }
    }
}

// Four sides finished in lanes against one at a time: both voicings and oversamplings, every tap
// steady and crossfading (so every set of decimated outputs is read), and the amp drive off, rising,
// and falling back to 1 until it switches itself off.
TEST(DurrakLanes, FourSidesFinishAsOneBitForBit) {
    struct Case {
        int32_t fromTap, toTap;
        float fade;
    };
    const Case mixes[] = {{0, 0, 1.f}, {1, 1, 1.f},  {2, 2, 1.f}, {3, 3, 1.f},
                          {4, 4, 1.f}, {0, 2, 0.3f}, {3, 1, 0.6f}};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    for (bool fresh : {true, false})
        for (int oversample : {2, 4})
            for (const Case& c : mixes) {
                const TapMix mix{c.fromTap, c.toTap, c.fade, false};
                std::array<Side, 4> lanes, single;
                std::array<Side*, 4> sides;
                for (int i = 0; i < 4; ++i) {
                    for (Side* s : {&lanes[i], &single[i]}) {
                        s->ampTarget = i == 0 ? 1.f : 2.f + static_cast<float>(i);
                        s->ampLevel = i == 1 ? 1.f : 4.f;  // side 0 falls back to 1
                        s->ampCoef = 0.1f;
                        s->ampActive = i != 3 || fresh;
                    }
                    sides[i] = &lanes[i];
                }
                // The lanes keep the rings from step to step; halfway they give them back to the
                // sides and take them again, which must not change a bit either.
                durrak::HeldRings held;
                for (int n = 0; n < 300; ++n) {
                    if (n == 150) held.release();
                    durrak::LaneGroup group;
                    std::array<float, 4> outGain, finalGain, out;
                    for (int i = 0; i < 4; ++i) {
                        for (durrak::LaneOutputs& o : group.out) {
                            o.low[i] = u(rng);
                            o.band[i] = static_cast<float>(i + 1) * u(rng);
                            o.high[i] = 0.3f * u(rng);
                        }
                        outGain[i] = 20.5f * (1.f + 0.5f * u(rng));
                        finalGain[i] = 1.f + u(rng);
                    }
                    if (fresh)
                        durrak::finishFour<true>(held, sides, oversample, group, outGain, finalGain, mix,
                                                 out);
                    else
                        durrak::finishFour<false>(held, sides, oversample, group, outGain, finalGain, mix,
                                                  out);
                    for (int i = 0; i < 4; ++i) {
                        const float r =
                            fresh ? durrak::finishSide<true>(single[i], oversample, group.results(i),
                                                             outGain[i], finalGain[i], mix)
                                  : durrak::finishSide<false>(single[i], oversample, group.results(i),
                                                              outGain[i], finalGain[i], mix);
                        ASSERT_EQ(std::bit_cast<uint32_t>(r), std::bit_cast<uint32_t>(out[i]))
                            << "lane " << i << " step " << n << " x" << oversample << " tap " << c.toTap;
                        ASSERT_EQ(single[i].ampActive, lanes[i].ampActive);
                        ASSERT_EQ(std::bit_cast<uint32_t>(single[i].ampLevel),
                                  std::bit_cast<uint32_t>(lanes[i].ampLevel));
                    }
                }
                EXPECT_FALSE(lanes[0].ampActive);
            }
}

}  // namespace
