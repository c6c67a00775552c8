// The Ring Modulator through spawn_effect: its slot and carrier hook, voice layout and limits, the
// diode law, the carrier approximations and the output's bounds.
#include "dsp/effects/modulation/RingModulatorEffect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "KestTestSupport.h"
#include "ParameterHooks.h"
#include "dsp/SineOscillator.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakLevel;
using kesttest::sine;
using P = RingModulatorEffect::Param;

TEST(RingModulatorEffect, SlotLayoutGroupsAndOldPatches) {
    EffectRig rig(13);
    EXPECT_STREQ(rig.p(P::UnisonVoices).get_name(), "Unison Voices");
    EXPECT_EQ(rig.p(P::UnisonVoices).value.i, 1);
    EXPECT_FLOAT_EQ(rig.p(P::Frequency).value.f, 60.f);
    EXPECT_FALSE(rig.p(P::LowCut).deactivated);
    EXPECT_STREQ(rig.fx->get_effectname(), "ringmodulator");
    EXPECT_EQ(rig.fx->get_ringout_decay(), -1);
    const char* labels[] = {"Carrier", "Diode", "EQ", "Output"};
    const int rows[] = {1, 11, 17, 23};
    for (int id = 0; id < 4; ++id) {
        EXPECT_STREQ(rig.fx->group_label(id), labels[id]);
        EXPECT_EQ(rig.fx->group_label_ypos(id), rows[id]);
    }
    EXPECT_EQ(rig.fx->group_label(-1), nullptr);
    for (int revision : {15, 16}) {
        rig.p(P::LowCut).deactivated = rig.p(P::HighCut).deactivated = true;
        rig.fx->handleStreamingMismatches(revision, 23);
        EXPECT_EQ(rig.p(P::LowCut).deactivated, revision > 15);
        EXPECT_EQ(rig.p(P::HighCut).deactivated, revision > 15);
    }
}

// The carrier hook finds the slot it belongs to, here not the first one.
TEST(RingModulatorEffect, AudioCarrierDeactivatesPitchAndUnison) {
    BrevoStorage storage(brevotest::testConfig());
    FxStorage& slot = storage.getPatch().fx_slots[3];
    std::unique_ptr<Effect> fx{spawn_effect(13, &storage, &slot, nullptr)};
    fx->init_ctrltypes();
    Parameter& shape = slot.p[P::Shape];
    for (bool audio : {false, true}) {
        shape.value.i = audio ? shape.max_value.i : 0;
        for (int i : {P::Frequency, P::UnisonDetune, P::UnisonVoices}) {
            ASSERT_NE(slot.p[i].dynamic_deactivation, nullptr);
            EXPECT_EQ(slot.p[i].dynamic_deactivation->getValue(&slot.p[i]), audio) << i;
        }
        EXPECT_FALSE(slot.p[P::Frequency].dynamic_deactivation->getValue(&slot.p[P::ForwardBias]));
    }
}

// Stored voice counts outside 1..16 are held there; the outer voices of 16 sit at the two sides.
TEST(RingModulatorEffect, VoiceCountsAreLimitedAndSpread) {
    struct Case {
        int stored, used;
    };
    for (auto c : {Case{0, 1}, Case{-4, 1}, Case{1, 1}, Case{16, 16}, Case{40, 16}, Case{1 << 30, 16}}) {
        EffectRig rig(13);
        rig.setInt(P::UnisonVoices, c.stored);
        auto [l, r] = rig.run(sine(64, 300.f, 0.5f), sine(64, 300.f, 0.5f));
        auto& fx = rig.as<RingModulatorEffect>();
        EXPECT_EQ(fx.laid_out_voices, c.used) << c.stored;
        for (float v : l) ASSERT_TRUE(std::isfinite(v));
    }
    EffectRig rig(13);
    auto& fx = rig.as<RingModulatorEffect>();
    fx.layOutVoices(16);
    EXPECT_EQ(fx.voice_to_left[0], 0.f);
    EXPECT_EQ(fx.voice_to_right[0], 1.f);
    EXPECT_EQ(fx.voice_to_left[15], 1.f);
    EXPECT_EQ(fx.voice_to_right[15], 0.f);
    EXPECT_EQ(fx.voice_detune[0], -1.f);
    EXPECT_EQ(fx.voice_detune[15], 1.f);
    fx.layOutVoices(1);
    EXPECT_EQ(fx.voice_to_left[0], 1.f);
    EXPECT_EQ(fx.voice_to_right[0], 1.f);
}

TEST(RingModulatorEffect, DiodeLaw) {
    struct Case {
        float bias, region, x, expected;
    };
    for (auto c : {Case{0.3f, 0.7f, 0.2f, 0.f}, Case{0.3f, 0.7f, 0.5f, 0.05f}, Case{0.3f, 0.7f, 1.f, 0.5f},
                   // a linear region below the bias + 0.02 starts at bias + 0.02
                   Case{0.5f, 0.3f, 0.52f, 0.01f}, Case{0.5f, 0.3f, 1.f, 0.49f}}) {
        const RingModulatorEffect::Diode d(c.bias, c.region);
        EXPECT_NEAR(d.conduct(c.x), c.expected, 1e-6f) << c.bias << " " << c.region << " " << c.x;
    }
    // A silent input leaves the ring balanced, whatever the carrier.
    const RingModulatorEffect::Diode d(0.3f, 0.7f);
    for (float carrier : {-1.f, 0.f, 0.4f, 2.f}) EXPECT_EQ(d.ring(carrier, 0.f), 0.f);
    // The ring's four diodes, each pair summed in full, for biases from 0 up.
    for (float bias : {0.f, 0.3f, 0.9f}) {
        const RingModulatorEffect::Diode e(bias, 0.7f);
        for (float c = -2.f; c <= 2.f; c += 0.125f)
            for (float x = -3.f; x <= 3.f; x += 0.375f) {
                const float p = static_cast<float>(static_cast<double>(c) + 0.5 * x);
                const float m = static_cast<float>(static_cast<double>(c) - 0.5 * x);
                ASSERT_EQ(e.ring(c, x), e.conduct(p) + e.conduct(-p) - e.conduct(m) - e.conduct(-m))
                    << c << x;
            }
    }
}

// The voices run four oversampled samples at a time; each lane must give the scalar ring's bits
// and the scalar sums', on every target, near the knees and at the edges of float alike: denormal,
// tiny, huge, infinite and NaN carriers and inputs, zeros of both signs, negative biases. A block
// of ordinary values alone takes the float sums throughout. (Which NaN a sum of two NaNs gives
// depends on the order a compiler picks, so any NaN is a NaN.)
TEST(RingModulatorEffect, FourLaneVoicesGiveTheScalarRing) {
    const auto sameBits = [](float a, float b) {
        return std::isnan(b) ? std::isnan(a) : std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    };
    EffectRig rig(13);
    auto& fx = rig.as<RingModulatorEffect>();
    fx.voice_to_left[0] = 0.75f;
    fx.voice_to_right[0] = 0.25f;
    const std::vector<float> edges = {0.f,  -0.f,  1e-39f, -3e-39f, 1e-31f, -2e-30f,  0.3f, -0.31f,
                                      0.7f, 1.25f, -2.f,   3e38f,   -3e38f, INFINITY, NAN,  0.29999998f};
    const std::vector<float> ordinary = {0.f,          -0.f,  1e-29f, 0.3f,        -0.31f, 0.7f,
                                         -0.69999999f, 1.25f, -2.f,   0.29999998f, 0.5f};
    for (const auto& values : {edges, ordinary})
        for (float bias : {0.3f, 0.f, -0.2f}) {
            const RingModulatorEffect::Diode d(bias, 0.7f);
            const int n = static_cast<int>(values.size());
            for (int shift = 0; shift < n; ++shift) {
                alignas(16) float cL[16], cR[16], inL[16], inR[16], aL[16]{}, aR[16]{};
                for (int i = 0; i < 16; ++i) {
                    cL[i] = values[i % n];
                    cR[i] = values[(i + 3) % n];
                    inL[i] = values[(i + shift) % n];
                    inR[i] = values[(i * 7 + shift) % n];
                }
                fx.addVoice(d, 0, cL, cR, inL, inR, aL, aR);
                for (int i = 0; i < 16; ++i) {
                    const float rL = d.ring(cL[i], inL[i]), rR = d.ring(cR[i], inR[i]);
                    float eL = 0.f, eR = 0.f;
                    eL += 0.75f * rL;
                    eL += 0.75f * rR;
                    eR += 0.25f * rL;
                    eR += 0.25f * rR;
                    ASSERT_TRUE(sameBits(aL[i], eL)) << bias << " " << i << " " << aL[i] << " " << eL;
                    ASSERT_TRUE(sameBits(aR[i], eR)) << bias << " " << i << " " << aR[i] << " " << eR;
                }
            }
        }
}

// The four-lane form serves the voices, so it has to give the scalar bits on every target.
TEST(RingModulatorEffect, CarrierApproximationsFollowSineAndCosine) {
    for (int i = 0; i <= 1000; ++i) {
        const float x = -3.14159265f + 6.2831853f * i / 1000;
        EXPECT_NEAR(RingModulatorEffect::fastSin(x), std::sin(x), 2e-4f) << x;
        EXPECT_NEAR(RingModulatorEffect::fastCos(x), std::cos(x), 2e-4f) << x;
        const float lanes[4] = {x, -x, 0.f, x * 1e-6f};
        const __m128 x4 = _mm_setr_ps(lanes[0], lanes[1], lanes[2], lanes[3]);
        const __m128 s = RingModulatorEffect::fastSin4(x4), c = RingModulatorEffect::fastCos4(x4);
        alignas(16) float sv[4], cv[4];
        _mm_store_ps(sv, s);
        _mm_store_ps(cv, c);
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(std::bit_cast<uint32_t>(sv[k]),
                      std::bit_cast<uint32_t>(RingModulatorEffect::fastSin(lanes[k])))
                << lanes[k];
            ASSERT_EQ(std::bit_cast<uint32_t>(cv[k]),
                      std::bit_cast<uint32_t>(RingModulatorEffect::fastCos(lanes[k])))
                << lanes[k];
        }
    }
}

// The voices' phases step four voices at a time and their carriers four samples at a time; each
// must give the one-at-a-time bits: wraps forwards and backwards, increments past a cycle, and
// shapes with and without the cosine.
TEST(RingModulatorEffect, CarriersGiveTheScalarSteps) {
    EffectRig rig(13);
    auto& fx = rig.as<RingModulatorEffect>();
    constexpr int block = RingModulatorEffect::oversampled_block;
    const float steps[] = {0.0271f, -0.0133f, 0.37f, 1.61f, -2.3f, 0.f, 1e-7f, 0.5f};
    for (int n : {1, 5, 16})
        for (int shape : {0, 1, 19}) {
            float increment[RingModulatorEffect::max_voices], phase[RingModulatorEffect::max_voices];
            for (int k = 0; k < n; ++k) {
                increment[k] = steps[k % std::size(steps)];
                phase[k] = fx.voice_phase[k] = static_cast<float>(k) / 17.f;
            }
            alignas(16) float carrier[RingModulatorEffect::max_voices * block];
            for (int pass = 0; pass < 3; ++pass) {
                fx.sineCarriers(n, increment, shape, carrier);
                for (int k = 0; k < n; ++k)
                    for (int i = 0; i < block; ++i) {
                        const float x = static_cast<float>(2.0 * M_PI * (phase[k] - 0.5));
                        float ph = phase[k] + increment[k];
                        if (ph > 1.f) ph -= static_cast<float>(static_cast<int>(ph));
                        if (ph < 0.f) ph -= std::floor(ph);
                        phase[k] = ph;
                        const float expected = SineOscillator::valueFromSinAndCos(
                            RingModulatorEffect::fastSin(x), RingModulatorEffect::fastCos(x), shape);
                        ASSERT_EQ(std::bit_cast<uint32_t>(carrier[k * block + i]),
                                  std::bit_cast<uint32_t>(expected))
                            << n << " " << shape << " " << k << " " << i;
                    }
                for (int k = 0; k < n; ++k) ASSERT_EQ(fx.voice_phase[k], phase[k]) << k;
            }
        }
}

// The soft clip runs four samples at a time in double and must give the scalar bits, also for sums
// past +-1 (not limited: the curve folds back there), signed zeros, infinities and NaN.
TEST(RingModulatorEffect, SoftClipGivesTheScalarBits) {
    constexpr int block = RingModulatorEffect::oversampled_block;
    const float sums[] = {0.f,   -0.f,     0.25f,     -0.6f, 0.999999f, 1.f,    -1.f,    1.5f,
                          -40.f, INFINITY, -INFINITY, NAN,   1e-30f,    3e-39f, 0.7071f, -0.33333334f};
    static_assert(std::size(sums) == block);
    for (float gain : {1.f, 0.55f, 0.4f}) {
        alignas(16) float in[block], out[block];
        std::copy(std::begin(sums), std::end(sums), in);
        RingModulatorEffect::softClip(in, gain, out);
        for (int i = 0; i < block; ++i) {
            const double y = gain * sums[i];
            const float expected = static_cast<float>(1.5 * y - 0.5 * y * y * y);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(out[i])) << i;
            else
                EXPECT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(expected))
                    << gain << " " << sums[i];
        }
    }
}

// The soft clip takes y unlimited: y = 2 comes out as 1.5 * 2 - 0.5 * 8 = -1, y = 3 as -9, where a
// clip limited to +-1 would hold both at 1. Hot input with many voices thus folds and grows as the
// cube instead of staying within the clip's peak (the cuts are off: they would move the level).
TEST(RingModulatorEffect, SoftClipFoldsPastOne) {
    struct Case {
        float y, out;
    };
    for (const Case& c : {Case{0.5f, 0.6875f}, Case{1.f, 1.f}, Case{1.5f, 0.5625f}, Case{2.f, -1.f},
                          Case{3.f, -9.f}, Case{-2.f, 1.f}, Case{-4.f, 26.f}}) {
        alignas(16) float in[RingModulatorEffect::oversampled_block],
            out[RingModulatorEffect::oversampled_block];
        std::fill(std::begin(in), std::end(in), c.y);
        RingModulatorEffect::softClip(in, 1.f, out);
        EXPECT_EQ(out[0], c.out) << c.y;
        EXPECT_EQ(out[15], c.out) << c.y;
    }
    EffectRig rig(13);
    rig.setInt(P::UnisonVoices, 16);
    rig.set(P::ForwardBias, 0.f);
    rig.set(P::LinearRegion, 0.f);
    rig.p(P::LowCut).deactivated = rig.p(P::HighCut).deactivated = true;
    auto [l, r] = rig.run(sine(4800, 150.f, 4.f), sine(4800, 190.f, -4.f));
    for (float v : l) ASSERT_TRUE(std::isfinite(v));
    EXPECT_GT(peakLevel(l, 800), 10.f);
    EXPECT_GT(peakLevel(r, 800), 10.f);
}

TEST(RingModulatorEffect, SilenceInSilenceOut) {
    for (int shape : {0, -1}) {
        EffectRig rig(13);
        if (shape < 0) rig.setInt(P::Shape, rig.p(P::Shape).max_value.i);
        rig.storage->audioIn[0][3] = 0.7f;  // an audio carrier alone does not leak through
        auto [l, r] = rig.run(std::vector<float>(800, 0.f), std::vector<float>(800, 0.f));
        EXPECT_LT(peakLevel(l), 1e-7f) << shape;
        EXPECT_LT(peakLevel(r), 1e-7f) << shape;
    }
}

// The carrier's pitch follows a knob moved while it runs: a steady input comes out at the carrier's
// frequency, an octave up after the move.
TEST(RingModulatorEffect, CarrierFollowsAMovedKnob) {
    const auto crossings = [](const std::vector<float>& v) {
        int count = 0;
        for (size_t i = 1; i < v.size(); ++i) count += (v[i - 1] < 0.f) != (v[i] < 0.f);
        return count;
    };
    EffectRig rig(13);
    const std::vector<float> steady(4800, 0.5f);
    rig.set(P::Frequency, 60.f);
    rig.run(steady, steady);
    const int before = crossings(rig.run(steady, steady).first);
    rig.set(P::Frequency, 72.f);
    rig.run(std::vector<float>(480, 0.5f), std::vector<float>(480, 0.5f));
    const int after = crossings(rig.run(steady, steady).first);
    EXPECT_NEAR(before, 2 * 4800 * 261.63 / 48000, 3);
    EXPECT_NEAR(after, 2 * before, 3);
}

// In absolute mode the voices spread by the hertz the detune shows, around the carrier frequency;
// otherwise by semitones.
TEST(RingModulatorEffect, DetuneSpreadsVoices) {
    EffectRig rig(13);
    auto& fx = rig.as<RingModulatorEffect>();
    rig.set(P::Frequency, 69.f);
    rig.set(P::UnisonDetune, 0.5f);
    fx.layOutVoices(3);
    const double osRate = rig.storage->sampleRateOversampled;
    float inc[RingModulatorEffect::max_voices];
    fx.sineIncrements(3, inc);
    EXPECT_NEAR(inc[1] * osRate, 440.0, 0.05);
    EXPECT_NEAR(inc[2] * osRate, 440.0 * std::pow(2.0, 0.5 / 12), 0.05);
    EXPECT_NEAR(inc[0] * osRate, 440.0 * std::pow(2.0, -0.5 / 12), 0.05);

    rig.p(P::UnisonDetune).absolute = true;
    const std::string shown = rig.p(P::UnisonDetune).get_display();
    const double hz = std::stod(shown);
    ASSERT_NE(shown.find("Hz"), std::string::npos);
    EXPECT_NEAR(hz, 8.0, 1e-3);
    fx.sineIncrements(3, inc);
    EXPECT_NEAR(inc[0] * osRate, 440.0 - hz, 0.05);
    EXPECT_NEAR(inc[1] * osRate, 440.0, 0.05);
    EXPECT_NEAR(inc[2] * osRate, 440.0 + hz, 0.05);
}

}  // namespace
