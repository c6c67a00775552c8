// Resonator: groups, the gain law and parameter limits, the band-pass coefficient pushes, modes,
// resonance at a band's frequency, and the mix.
#include "dsp/effects/eq/ResonatorEffect.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "KestTestSupport.h"

namespace {

using effecttest::EffectRig;
using P = ResonatorEffect::Param;

std::vector<float> tone(size_t n, float hz) {
    return kesttest::sine(n, hz, 0.2f);
}

TEST(ResonatorEffect, SlotTable) {
    kesttest::KestRig<ResonatorEffect> rig;
    kesttest::expectSlots(rig, {{"Frequency 1", 128, 1, -18.6305f},
                                {"Resonance 1", 133, 1, 0.75f},
                                {"Gain 1", 24, 1, 0.7937005f},
                                {"Frequency 2", 129, 3, 8.038216f},
                                {"Resonance 2", 133, 3, 0.75f},
                                {"Gain 2", 24, 3, 0.7937005f},
                                {"Frequency 3", 130, 5, 35.901348f},
                                {"Resonance 3", 133, 5, 0.75f},
                                {"Gain 3", 24, 5, 0.7937005f},
                                {"Mode", 131, 7, 1.f},
                                {"Gain", 26, 7, 0.f},
                                {"Mix", 1, 7, 1.f}});
    for (int i : {P::Res1, P::Res2, P::Res3}) EXPECT_FLOAT_EQ(rig.p(i).default_value.f, 0.75f);
    for (int i : {P::Gain1, P::Gain2, P::Gain3}) EXPECT_FLOAT_EQ(rig.p(i).default_value.f, 0.7937005f);
}

TEST(ResonatorEffect, NamesGroupsAndTheCubicGainLaw) {
    EffectRig rig(17);
    EXPECT_STREQ(rig.fx->get_effectname(), "Resonator");
    EXPECT_EQ(rig.fx->get_ringout_decay(), -1);
    const char* labels[] = {"Band 1", "Band 2", "Band 3", "Output"};
    const int rows[] = {1, 9, 17, 25};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(rig.fx->group_label(i), labels[i]);
        EXPECT_EQ(rig.fx->group_label_ypos(i), rows[i]);
    }
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
    EXPECT_FLOAT_EQ(rig.p(P::Mix).default_value.f, 1.f);

    auto& fx = rig.as<ResonatorEffect>();
    rig.set(P::Gain3, -0.5f);
    rig.run({0.f}, {0.f});
    EXPECT_NEAR(fx.gain_lag[0].value, 0.5f, 1e-6f);  // 0.7937005^3
    EXPECT_EQ(fx.gain_lag[2].value, 0.f);
    EXPECT_EQ(fx.band_coefficients[0].sampleRate, 96000.f);
    EXPECT_EQ(fx.band_coefficients[0].blockSize, 16);
}

TEST(ResonatorEffect, FrequenciesStayInTheirBandsUnlessExtended) {
    EffectRig rig(17);
    auto& fx = rig.as<ResonatorEffect>();
    rig.set(P::Freq1, 40.f);  // far above band 1's 300 Hz
    rig.run({0.f}, {0.f});
    EXPECT_FLOAT_EQ(fx.frequency_lag[0].target, rig.p(P::Freq1).max_value.f);
    EXPECT_NEAR(440.f * std::pow(2.f, fx.frequency_lag[0].target / 12.f), 300.f, 0.5f);

    EffectRig ext(17);
    ext.p(P::Freq1).set_extend_range(true);
    ext.set(P::Freq1, 40.f);
    ext.run({0.f}, {0.f});
    EXPECT_FLOAT_EQ(ext.as<ResonatorEffect>().frequency_lag[0].target, 40.f);
}

TEST(ResonatorEffect, BandPassPushesTwiceIntoItsMaker) {
    EffectRig rig(17);
    auto& fx = rig.as<ResonatorEffect>();
    ResonatorEffect::Maker lp, bp, lp2, bp2;
    for (auto* m : {&lp, &bp, &lp2, &bp2}) {
        m->sampleRate = 96000.f;
        m->blockSize = 16;
        m->blockSizeInv = 0.0625f;
    }
    fx.push_band_coefficients(lp, lp2, ResonatorEffect::Lowpass, 8.f, 0.75f);
    fx.push_band_coefficients(bp, bp2, ResonatorEffect::Bandpass, 8.f, 0.75f);
    // A fresh maker takes its first set at once; only a second set leaves it gliding.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(lp.dC[k], 0.f) << k;
    EXPECT_NE(bp.dC[0], 0.f);
    EXPECT_NE(bp.dC[1], 0.f);
    EXPECT_EQ(bp.C[2], 1.f);  // coupled form: input gain 1
    for (int k = 0; k < 8; ++k) EXPECT_EQ(bp.targetC[k], bp2.targetC[k]) << k;
}

// The sets a band keeps for values that hold still must do to a maker what a fresh design does: a
// table of values (repeats among them, a resonance of no number, a mode change, a new sample rate),
// each pushed into two makers both ways, whose coefficients the filter has moved alike in between.
TEST(ResonatorEffect, KeptSetsPushWhatTheDesignPushes) {
    EffectRig rig(17);
    auto& fx = rig.as<ResonatorEffect>();
    ResonatorEffect::Maker direct[2], kept[2];
    for (auto* m : {&direct[0], &direct[1], &kept[0], &kept[1]}) {
        m->sampleRate = 96000.f;
        m->blockSize = 16;
        m->blockSizeInv = 0.0625f;
    }
    using M = ResonatorEffect::FilterMode;
    struct Case {
        M mode;
        float frequency, resonance, sampleRate;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{M::Bandpass, 8.f, 0.75f, 48000.f},      {M::Bandpass, 8.f, 0.75f, 48000.f},
                          {M::Bandpass, 8.5f, 0.75f, 48000.f},     {M::Bandpass, 8.5f, nan, 48000.f},
                          {M::Bandpass, 8.5f, 0.75f, 48000.f},     {M::Lowpass, 8.5f, 0.75f, 48000.f},
                          {M::Highpass, 70.f, 0.2f, 48000.f},      {M::Highpass, 70.f, 0.2f, 44100.f},
                          {M::BandpassNotch, -40.f, 1.f, 44100.f}, {M::BandpassNotch, -40.f, 1.f, 44100.f}};
    int step = 0;
    for (const Case& c : cases) {
        rig.storage->setSamplerate(c.sampleRate);
        fx.push_band_coefficients(direct[0], direct[1], c.mode, c.frequency, c.resonance);
        const auto& sets = fx.sets_for(1, c.mode, c.frequency, c.resonance);
        for (int k = 0; k < sets.count; ++k)
            for (auto* m : {&kept[0], &kept[1]}) m->FromDirect(sets.sets[k]);
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < vlk::filters::n_cm_coeffs; ++k) {
                const auto bits = [&](const float* v) { return std::bit_cast<uint32_t>(v[k]); };
                ASSERT_EQ(bits(direct[side].C), bits(kept[side].C)) << step << " " << side << " " << k;
                ASSERT_EQ(bits(direct[side].dC), bits(kept[side].dC)) << step << " " << side << " " << k;
                ASSERT_EQ(bits(direct[side].targetC), bits(kept[side].targetC)) << step << " " << side;
                // The filter's glide over a block, the same on both sides.
                for (auto* m : {&direct[side], &kept[side]}) m->C[k] += 16.f * m->dC[k] * (side ? 0.5f : 1.f);
            }
        ++step;
    }
}

TEST(ResonatorEffect, ModesShareTheirBandsAndResonateAtTheBandFrequency) {
    auto render = [](int mode, float hz) {
        EffectRig rig(17);
        rig.setInt(P::Mode, mode);
        rig.set(P::Gain1, 0.f);
        rig.set(P::Gain3, 0.f);
        auto x = tone(9600, hz);
        auto out = rig.run(x, x).first;
        return std::make_pair(out, rig.as<ResonatorEffect>().band_coefficients[2].C[4]);
    };
    auto [bandpass, bpCoefficient] = render(1, 700.f);
    auto [notch, notchCoefficient] = render(2, 700.f);
    EXPECT_EQ(bpCoefficient, notchCoefficient);
    EXPECT_NE(bandpass, notch);  // band 2 enters the sum inverted
    const float atBand = effecttest::peakLevel(bandpass, 4800);
    const float below = effecttest::peakLevel(render(1, 150.f).first, 4800);
    EXPECT_GT(atBand, 3.f * below);

    // A mode outside 0..3 leaves the bands unfiltered: the shaped input passes.
    auto unfiltered = render(9, 150.f).first;
    EXPECT_GT(effecttest::peakLevel(unfiltered, 4800), 0.02f);
    for (float v : unfiltered) ASSERT_TRUE(std::isfinite(v));
}

TEST(ResonatorEffect, MixBlendsAndExtrapolatesToMinusOne) {
    auto x = tone(4800, 440.f);
    EffectRig wet(17);
    const auto w = wet.run(x, x).first;
    EffectRig inverted(17);
    inverted.set(P::Mix, -3.f);  // acts as -1: 2 dry - wet once the ramp has arrived
    const auto y = inverted.run(x, x).first;
    for (size_t i = 2400; i < x.size(); ++i) ASSERT_NEAR(y[i], 2 * x[i] - w[i], 1e-4f) << i;
}

// The output gain is not limited: modulated past its knob it scales the wet signal by its decibels.
TEST(ResonatorEffect, GainPastItsKnobScalesByItsDecibels) {
    auto x = tone(4800, 440.f);
    auto run = [&](float gain) {
        EffectRig rig(17);
        rig.set(P::Mix, 1.f);
        rig.set(P::Gain, gain);
        return rig.run(x, x).first;
    };
    const auto atZero = run(0.f);
    for (float gain : {60.f, -60.f}) {
        const auto f = effecttest::fit(run(gain), atZero, 2400);
        EXPECT_NEAR(f.gain, std::pow(10.0, gain / 20.0), 1e-4 * std::pow(10.0, gain / 20.0)) << gain;
        EXPECT_LT(f.residual, 1e-4) << gain;
    }
}

}  // namespace
