// The Vocoder driven directly, its modulator written into the storage's audio-input block as the
// FX module does: band layout, coefficient timing, band gain, modes and mix.
#include "dsp/effects/eq/VocoderEffect.h"

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

namespace {

using effecttest::EffectRig;
using P = VocoderEffect::Param;

struct VocoderRig : EffectRig {
    // Set up in the module's order, init runs before the slot has values: the bands come with the
    // first coefficient update. A re-initialisation, as from the module's menu, takes them at once.
    VocoderRig() : EffectRig(10) { fx->init(); }
    VocoderEffect& voc() { return as<VocoderEffect>(); }

    /** Blocks of sines: carrier at fc (both sides), modulator at fmL / fmR (0: silent). */
    std::pair<std::vector<float>, std::vector<float>> play(int blocks, float fc, float fmL, float fmR,
                                                           float level = 0.5f) {
        std::vector<float> l(8 * blocks), r(8 * blocks);
        for (int b = 0; b < blocks; ++b) {
            for (int j = 0; j < 8; ++j) {
                const double t = (8.0 * b + j) / 48000.0;
                auto tone = [&](float f) {
                    return f > 0 ? level * static_cast<float>(std::sin(2 * M_PI * f * t)) : 0.f;
                };
                l[8 * b + j] = r[8 * b + j] = tone(fc);
                storage->audioInBaseRate[0][j] = tone(fmL);
                storage->audioInBaseRate[1][j] = tone(fmR);
            }
            fx->process(&l[8 * b], &r[8 * b]);
        }
        return {l, r};
    }
};

float rms(const std::vector<float>& x, size_t from) {
    double s = 0;
    for (size_t i = from; i < x.size(); ++i) s += static_cast<double>(x[i]) * x[i];
    return static_cast<float>(std::sqrt(s / static_cast<double>(x.size() - from)));
}

float lane(__m128 v, int i) {
    return zazivi::simd::lane(v, i);
}

TEST(VocoderEffect, NameGroupsAndRingOut) {
    VocoderRig rig;
    EXPECT_STREQ(rig.fx->get_effectname(), "vocoder");
    EXPECT_EQ(rig.fx->get_ringout_decay(), 500);
    const char* labels[] = {"Input", "Filter Bank", "Carrier", "Modulator", "Output"};
    const int rows[] = {1, 7, 13, 21, 29};
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(rig.fx->group_label(i), labels[i]);
        EXPECT_EQ(rig.fx->group_label_ypos(i), rows[i]);
    }
    EXPECT_EQ(rig.fx->group_label(5), nullptr);
    EXPECT_EQ(rig.fx->group_label_ypos(-1), 0);
    EXPECT_EQ(rig.p(P::Bands).value.i, 20);
    EXPECT_EQ(rig.p(4).ctrltype, ctl_none);
}

TEST(VocoderEffect, BandsFromTheLimitsRoundedDownToFours) {
    VocoderRig rig;
    auto& v = rig.voc();
    // The defaults: 20 bands from 180 Hz to 7.5 kHz, the modulator's the same.
    EXPECT_EQ(v.band_count, 20);
    EXPECT_NEAR(v.carrier_frequency[0] * 48000.f, 180.f, 0.01f);
    EXPECT_NEAR(v.carrier_frequency[19] * 48000.f, 7500.f, 0.5f);
    EXPECT_EQ(v.modulator_frequency[7], v.carrier_frequency[7]);
    EXPECT_EQ(lane(v.carrier_left[0].damping, 2), 1.f / 20.f);
    EXPECT_EQ(lane(v.carrier_left[1].freq1, 3), lane(v.carrier_right[1].freq1, 3));
    const float f = v.carrier_frequency[5] * (1.f - 0.02f);
    EXPECT_EQ(lane(v.carrier_left[1].freq1, 1),
              static_cast<float>(2.0 * std::sin(std::numbers::pi * static_cast<double>(f))));

    struct Case {
        int bands, count;
    };
    for (Case c : {Case{7, 4}, Case{23, 20}, Case{8, 8}, Case{3, 0}, Case{-5, -4}}) {
        rig.setInt(P::Bands, c.bands);
        v.setvars(false);
        EXPECT_EQ(v.band_count, c.count) << c.bands;
    }
    // 8 bands span the whole range: the last one sits on the upper limit.
    rig.setInt(P::Bands, 8);
    v.setvars(false);
    EXPECT_NEAR(v.carrier_frequency[7] * 48000.f, 7500.f, 0.5f);

    // Limits beyond each other are swapped.
    rig.set(P::MinFrequency, 30.f);
    rig.set(P::MaxFrequency, 6.f);
    v.setvars(false);
    EXPECT_NEAR(v.carrier_frequency[0] * 48000.f, 440.f * std::pow(2.f, 0.5f), 0.01f);
    EXPECT_NEAR(v.carrier_frequency[7] * 48000.f, 440.f * std::pow(2.f, 2.5f), 0.05f);
}

TEST(VocoderEffect, RangeAndCenterSpreadTheModulatorBandsUpToSixtySemitones) {
    VocoderRig rig;
    auto& v = rig.voc();
    rig.set(P::Center, 0.5f);
    v.setvars(false);
    // h = 32.29, start = lo + h + 0.3 x 0.5 x h - h: the bands move up by 0.15 h semitones.
    const double h = 0.5 * (49.095779 - -15.47408);
    EXPECT_NEAR(v.modulator_frequency[0] / v.carrier_frequency[0], std::pow(2.0, 0.15 * h / 12.0), 1e-4);
    rig.set(P::Range, 1.f);
    rig.set(P::Center, 1.f);
    v.setvars(false);
    EXPECT_NEAR(v.modulator_frequency[19] * 48000.f, 440.f * 32.f, 1.f);  // 60 semitones above 440 Hz
    EXPECT_LT(v.modulator_frequency[0], v.carrier_frequency[0]);
}

TEST(VocoderEffect, CoefficientsFollowTheParametersEverySixtyFourBlocks) {
    VocoderRig rig;
    auto& v = rig.voc();
    rig.set(P::Quality, 1.f);  // Q 30
    rig.play(62, 0.f, 0.f, 0.f);
    EXPECT_EQ(lane(v.modulator_left[4].damping, 0), 1.f / 20.f);
    rig.play(1, 0.f, 0.f, 0.f);
    EXPECT_EQ(lane(v.modulator_left[4].damping, 0), 1.f / 20.f);
    rig.play(1, 0.f, 0.f, 0.f);  // the 64th block
    EXPECT_EQ(lane(v.modulator_left[4].damping, 0), 1.f / 30.f);
    EXPECT_EQ(v.block_counter, 0);
    // init sets them at once and leaves the count.
    rig.set(P::Quality, 0.f);
    rig.play(3, 0.f, 0.f, 0.f);
    rig.fx->init();
    EXPECT_EQ(lane(v.modulator_left[4].damping, 0), 1.f / 20.f);
    EXPECT_EQ(v.block_counter, 3);
}

TEST(VocoderEffect, BandGainIsTheEstimatedSquareRoot) {
    const __m128 env = _mm_setr_ps(0.25f, 1e-6f, 6.f, 3e-3f);
    const __m128 q = VocoderEffect::band_gain(env);
    for (int i = 0; i < 4; ++i) {
        const float e = lane(env, i);
        // 8 bits of the square-root estimate survive the reciprocal's refinement.
        EXPECT_NEAR(lane(q, i), std::sqrt(e), std::sqrt(e) * 4e-3f) << e;
    }
    const __m128 none = VocoderEffect::band_gain(_mm_setr_ps(0.f, FLT_MIN / 4, -0.f, 1e-45f));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(lane(none, i), 0.f) << i;
}

TEST(VocoderEffect, BandGainHasTheBitsOfTheRefinedReciprocalOfTheSquareRootEstimate) {
    // Every fraction index of both exponent parities, at the ends of the exponent range and between,
    // with low fraction bits set; and an infinite envelope, whose gain is NaN.
    auto direct = [](__m128 e) {
        return _mm_and_ps(zazivi::simd::rcpRefined(zazivi::simd::rsqrtEstimate(e)),
                          _mm_cmpge_ps(e, _mm_set1_ps(FLT_MIN)));
    };
    auto bits = [](__m128 v, int i) { return std::bit_cast<uint32_t>(lane(v, i)); };
    for (uint32_t exponent : {1u, 2u, 99u, 126u, 127u, 129u, 200u, 253u, 254u})
        for (uint32_t top = 0; top < 128; ++top) {
            const uint32_t u = exponent << 23 | top << 16 | (top * 0x1f3u & 0xffffu);
            const __m128 e = _mm_castsi128_ps(_mm_setr_epi32(static_cast<int32_t>(u), 0, 0x7f7fffff, 0));
            const __m128 got = VocoderEffect::band_gain(e), want = direct(e);
            for (int i = 0; i < 4; ++i) ASSERT_EQ(bits(got, i), bits(want, i)) << std::hex << u << " " << i;
        }
    const __m128 infinite = VocoderEffect::band_gain(_mm_setr_ps(INFINITY, 1.f, 0.f, 4.f));
    EXPECT_TRUE(std::isnan(lane(infinite, 0)));
    EXPECT_EQ(bits(infinite, 3), bits(direct(_mm_set1_ps(4.f)), 0));
}

TEST(VocoderEffect, TheModulatorsBandsOpenTheCarriersBands) {
    // A carrier at 1 kHz passes where the modulator has energy near 1 kHz, not at 200 Hz, and a
    // silent modulator leaves nothing but the dry share.
    struct Case {
        float modulator;
        float low, high;
    };
    for (Case c : {Case{1000.f, 0.05f, 10.f}, Case{200.f, 0.f, 0.01f}, Case{0.f, -1.f, 1e-6f}}) {
        VocoderRig rig;
        auto [l, r] = rig.play(600, 1000.f, c.modulator, c.modulator);
        const float level = rms(l, 8 * 400);
        EXPECT_GT(level, c.low) << c.modulator;
        EXPECT_LT(level, c.high) << c.modulator;
        EXPECT_EQ(l, r);
    }
    VocoderRig voiced, quiet;
    const float on = rms(voiced.play(600, 1000.f, 1000.f, 1000.f).first, 8 * 400);
    const float off = rms(quiet.play(600, 1000.f, 200.f, 200.f).first, 8 * 400);
    EXPECT_GT(on, 100.f * off);
}

TEST(VocoderEffect, AMonoCarrierLeavesTheRightBandsAsTheyWouldHaveRun) {
    // The right carrier is a copy of the left, then its own signal, then a copy again: the right
    // side gives the bits that a left side fed the same samples gives beside another right side.
    auto tone = [](double f, int n) {
        return 0.4f * static_cast<float>(std::sin(2 * M_PI * f * n / 48000.0));
    };
    VocoderRig rig, reference;
    std::vector<float> right, expected;
    for (int b = 0; b < 600; ++b) {
        float l[8], r[8], refL[8], refR[8];
        for (int j = 0; j < 8; ++j) {
            const int n = 8 * b + j;
            l[j] = tone(700, n);
            r[j] = refL[j] = b >= 200 && b < 400 ? tone(450, n) : l[j];
            refR[j] = tone(1300, n);
            for (VocoderRig* v : {&rig, &reference}) v->storage->audioInBaseRate[0][j] = tone(600, n);
        }
        rig.fx->process(l, r);
        reference.fx->process(refL, refR);
        right.insert(right.end(), r, r + 8);
        expected.insert(expected.end(), refL, refL + 8);
    }
    ASSERT_EQ(right.size(), expected.size());
    for (size_t i = 0; i < right.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(right[i]), std::bit_cast<uint32_t>(expected[i])) << i;
}

TEST(VocoderEffect, InputModesChooseTheModulator) {
    struct Case {
        int mode;
        bool leftVoiced, rightVoiced;
    };
    // The modulator sounds on the left side only.
    for (Case c : {Case{0, true, true}, Case{1, true, true}, Case{2, false, false}, Case{3, true, false}}) {
        VocoderRig rig;
        rig.setInt(P::Input, c.mode);
        auto [l, r] = rig.play(400, 1000.f, 1000.f, 0.f);
        EXPECT_EQ(rms(l, 1600) > 0.05f, c.leftVoiced) << c.mode;
        EXPECT_EQ(rms(r, 1600) > 0.05f, c.rightVoiced) << c.mode;
    }
    // An unknown mode leaves the block as it is.
    VocoderRig rig;
    rig.setInt(P::Input, 7);
    auto [l, r] = rig.play(4, 1000.f, 1000.f, 1000.f);
    EXPECT_FLOAT_EQ(l[13], 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * 13 / 48000.0)));
}

TEST(VocoderEffect, MixKeepsTheDryShareAndTooFewBandsLeaveOnlyIt) {
    VocoderRig rig;
    rig.setInt(P::Bands, 3);
    rig.set(P::Mix, 0.25f);
    rig.fx->init();
    std::vector<float> x{0.5f, -0.25f, 1.f, 0.f, 0.1f, 0.2f, -0.3f, 0.4f};
    for (int j = 0; j < 8; ++j) rig.storage->audioInBaseRate[0][j] = x[j];
    auto [l, r] = rig.run(x, x);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(l[j], x[j] * 0.75f) << j;
}

TEST(VocoderEffect, OldPatchesGetTheBandLayoutOfTheirTime) {
    VocoderRig rig;
    rig.setInt(P::Bands, 8);
    rig.set(P::Mix, 0.3f);
    rig.set(P::Range, 0.4f);
    rig.fx->handleStreamingMismatches(11, 24);
    EXPECT_EQ(rig.p(P::Bands).value.i, 8);
    rig.fx->handleStreamingMismatches(10, 24);
    EXPECT_EQ(rig.p(P::Bands).value.i, 20);
    EXPECT_EQ(rig.p(P::Mix).value.f, 1.f);
    EXPECT_EQ(rig.p(P::Range).value.f, 0.f);
    EXPECT_EQ(rig.p(P::MinFrequency).value.f, -15.47408f);
}

// Q, Range and Center past their knobs are not held to them: Range and Center move the bands on,
// each stage tuned no higher than a third of the rate, and Q narrows them above. Only a quality
// (1 + 0.5 q) x 20 below 2 sqrt 3 (q below -1.6536) would undamp a stage tuned at a third of the rate
// (a quality of -30 ran them to 1e37), so there Q holds at that edge. Mix is not held either: past its
// knob it takes more of the wet signal and less of the dry, as at any other value.
TEST(VocoderEffect, SettingsPastTheirKnobsAreNotHeldButQBelowItsEdge) {
    for (P slot : {P::Quality, P::Range, P::Center}) {
        auto run = [&](float v) {
            VocoderRig rig;
            rig.set(slot, v);
            rig.fx->init();
            return rig.play(200, 300.f, 1000.f, 1000.f).first;
        };
        VocoderRig probe;
        for (float past : {-5.f, 5.f}) {
            const float end = past < 0 ? probe.p(slot).min_value.f : probe.p(slot).max_value.f;
            const auto y = run(past);
            for (float v : y) ASSERT_TRUE(std::isfinite(v)) << slot << " " << past;
            if (slot == P::Quality && past < 0)
                EXPECT_EQ(y, run(-3.f)) << "Q held at its edge";
            else
                EXPECT_NE(y, run(end)) << slot << " " << past;
        }
    }
    auto run = [&](float mix) {
        VocoderRig rig;
        rig.set(P::Mix, mix);
        rig.fx->init();
        return rig.play(200, 300.f, 1000.f, 1000.f).first;
    };
    // Linear in the mix: dry x (1 - m) + 4 x wet x m, so 3 lies as far past 1 as 1 lies past -1.
    const auto atMinusOne = run(-1.f), atOne = run(1.f), atThree = run(3.f);
    for (size_t i = 0; i < atThree.size(); ++i)
        ASSERT_NEAR(atThree[i] - atOne[i], atOne[i] - atMinusOne[i], 1e-4f * (1.f + std::fabs(atThree[i])))
            << i;
    EXPECT_GT(rms(atThree, 800), 1.5f * rms(atOne, 800));
}

// At 8 kHz the default bank (up to 7.5 kHz) reaches past Nyquist: the bands there are held just
// below it, where their stages are still stable, and a loud square carrier and modulator stay
// near their level; at and above Nyquist the stages ran away to 3e38.
TEST(VocoderEffect, BandsAboveNyquistAtLowRatesStayStable) {
    for (float rate : {8000.f, 11025.f, 16000.f}) {
        VocoderRig rig;
        rig.storage->setSamplerate(rate);
        rig.fx->init();
        float peak = 0.f;
        for (int b = 0; b < 2000; ++b) {
            float l[8], r[8];
            for (int j = 0; j < 8; ++j) {
                const int n = 8 * b + j;
                l[j] = r[j] = (n / 20) % 2 ? 1.f : -1.f;  // a square at rate / 40
                rig.storage->audioInBaseRate[0][j] = rig.storage->audioInBaseRate[1][j] =
                    (n / 13) % 2 ? 1.f : -1.f;
            }
            rig.fx->process(l, r);
            for (int j = 0; j < 8; ++j) {
                ASSERT_TRUE(std::isfinite(l[j]) && std::isfinite(r[j])) << rate << " " << b;
                peak = std::max({peak, std::fabs(l[j]), std::fabs(r[j])});
            }
        }
        EXPECT_LT(peak, 20.f) << rate;
    }
}

}  // namespace
