#include "dsp/effects/drive/TarrowEffect.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "effects/TarrowStages.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakLevel;

std::vector<float> testTone(size_t n, float level = 0.5f) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) x[i] = level * std::sin(0.03f * i) + 0.2f * level * std::sin(0.7f * i);
    return x;
}

TEST(TarrowEffect, SetUpAgreesWithTheEngineAndStartsGentle) {
    EffectRig rig(28);
    EXPECT_EQ(rig.setupOutput, "");
    EXPECT_EQ(rig.p(TarrowEffect::SatType).value.i, 0);  // the control type alone would say 1
    EXPECT_FLOAT_EQ(rig.p(TarrowEffect::NoiseGain).value.f, -12.f);
    EXPECT_FLOAT_EQ(rig.p(TarrowEffect::Mix).value.f, 1.f);
    EXPECT_EQ(rig.p(TarrowEffect::BassAmount).ctrltype, ctl_decibel_narrow_ext3_deform);
    EXPECT_EQ(rig.p(11).ctrltype, ctl_none);
    EXPECT_STREQ(rig.fx->group_label(3), "Noise");
    EXPECT_EQ(rig.fx->group_label_ypos(4), 25);
    EXPECT_EQ(rig.fx->group_label(5), nullptr);
    EXPECT_EQ(rig.fx->group_label_ypos(5), 0);
    EXPECT_EQ(rig.fx->get_ringout_decay(), -1);
}

TEST(TarrowEffect, ParamAtRefusesTheCountAndNamesUnknownNumbers) {
    EffectRig rig(28);
    auto& t = rig.as<TarrowEffect>().core;
    EXPECT_THROW(t.paramAt(11), std::logic_error);
    EXPECT_EQ(t.paramAt(-3).name, "Unknown -3");
    EXPECT_EQ(t.paramAt(12).name, "Unknown 12");
    EXPECT_EQ(t.paramAt(3).choiceNames.at(1), "Pull Mids");
}

TEST(TarrowEffect, CoefficientTableFollowsTheTanApproximation) {
    EffectRig rig(28);
    auto& t = rig.as<TarrowEffect>().core;
    EXPECT_EQ(t.sample_rate, 48000.f);
    for (int k = 0; k < TarrowEffect::Core::coefCount; ++k) {
        const double x = std::min(M_PI * TarrowEffect::Core::coefFrequencies[k] / 48000, M_PI / 2);
        const double g = std::tan(x);
        EXPECT_NEAR(t.onepole_coefs[k], g / (1 + g), 2e-3) << k;
    }
    EXPECT_EQ(t.onepole_coefs[TarrowEffect::Core::G3000a], t.onepole_coefs[TarrowEffect::Core::G3000b]);
    EXPECT_EQ(t.dsp_state[60], 1.f);
    EXPECT_EQ(t.dsp_state[61], 2.f);
}

TEST(TarrowEffect, MixZeroFromInitializeIsTheInputExactly) {
    EffectRig rig(28);
    rig.set(TarrowEffect::Mix, 0.f);
    rig.fx->init();
    const auto x = testTone(4096);
    auto [l, r] = rig.run(x, x);
    EXPECT_EQ(l, x);
    EXPECT_EQ(r, x);
}

TEST(TarrowEffect, MixStartsDryAndGlidesAtTwentyHertz) {
    EffectRig rig(28);
    const auto x = testTone(48000);
    auto [l, r] = rig.run(x, x);
    EXPECT_NEAR(l[0], x[0], 1e-3f);
    // A second later the smoother has settled and the output differs from the input.
    float diff = 0.f;
    for (size_t i = 40000; i < x.size(); ++i) diff = std::max(diff, std::fabs(l[i] - x[i]));
    EXPECT_GT(diff, 0.01f);
    for (float y : l) ASSERT_TRUE(std::isfinite(y));
}

TEST(TarrowEffect, TwoEffectsInitialisedTogetherMakeTheSameNoise) {
    EffectRig a(28), b(28);
    const auto x = testTone(8192);
    auto [la, ra] = a.run(x, x);
    auto [lb, rb] = b.run(x, x);
    EXPECT_EQ(la, lb);
    EXPECT_EQ(ra, rb);
}

TEST(TarrowEffect, NoiseGeneratorsStepEightTimesPerBlock) {
    EffectRig rig(28);
    rig.impulse(8);
    uint32_t s = 1;
    for (int k = 0; k < 8; ++k) s = 1103515245u * s + 12345u;
    EXPECT_EQ(rig.as<TarrowEffect>().core.dsp_state[60], static_cast<float>(static_cast<int32_t>(s)));
}

TEST(TarrowEffect, MonoBassBoostAddsTheSameBandToBothSides) {
    EffectRig rig(28);
    auto& t = rig.as<TarrowEffect>().core;
    const auto x = testTone(8, 0.05f);
    std::vector<float> zero(8, 0.f), outL(8), outR(8);
    rig.p(TarrowEffect::BassAmount).deform_type = 1;
    for (int b = 0; b < 4; ++b) {
        t.bass_boost(rig.as<TarrowEffect>().controls, t.dsp_state, 5, 2.f, 1.f, x.data(), zero.data(),
                     outL.data(), outR.data());
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(outL[k] - x[k], outR[k], 1e-7f) << k;
    }
    t.init(rig.as<TarrowEffect>().controls);
    rig.p(TarrowEffect::BassAmount).deform_type = 0;
    t.bass_boost(rig.as<TarrowEffect>().controls, t.dsp_state, 5, 2.f, 1.f, x.data(), zero.data(),
                 outL.data(), outR.data());
    for (int k = 0; k < 8; ++k) EXPECT_EQ(outR[k], 0.f) << k;
}

TEST(TarrowEffect, SaturationOfSilenceIsSilence) {
    EffectRig rig(28);
    auto& t = rig.as<TarrowEffect>().core;
    std::vector<float> zero(8, 0.f), outL(8, 1.f), outR(8, 1.f);
    for (int type = 0; type < 5; ++type)
        for (int bias = 0; bias < 2; ++bias) {
            t.tape_sat(rig.as<TarrowEffect>().controls, t.dsp_state, 34, 0.7f, type, bias, zero.data(),
                       zero.data(), outL.data(), outR.data());
            for (int k = 0; k < 8; ++k) ASSERT_EQ(outL[k], 0.f) << type << " " << bias;
        }
}

TEST(TarrowEffect, EveryCurveStaysBoundedOnLoudInput) {
    for (int type = 0; type < 4; ++type) {
        EffectRig rig(28);
        rig.setInt(TarrowEffect::SatType, type);
        rig.set(TarrowEffect::SatAmount, 1.f);
        rig.set(TarrowEffect::Dull, 1.f);
        const auto x = testTone(24000, 4.f);
        auto [l, r] = rig.run(x, x);
        for (float y : l) ASSERT_TRUE(std::isfinite(y)) << type;
        EXPECT_LT(peakLevel(l), 50.f) << type;
    }
}

// The output gain and Mix are not limited: past +24 dB the processed signal keeps rising by its
// decibels, and the output x + mix (processed - x) is a straight line in the mix, so a mix of 2 puts
// out twice the processed signal less the dry one.
TEST(TarrowEffect, OutputGainAndMixPastTheirKnobsFollowTheirArithmetic) {
    const auto x = testTone(8 * 1200, 2.f);
    auto run = [&](int slot, float v) {
        EffectRig rig(28);
        rig.set(TarrowEffect::Mix, 1.f);
        rig.set(slot, v);
        return rig.run(x, x).first;
    };
    constexpr size_t settled = 8 * 800;  // the 20 Hz smoothers within 1e-5 of their targets
    const auto f =
        effecttest::fit(run(TarrowEffect::OutputGain, 40.f), run(TarrowEffect::OutputGain, 0.f), settled);
    EXPECT_NEAR(f.gain, 100.0, 0.1);
    EXPECT_LT(f.residual, 1e-4);
    const auto y2 = run(TarrowEffect::Mix, 2.f), y1 = run(TarrowEffect::Mix, 1.f);
    EXPECT_LT(effecttest::lineError(y2, 2.0, y1, -1.0, x, settled), 1e-4);
}

// Dull is not limited either, but far past its knob its high-pass corner would pass the Nyquist
// frequency, where the one-pole grows without bound; there the corner stays at Nyquist, and the
// output stays finite.
TEST(TarrowEffect, DullFarPastItsKnobStaysFinite) {
    const auto x = testTone(48000, 2.f);
    for (float dull : {-20.f, 3.f, 20.f}) {
        EffectRig rig(28);
        rig.set(TarrowEffect::InputGain, 24.f);
        rig.set(TarrowEffect::Dull, dull);
        const auto y = rig.run(x, x).first;
        for (float v : y) ASSERT_TRUE(std::isfinite(v)) << dull;
        EffectRig atEnd(28);
        atEnd.set(TarrowEffect::InputGain, 24.f);
        atEnd.set(TarrowEffect::Dull, 1.f);
        EXPECT_NE(y, atEnd.run(x, x).first) << dull;
    }
}

// The shaper 0.5 asinh(2x), four lanes at a time, against the value in long double: within one
// float step from the smallest normal arguments to the largest, odd, and small arguments returned
// bit for bit (denormals too, which NEON's arithmetic would flush to zero).
TEST(TarrowShaper, FollowsHalfTheInverseHyperbolicSineOfTwiceItsArgument) {
    using vlk::effects::tarrow::A;
    auto bits = [](float v) {
        uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    for (float x = FLT_MIN; x < FLT_MAX / 2; x *= 1.0123f) {
        const float exact = static_cast<float>(0.5L * std::asinh(2.0L * x));
        const float y = A(x);
        EXPECT_LE(std::max(bits(y), bits(exact)) - std::min(bits(y), bits(exact)), 1u) << x;
        EXPECT_EQ(A(-x), -y) << x;
    }
    for (float tiny : {0.f, -0.f, 1e-45f, -3e-39f, 1e-20f, -0x1.fffffep-14f})
        EXPECT_EQ(bits(A(tiny)), bits(tiny)) << tiny;
    EXPECT_EQ(A(FLT_MAX), INFINITY);  // 2x overflows, as it does in float
    EXPECT_EQ(A(-INFINITY), -INFINITY);
    EXPECT_TRUE(std::isnan(A(NAN)));
}

}  // namespace
