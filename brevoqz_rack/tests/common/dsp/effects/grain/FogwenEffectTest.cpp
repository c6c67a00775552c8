#include "dsp/effects/grain/FogwenEffect.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include "EffectTestSupport.h"

namespace {

using effecttest::EffectRig;
using F = FogwenEffect;

struct FogwenRig : EffectRig {
    explicit FogwenRig(float rate = 48000.f) : EffectRig(22, false) {
        storage->setSamplerate(rate);
        fx->init();
        fx->init_ctrltypes();
        fx->init_default_values();
        refresh();
    }
    F& fogwen() { return as<F>(); }
    // A tone through `blocks` blocks; returns the output's sum of magnitudes from block `from`
    // and, given `digest`, folds the bits of those samples into it.
    double play(int blocks, int from = 0, zazivi::testing::FloatBitsDigest* digest = nullptr) {
        double sum = 0;
        for (int b = 0; b < blocks; ++b, ++block) {
            float l[8], r[8];
            for (int i = 0; i < 8; ++i) {
                const float t = static_cast<float>(block * 8 + i);
                l[i] = 0.4f * std::sin(t * 0.037f);
                r[i] = 0.3f * std::sin(t * 0.011f);
            }
            fx->process(l, r);
            if (b < from) continue;
            for (int i = 0; i < 8; ++i) {
                sum += std::fabs(l[i]) + std::fabs(r[i]);
                if (digest) digest->add(l[i]).add(r[i]);
            }
        }
        return sum;
    }
    long block = 0;
};

TEST(FogwenEffectTest, SlotLayoutLabelsAndName) {
    FogwenRig rig;
    struct Case {
        int slot;
        const char* name;
        int ctrltype, row;
        float value;
    };
    const Case cases[] = {{F::Mode, "Mode", 135, 1, 0.f},       {F::Quality, "Quality", 136, 1, 0.f},
                          {F::Position, "Position", 1, 3, 0.f}, {F::Size, "Size", 10, 3, 0.5f},
                          {F::Pitch, "Pitch", 137, 3, 0.f},     {F::Density, "Density", 10, 3, 0.f},
                          {F::Texture, "Texture", 10, 3, 0.f},  {F::Spread, "Spread", 1, 3, 0.f},
                          {F::Freeze, "Freeze", 138, 5, 0.f},   {F::Feedback, "Feedback", 1, 5, 0.f},
                          {F::Reverb, "Reverb", 1, 7, 0.f},     {F::Mix, "Mix", 1, 7, 0.5f}};
    for (const Case& c : cases) {
        const Parameter& p = rig.p(c.slot);
        EXPECT_STREQ(p.get_name(), c.name);
        EXPECT_EQ(p.ctrltype, c.ctrltype) << c.name;
        EXPECT_EQ(p.row_offset, c.row) << c.name;
        if (p.valtype == valtype_int)
            EXPECT_EQ(p.value.i, static_cast<int>(c.value)) << c.name;
        else
            EXPECT_FLOAT_EQ(p.value.f, c.value) << c.name;
    }
    EXPECT_FLOAT_EQ(rig.p(F::Size).default_value.f, 0.5f);
    EXPECT_FLOAT_EQ(rig.p(F::Mix).default_value.f, 0.5f);
    const char* labels[] = {"Configuration", "Grain", "Playback", "Output"};
    const int rows[] = {1, 7, 21, 27};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(rig.fx->group_label(i), labels[i]);
        EXPECT_EQ(rig.fx->group_label_ypos(i), rows[i]);
    }
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
    EXPECT_EQ(rig.fx->group_label_ypos(-1), 0);
    EXPECT_STREQ(rig.fx->get_effectname(), "Fogwen");
    EXPECT_EQ(rig.fx->get_ringout_decay(), -1);
}

TEST(FogwenEffectTest, NamesPolarityAndSpreadFollowTheMode) {
    FogwenRig rig, other;
    struct Case {
        int mode;
        const char *size, *density, *texture;
        bool densityBipolar, textureBipolar, spreadOff;
    };
    const Case cases[] = {{0, "Size", "Density", "Texture", true, false, false},
                          {1, "Size", "Diffusion", "Filter", false, true, true},
                          {2, "Size", "Diffusion", "Filter", false, true, true},
                          {3, "Warp", "Smear", "Texture", true, true, true}};
    other.setInt(F::Mode, 0);
    const char* otherName = other.p(F::Density).dynamic_name->getName(&other.p(F::Density));
    for (const Case& c : cases) {
        rig.setInt(F::Mode, c.mode);
        auto name = [&](int slot) { return rig.p(slot).dynamic_name->getName(&rig.p(slot)); };
        auto bipolar = [&](int slot) { return rig.p(slot).dynamic_bipolar->getValue(&rig.p(slot)); };
        EXPECT_STREQ(name(F::Size), c.size);
        EXPECT_STREQ(name(F::Density), c.density);
        EXPECT_STREQ(name(F::Texture), c.texture);
        EXPECT_FALSE(bipolar(F::Size));
        EXPECT_EQ(bipolar(F::Density), c.densityBipolar) << c.mode;
        EXPECT_EQ(bipolar(F::Texture), c.textureBipolar) << c.mode;
        EXPECT_EQ(rig.p(F::Spread).dynamic_deactivation->getValue(&rig.p(F::Spread)), c.spreadOff) << c.mode;
    }
    // Each answer is its own fixed text: another slot's name is not overwritten by later calls.
    EXPECT_STREQ(otherName, "Density");
    rig.setInt(F::Mode, 7);
    EXPECT_STREQ(rig.p(F::Density).dynamic_name->getName(&rig.p(F::Density)), "Density");
    EXPECT_FALSE(rig.p(F::Density).dynamic_bipolar->getValue(&rig.p(F::Density)));
}

TEST(FogwenEffectTest, StartsDryFadingInThenMixesTheWetPath) {
    FogwenRig rig;
    float l[8], r[8];
    for (int i = 0; i < 8; ++i) l[i] = r[i] = 0.5f;
    rig.fx->process(l, r);
    // Mix glides from 1 toward 0.5 by a quarter a block; the wet ring is still silent.
    const float m0 = 1.f + (0.875f - 1.f) * 1.f / 8.f;
    EXPECT_NEAR(l[0], 0.5f * (1.f - m0), 1e-6);
    EXPECT_NEAR(l[7], 0.5f * (1.f - 0.875f), 1e-6);

    FogwenRig dry;
    dry.set(F::Mix, 0.f);
    dry.play(200);
    float x[8], y[8];
    for (int i = 0; i < 8; ++i) x[i] = y[i] = 0.25f;
    dry.fx->process(x, y);
    EXPECT_NEAR(x[0], 0.25f, 1e-6);

    FogwenRig wet;
    wet.set(F::Mix, 1.f);
    wet.set(F::Density, 0.6f);  // grains overlap (the middle of the control seeds none)
    // Grains read from a size back (4096 frames at 32 kHz): silent until that much is recorded.
    const double early = wet.play(600), late = wet.play(600);
    EXPECT_GT(late, 100.0);
    EXPECT_LT(early, 0.01 * late);
}

TEST(FogwenEffectTest, ModeAndQualityReachTheProcessor) {
    FogwenRig rig;
    rig.setInt(F::Mode, 9);  // clamped to 3
    rig.setInt(F::Quality, 3);
    rig.play(20);
    EXPECT_EQ(rig.fogwen().processor().playback_mode(), 3);
    EXPECT_EQ(rig.fogwen().processor().num_channels(), 1);
    EXPECT_TRUE(rig.fogwen().processor().low_fidelity());
    EXPECT_EQ(rig.fogwen().processor().num_textures(), 6);
    rig.setInt(F::Quality, 2);
    rig.play(20);
    EXPECT_EQ(rig.fogwen().processor().num_channels(), 2);
    EXPECT_EQ(rig.fogwen().processor().num_textures(), 2);
}

TEST(FogwenEffectTest, TheRingReaderKeepsItsDistanceFromTheWriter) {
    for (float rate : {44100.f, 48000.f, 96000.f}) {
        FogwenRig rig(rate);
        int lo = 1 << 30, hi = 0;
        for (int b = 0; b < 20000; ++b) {
            rig.play(1);
            if (b < 100) continue;
            lo = std::min(lo, rig.fogwen().ring_distance());
            hi = std::max(hi, rig.fogwen().ring_distance());
        }
        EXPECT_GE(lo, 8) << rate;
        EXPECT_LE(hi, 64) << rate;
    }
    // Above 256 kHz the up converter is capped at 64 frames a call and the writer falls behind:
    // the reader is put back rather than overtaking it.
    FogwenRig fast(384000.f);
    for (int b = 0; b < 5000; ++b) {
        fast.play(1);
        if (b <= 100) continue;
        ASSERT_GE(fast.fogwen().ring_distance(), 8) << b;
    }
}

TEST(FogwenEffectTest, AFailedConversionGivesNoFrames) {
    // At 10 MHz both conversion ratios lie outside what the converter accepts: every call fails,
    // the processor never runs and the wet path stays silent.
    FogwenRig rig(10e6f);
    rig.set(F::Mix, 1.f);
    rig.set(F::Density, 0.6f);
    EXPECT_EQ(rig.play(3000, 2900), 0.0);
    EXPECT_EQ(rig.fogwen().processor().recording_size(), 0);  // never laid out
    EXPECT_EQ(rig.fogwen().ring_distance(), 1);
}

TEST(FogwenEffectTest, NonFiniteControlsAndInputStayDefined) {
    FogwenRig rig;
    for (int slot : {F::Position, F::Size, F::Pitch, F::Density, F::Texture, F::Feedback, F::Reverb, F::Mix})
        rig.set(slot, NAN);
    float l[8], r[8];
    for (int b = 0; b < 300; ++b) {
        for (int i = 0; i < 8; ++i) l[i] = r[i] = (b % 7 == 3) ? INFINITY : 0.1f;
        rig.fx->process(l, r);
    }
    // Controls back in range and a finite input: the wet path recovered nothing non-finite.
    for (int slot : {F::Position, F::Size, F::Pitch, F::Density, F::Texture, F::Feedback, F::Reverb})
        rig.set(slot, 0.5f);
    rig.set(F::Mix, 1.f);
    for (int b = 0; b < 400; ++b) {
        for (int i = 0; i < 8; ++i) l[i] = r[i] = 0.1f;
        rig.fx->process(l, r);
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << b;
    }
}

TEST(FogwenEffectTest, PinnedOutputInEachMode) {
    // The whole path - both converters, the processor and the ring - gives the same bits on every
    // target: the sums show the level, the pinned digests every bit. The spectral mode is the one
    // to watch: a transform whose sums round differently on one processor moves only the last bits
    // of its bins, and those reach the output only now and then, where a 16-bit stage rounds.
    const double expected[4] = {2436.66269, 2581.45704, 1015.48282, 4748.37744};
    for (int mode = 0; mode < 4; ++mode) {
        dsputil::Random::Seed(33);
        FogwenRig rig(44100.f);
        rig.setInt(F::Mode, mode);
        rig.set(F::Mix, 1.f);
        rig.set(F::Density, 0.6f);
        rig.set(F::Feedback, 0.2f);
        rig.set(F::Pitch, 7.f);
        zazivi::testing::FloatBitsDigest digest(1469598103934665603ull);  // the start they were recorded from
        const double sum = rig.play(3000, 1000, &digest);
        EXPECT_NEAR(sum, expected[mode], 1e-5) << mode;
        EXPECT_TRUE(zazivi::testing::matchesPinned("fogwen/mode-" + std::to_string(mode), digest.value()));
    }
}

}  // namespace
