#include "filters/ClassicStage.hpp"
#include "filters/Halfband.hpp"
#include "filters/Saturation.hpp"
#include "filters/SoftCore.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {

using copperlad::sigmoid;
using copperlad::sigmoidSlope;
using copperlad::softLimit;

TEST(FilterSaturation, SigmoidSlopeAndSoftLimit) {
    EXPECT_EQ(sigmoid(0.f), 0.f);
    EXPECT_NEAR(sigmoidSlope(0.f), 1.f, 1e-6);
    for (float x : {0.3f, 0.999f, 1.001f, 4.f, 50.f}) {
        EXPECT_EQ(sigmoid(-x), -sigmoid(x));
        EXPECT_LT(sigmoid(x), 1.f);
        // The slope is the derivative, on both sides of the switch at 1.
        float h = 1e-3f;
        EXPECT_NEAR(sigmoidSlope(x), (sigmoid(x + h) - sigmoid(x - h)) / (2 * h), 2e-3) << x;
    }
    EXPECT_NEAR(sigmoid(1.0001f), sigmoid(0.9999f), 1e-4);
    EXPECT_EQ(softLimit(8.f), 8.f);
    EXPECT_EQ(softLimit(-5.f), -5.f);
    EXPECT_NEAR(softLimit(19.f), softLimit(19.2f), 0.01f);  // continuous at the top
    EXPECT_EQ(softLimit(30.f), 11.7f);
    EXPECT_EQ(softLimit(-1e9f), -11.7f);
}

TEST(FilterHalfband, TablesAreSymmetricHalfbands) {
    const auto& h = copperlad::kHalfbandTaps;
    const auto& hi = copperlad::kHalfbandTapsInner;
    for (int i = 0; i < 47; ++i) EXPECT_EQ(h[i], h[46 - i]);
    for (int i = 1; i < 23; i += 2) EXPECT_EQ(h[i], 0.f);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(hi[i], hi[14 - i]);
    float sum = 0.f, sumInner = 0.f;
    for (float t : h) sum += t;
    for (float t : hi) sumInner += t;
    EXPECT_NEAR(sum, 1.f, 5e-4);
    EXPECT_NEAR(sumInner, 1.f, 5e-4);
}

// Gain of a 2x up and down pair for a sine at a fraction of the base rate.
float upDownGain(float cyclesPerSample) {
    copperlad::HalfbandUp<24> up;
    copperlad::HalfbandDown<24> down;
    float peak = 0.f;
    for (int n = 0; n < 2000; ++n) {
        float a, b;
        up.process(copperlad::kOuterKernel, 0.9999017f, std::sin(2.f * float(M_PI) * cyclesPerSample * n), a,
                   b);
        float y = down.process(copperlad::kOuterKernel, a, b);
        if (n > 1000) peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

TEST(FilterHalfband, PassesTheBandUnchanged) {
    EXPECT_NEAR(upDownGain(0.01f), 1.f, 2e-3);
    EXPECT_NEAR(upDownGain(0.1f), 1.f, 2e-3);
    EXPECT_GT(upDownGain(0.2f), 0.9f);
}

TEST(SoftCore, DriveFieldsAndClipper) {
    kq31::SoftCore core;
    core.setDrive(1.f);
    EXPECT_FALSE(core.driveActive());
    core.setDrive(1.25f);
    EXPECT_TRUE(core.driveActive());
    EXPECT_FLOAT_EQ(core.driveGain(), 1.5625f);
    EXPECT_NEAR(core.driveClip(), 0.408f * (7.f * 0.25f + 1.f), 1e-6);
    core.setDrive(1.5f);
    EXPECT_FLOAT_EQ(core.driveClip(), 0.408f);
    core.setDrive(20.f);
    EXPECT_FLOAT_EQ(core.driveGain(), 64.f);
}

// Each kind of state a bad sample can reach (the last input, the stages, the DC blocker) is seen
// as non-finite alone; huge finite states are not, and a clear makes the core finite again.
TEST(SoftCore, StateFiniteSeesEachStateAlone) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(kq31::SoftCore&)> poke;
        bool finite;
    };
    const Case cases[] = {
        {"fresh", [](kq31::SoftCore&) {}, true},
        {"huge input",
         [](kq31::SoftCore& c) {
             std::array<float, 8> xs;
             c.upsample(1e30f, xs);
         },
         true},
        {"infinite input",
         [inf](kq31::SoftCore& c) {
             std::array<float, 8> xs;
             c.upsample(-inf, xs);
         },
         false},
        {"NaN stage", [nan](kq31::SoftCore& c) { c.stage(0.1f, nan, 0.5f, 0.2f, 0.5f); }, false},
        {"infinite output",
         [inf](kq31::SoftCore& c) {
             c.downsample({inf, inf, inf, inf, inf, inf, inf, inf});
         },
         false},
    };
    for (const Case& k : cases) {
        kq31::SoftCore core;
        k.poke(core);
        EXPECT_EQ(core.stateFinite(), k.finite) << k.what;
        core.clear();
        EXPECT_TRUE(core.stateFinite()) << k.what;
    }
}

TEST(SoftCore, SilenceStaysSilentUnlessDithered) {
    for (uint8_t dither : {0, 1}) {
        kq31::SoftCore core;
        core.dither = dither;
        core.limitResonance = !dither;
        core.updateCoefs();
        kq31::Coefs c = core.mapCoefs(1000.f, 200.f, 1.f, 0.6f);
        float energy = 0.f;
        for (int i = 0; i < 4800; ++i) energy += std::fabs(core.process(0.f, c.gHp, c.kHp, c.gLp, c.kLp));
        if (dither)
            EXPECT_GT(energy, 0.f);
        else
            EXPECT_EQ(energy, 0.f);
    }
}

TEST(SoftCore, OversamplingChoicesAndCutoffClamp) {
    kq31::SoftCore core;
    for (auto [requested, active] : {std::pair{3, 2}, {1, 1}, {4, 4}, {8, 8}, {0, 2}}) {
        core.voicing.oversampling = requested;
        core.updateCoefs();
        EXPECT_EQ(core.activeOversampling(), active);
    }
    core.voicing.oversampling = 2;
    core.limitResonance = 0;
    core.updateCoefs();
    const float rate = 2 * 48000.f;
    kq31::Coefs over = core.mapCoefs(1e6f, 1e6f, 0.f, 0.f);
    EXPECT_FLOAT_EQ(over.gHp, std::tan(float(M_PI) * 0.498f * rate / rate));
    // Free resonance at 1: k = 2.05 and the lowpass cutoff moves up with the oscillation shift.
    kq31::Coefs free = core.mapCoefs(1000.f, 200.f, 1.f, 1.f);
    EXPECT_NEAR(free.kLp, 2.05f, 1e-5);
    EXPECT_NEAR(free.kHp, 2.05f, 1e-5);
    float fn = 1000.f / rate;
    float shifted = 1000.f * std::exp2(0.05f * 150000.f * std::pow(fn, 2.5f) / 1200.f);
    EXPECT_NEAR(free.gLp, std::tan(float(M_PI) * shifted / rate), 1e-6);
}

TEST(SoftCore, LimitedResonanceStaysBelowOscillation) {
    kq31::SoftCore core;
    kq31::Coefs c = core.mapCoefs(1000.f, 200.f, 1.f, 1.f);
    EXPECT_LT(c.kLp, 2.f);
    EXPECT_NEAR(c.kHp, 2.016f * 0.686f / 0.72f, 1e-4);
    // A loud input decays back to silence: nothing oscillates on its own.
    for (int i = 0; i < 48000; ++i) core.process(i < 480 ? 0.5f : 0.f, c.gHp, c.kHp, c.gLp, c.kLp);
    float tail = 0.f;
    for (int i = 0; i < 480; ++i)
        tail = std::max(tail, std::fabs(core.process(0.f, c.gHp, c.kHp, c.gLp, c.kLp)));
    EXPECT_LT(tail, 1e-4f);
}

TEST(SoftCore, InCoreLimitBoundsTheStage) {
    kq31::SoftCore core;
    core.clipInside = 1;
    core.clipScale = 19.90536f;
    core.clipScaleInv = 1.f / core.clipScale;
    core.clipThreshold = 8.f / core.clipScale;
    core.korg35 = 0;
    core.updateCoefs();
    for (int i = 0; i < 2000; ++i) {
        float y = core.stage(i % 2 ? 16.f : -16.f, 0.3f, 3.5f, 0.3f, 3.5f);
        EXPECT_LE(std::fabs(y), 11.7f / core.clipScale + 1e-6f);
    }
}

TEST(SoftCore, BothFlavoursFilterAndStayFinite) {
    for (uint8_t korg : {0, 1}) {
        kq31::SoftCore core;
        core.korg35 = korg;
        core.voicing.oversampling = 4;
        core.updateCoefs();
        kq31::Coefs lowCut = core.mapCoefs(200.f, 20.f, 0.f, 0.f);
        float highPeak = 0.f, lowPeak = 0.f;
        for (int i = 0; i < 9600; ++i) {
            float low = 0.05f * std::sin(2.f * float(M_PI) * 60.f * i / 48000.f);
            float high = 0.05f * std::sin(2.f * float(M_PI) * 6000.f * i / 48000.f);
            float y = core.process(i < 4800 ? low : high, lowCut.gHp, lowCut.kHp, lowCut.gLp, lowCut.kLp);
            ASSERT_TRUE(std::isfinite(y));
            if (i > 2400 && i < 4800) lowPeak = std::max(lowPeak, std::fabs(y));
            if (i > 7200) highPeak = std::max(highPeak, std::fabs(y));
        }
        EXPECT_GT(lowPeak, 0.02f) << int(korg);
        EXPECT_LT(highPeak, 0.1f * lowPeak) << int(korg);
    }
}

TEST(ClassicStage, ShaperKneesAndSideBounds) {
    EXPECT_EQ(kq31::shapeClassic(0.5f), 0.5f);
    EXPECT_NEAR(kq31::shapeClassic(1.1f), 1.025f, 1e-6);
    EXPECT_NEAR(kq31::shapeClassic(-0.95f), -0.875f, 1e-6);
    EXPECT_NEAR(kq31::shapeClassic(1.0999f), 1.025f, 1e-3);
    EXPECT_NEAR(kq31::shapeClassic(-0.9501f), -0.875f, 1e-3);

    for (int32_t revision : {0, 1, 7}) {
        kq31::KQ31Filter hp, lp;
        hp.law = lp.law = revision == 1;
        kq31::ClassicDrive drive;
        drive.gD = std::sqrt(8.f);
        drive.revision = revision == 1;
        const float g = std::tan(float(M_PI) * 1000.f / 48000.f);
        for (int i = 0; i < 9600; ++i) {
            drive.offset = -drive.offset;
            float y = kq31::processClassicSide(hp, lp, i % 100 < 50 ? 10.f : -10.f, 0.01f, g, 1.025f, 1.025f,
                                               drive);
            ASSERT_LE(std::fabs(y), 11.7f);
        }
    }
}

TEST(ClassicStage, SilenceCarriesTheOffset) {
    kq31::KQ31Filter hp, lp;
    kq31::ClassicDrive drive;
    float energy = 0.f;
    for (int i = 0; i < 480; ++i) {
        drive.offset = -drive.offset;
        energy += std::fabs(kq31::processClassicSide(hp, lp, 0.f, 0.3f, 0.3f, 0.5f, 0.5f, drive));
    }
    EXPECT_GT(energy, 0.f);
}

// Four cores' stages in lanes, and eight in two groups side by side, against one at a time, in both
// families, limited and free, with the soft limit inside, driven past the sigmoid's knee and the
// clip threshold.
TEST(SoftCoreLanes, LanesMatchOneStageBitForBit) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    for (uint8_t korg : {0, 1})
        for (uint8_t limited : {0, 1}) {
            std::array<kq31::SoftCore, 8> lanes, single;
            std::array<kq31::SoftCore*, 8> cores;
            for (int i = 0; i < 8; ++i)
                for (kq31::SoftCore* c : {&lanes[i], &single[i]}) {
                    c->korg35 = korg;
                    c->limitResonance = limited;
                    c->voicing.oversampling = 4;
                    c->updateCoefs();
                    c->clipInside = 1;
                    c->clipScale = 19.90536f;
                    c->clipScaleInv = 1.f / c->clipScale;
                    c->clipThreshold = 8.f / c->clipScale;
                    cores[i] = &lanes[i];
                }
            const std::array<kq31::SoftCore*, 4> four{cores[0], cores[1], cores[2], cores[3]};
            ASSERT_TRUE(kq31::SoftCore::canRunFour(four));
            ASSERT_TRUE(kq31::SoftCore::canRunTogether(cores));
            for (int n = 0; n < 3000; ++n) {
                std::array<kq31::SoftCore::LaneStage, 8> in;
                for (int i = 0; i < 8; ++i) {
                    const float level = i % 4 == 0 ? 0.01f : (i % 4 == 3 ? 20.f : 1.f);
                    for (float& x : in[i].x) x = level * (2.f * u(rng) - 1.f);
                    in[i].gHp = 0.01f + 0.5f * u(rng);
                    in[i].gLp = 0.01f + 0.9f * u(rng);
                    in[i].kHp = 4.f * u(rng);
                    in[i].kLp = 4.f * u(rng);
                }
                // Odd steps run the first four cores alone and the rest as a second group of four.
                std::array<std::array<float, 8>, 8> out;
                if (n % 2) {
                    std::array<std::array<float, 8>, 4> low, high;
                    kq31::SoftCore::stageFour(four, {in[0], in[1], in[2], in[3]}, 8, low);
                    kq31::SoftCore::stageFour({cores[4], cores[5], cores[6], cores[7]},
                                              {in[4], in[5], in[6], in[7]}, 8, high);
                    for (int i = 0; i < 4; ++i) {
                        out[i] = low[i];
                        out[4 + i] = high[i];
                    }
                } else {
                    kq31::SoftCore::stageEight(cores, in, 8, out);
                }
                for (int i = 0; i < 8; ++i)
                    for (int t = 0; t < 8; ++t) {
                        const float y =
                            single[i].stage(in[i].x[t], in[i].gHp, in[i].kHp, in[i].gLp, in[i].kLp);
                        ASSERT_EQ(std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(out[i][t]))
                            << "lane " << i << " step " << n << " korg " << int(korg) << " limited "
                            << int(limited);
                    }
            }
        }
}

// Eight cores whose histories two holders take over, swap, give back to one-core steps and to a
// clear, against the same cores run one at a time, at every oversampling; one core of four
// driven, or every one at its own drive (the input clippers then run in lanes too).
TEST(SoftCoreLanes, HeldOversamplingMatchesOneCoreBitForBit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    for (int32_t oversampling : {1, 2, 4, 8})
        for (bool everyDrive : {false, true}) {
            std::array<kq31::SoftCore, 8> lanes, single;
            for (int i = 0; i < 8; ++i)
                for (kq31::SoftCore* c : {&lanes[i], &single[i]}) {
                    c->voicing.oversampling = oversampling;
                    c->dither = i % 4 == 2;
                    c->updateCoefs();
                    c->setDrive(i % 4 == 1 ? 6.f : (everyDrive ? 1.1f + 1.1f * i : 1.f));
                }
            std::array<kq31::LaneOversampling, 2> held;
            for (int n = 0; n < 1500; ++n) {
                // Groups by phase: in order, then swapped between holders and permuted, then the
                // first four one by one beside three of the last four held, one of them in two lanes,
                // and last one core alone in all four lanes beside the first four.
                const int phase = n / 300;
                std::array<std::array<int, 4>, 2> groups = {{{0, 1, 2, 3}, {4, 5, 6, 7}}};
                std::array<int, 2> distinct = {4, 4};
                if (phase == 1 || phase == 3) groups = {{{5, 4, 7, 6}, {2, 0, 3, 1}}};
                if (phase == 2) {
                    groups[1] = {4, 5, 6, 4};
                    distinct[1] = 3;
                }
                if (phase == 4) {
                    groups[1] = {6, 6, 6, 6};
                    distinct[1] = 1;
                }
                if (n == 750) {
                    lanes[5].clear();
                    single[5].clear();
                }
                std::array<float, 8> x;
                for (int i = 0; i < 8; ++i) x[i] = i % 4 == 3 ? 0.f : (i % 4 == 0 ? 0.001f : 1.f) * u(rng);
                std::array<std::array<float, 8>, 8> ys;
                for (auto& y : ys)
                    for (float& v : y) v = u(rng);
                for (int g = 0; g < 2; ++g) {
                    const std::array<int, 4>& m = groups[g];
                    if (phase == 2 && g == 0) {
                        for (int i : m) {
                            std::array<float, 8> xs{}, one{};
                            ASSERT_EQ(lanes[i].upsample(x[i], xs), oversampling);
                            single[i].upsample(x[i], one);
                            // Only the samples of the current rate are written; the rest is scratch.
                            for (int t = 0; t < oversampling; ++t)
                                ASSERT_EQ(std::bit_cast<uint32_t>(xs[t]), std::bit_cast<uint32_t>(one[t]))
                                    << "core " << i << " step " << n << " sample " << t;
                            ASSERT_EQ(std::bit_cast<uint32_t>(lanes[i].downsample(ys[i])),
                                      std::bit_cast<uint32_t>(single[i].downsample(ys[i])))
                                << "core " << i << " step " << n;
                        }
                        continue;
                    }
                    const std::array<kq31::SoftCore*, 4> cores{&lanes[m[0]], &lanes[m[1]], &lanes[m[2]],
                                                               &lanes[m[3]]};
                    kq31::LaneSamples xs, lys;
                    ASSERT_EQ(kq31::SoftCore::upsampleHeld(
                                  held[g], cores, {x[m[0]], x[m[1]], x[m[2]], x[m[3]]}, xs, distinct[g]),
                              oversampling);
                    for (int t = 0; t < oversampling; ++t)
                        lys[t] = _mm_setr_ps(ys[m[0]][t], ys[m[1]][t], ys[m[2]][t], ys[m[3]][t]);
                    std::array<float, 4> out;
                    kq31::SoftCore::downsampleHeld(held[g], cores, lys, out, distinct[g]);
                    for (int i = 0; i < distinct[g]; ++i) {
                        std::array<float, 8> one;
                        single[m[i]].upsample(x[m[i]], one);
                        for (int t = 0; t < oversampling; ++t)
                            ASSERT_EQ(std::bit_cast<uint32_t>(one[t]),
                                      std::bit_cast<uint32_t>(zazivi::simd::lane(xs[t], i)))
                                << "core " << m[i] << " step " << n << " x" << oversampling;
                        ASSERT_EQ(std::bit_cast<uint32_t>(single[m[i]].downsample(ys[m[i]])),
                                  std::bit_cast<uint32_t>(out[i]))
                            << "core " << m[i] << " step " << n << " x" << oversampling;
                    }
                }
            }
        }
}

// Two groups of four cores whose running states their holders keep in lanes (sections, clipper,
// dither, DC blocker and shelf) against the same cores run one at a time: drive and dither on in
// some lanes only, limited and unlimited cores, silences that the flush of tiny states zeroes, a
// NaN that leaves one core non-finite until it is cleared, and the cores given back to one-core
// steps now and then.
TEST(SoftCoreLanes, HeldStatesMatchOneCoreBitForBit) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    for (int32_t oversampling : {2, 4})
        for (uint8_t korg : {0, 1}) {
            std::array<kq31::SoftCore, 8> lanes, single;
            for (int i = 0; i < 8; ++i)
                for (kq31::SoftCore* c : {&lanes[i], &single[i]}) {
                    c->voicing.oversampling = oversampling;
                    c->korg35 = korg;
                    c->limitResonance = i % 3 == 0;
                    c->dither = i % 4 != 1;
                    c->updateCoefs();
                    c->setDrive(i % 4 == 2 ? 1.f : 1.2f + 0.7f * i);
                }
            std::array<kq31::LaneOversampling, 2> held;
            std::array<kq31::KeptShape, 2> kept;
            std::array<kq31::SoftCore*, 8> cores;
            for (int i = 0; i < 8; ++i) cores[i] = &lanes[i];
            std::array<kq31::SoftCore::LaneStage, 8> in;
            std::array<const kq31::SoftCore::LaneStage*, 8> ins;
            for (int i = 0; i < 8; ++i) {
                in[i] = {{}, 0.02f + 0.01f * i, 0.4f * i, 0.05f + 0.02f * i, 3.4f - 0.3f * i};
                ins[i] = &in[i];
            }
            for (int n = 0; n < 3000; ++n) {
                const bool silent = n % 1000 >= 600;
                std::array<float, 8> x;
                for (int i = 0; i < 8; ++i) x[i] = silent ? 0.f : 0.3f * u(rng);
                if (n == 1500) x[5] = std::numeric_limits<float>::quiet_NaN();
                const std::string at = "step " + std::to_string(n) + " korg " + std::to_string(korg);
                if (n % 500 == 250) {
                    // One-core steps take the states back from the lanes.
                    for (int i = 0; i < 8; ++i)
                        ASSERT_EQ(std::bit_cast<uint32_t>(
                                      lanes[i].process(x[i], in[i].gHp, in[i].kHp, in[i].gLp, in[i].kLp)),
                                  std::bit_cast<uint32_t>(
                                      single[i].process(x[i], in[i].gHp, in[i].kHp, in[i].gLp, in[i].kLp)))
                            << "core " << i << " " << at;
                    continue;
                }
                std::array<kq31::LaneSamples, 2> xs, ys;
                std::array<float, 8> out;
                const int count =
                    kq31::SoftCore::upsampleHeldGroups<2>(held.data(), cores.data(), x.data(), xs.data());
                ASSERT_EQ(count, oversampling);
                kq31::SoftCore::stageHeldGroups<2>(held.data(), cores.data(), ins.data(), count, xs.data(),
                                                   ys.data(), kept.data(), 1);
                kq31::SoftCore::downsampleHeldGroups<2>(held.data(), cores.data(), ys.data(), out.data());
                for (int i = 0; i < 8; ++i) {
                    const float y = single[i].process(x[i], in[i].gHp, in[i].kHp, in[i].gLp, in[i].kLp);
                    // A NaN's sign and payload are the target's own (armv7's lanes give the default NaN).
                    if (std::isnan(y))
                        ASSERT_TRUE(std::isnan(out[i])) << "core " << i << " " << at;
                    else
                        ASSERT_EQ(std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(out[i]))
                            << "core " << i << " " << at;
                    ASSERT_EQ(lanes[i].stateFinite(), single[i].stateFinite()) << "core " << i << " " << at;
                }
                if (n % 120 == 0)
                    for (int i = 0; i < 8; ++i) {
                        lanes[i].flushDenormals();
                        single[i].flushDenormals();
                    }
                if (n == 1600) {
                    ASSERT_FALSE(lanes[5].stateFinite());
                    lanes[5].clear();
                    single[5].clear();
                }
            }
        }
}

// A group's kept constants against one stage at a time while the owner's generation and the
// group's cores change under them: a change of family or of limiting, counted in the generation,
// and the same cores in another order, which the generation does not see.
TEST(SoftCoreLanes, KeptConstantsFollowTheGenerationAndTheCores) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(0.f, 1.f);
    std::array<kq31::SoftCore, 4> lanes, single;
    kq31::KeptShape kept;
    uint64_t generation = 1;
    std::array<int, 4> order{0, 1, 2, 3};
    for (int n = 0; n < 400; ++n) {
        if (n == 100 || n == 200) {
            for (int i = 0; i < 4; ++i)
                for (kq31::SoftCore* c : {&lanes[i], &single[i]}) {
                    (n == 100 ? c->limitResonance : c->korg35) ^= 1;
                    c->updateCoefs();
                }
            ++generation;
        }
        if (n == 300) order = {2, 0, 3, 1};
        std::array<kq31::SoftCore*, 4> cores;
        std::array<kq31::SoftCore::LaneStage, 4> in;
        std::array<const kq31::SoftCore::LaneStage*, 4> ins;
        kq31::LaneSamples xs, ys;
        for (int i = 0; i < 4; ++i) {
            cores[i] = &lanes[order[i]];
            ins[i] = &in[i];
            for (float& x : in[i].x) x = 2.f * u(rng) - 1.f;
            in[i] = {in[i].x, 0.05f + 0.3f * u(rng), 3.f * u(rng), 0.05f + 0.5f * u(rng), 3.f * u(rng)};
        }
        for (int t = 0; t < 2; ++t) xs[t] = _mm_setr_ps(in[0].x[t], in[1].x[t], in[2].x[t], in[3].x[t]);
        kq31::SoftCore::stageLanes<1>(cores.data(), ins.data(), 2, &xs, &ys, &kept, generation);
        for (int i = 0; i < 4; ++i)
            for (int t = 0; t < 2; ++t) {
                const float y =
                    single[order[i]].stage(in[i].x[t], in[i].gHp, in[i].kHp, in[i].gLp, in[i].kLp);
                ASSERT_EQ(std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(zazivi::simd::lane(ys[t], i)))
                    << "lane " << i << " step " << n;
            }
    }
}

}  // namespace
