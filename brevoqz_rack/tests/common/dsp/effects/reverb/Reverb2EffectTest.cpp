// Reverb 2: slot groups, ring-out length, lengths under Room Size changes, decay, width and mix.
#include "dsp/effects/reverb/Reverb2Effect.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "KestTestSupport.h"

namespace {

using effecttest::EffectRig;
using P = Reverb2Effect::Param;

double rms(const std::vector<float>& x, size_t from, size_t to) {
    return kesttest::rms(std::vector<float>(x.begin() + long(from), x.begin() + long(to)));
}

TEST(Reverb2Effect, SlotTable) {
    kesttest::KestRig<Reverb2Effect> rig;
    kesttest::expectSlots(rig, {{"Pre-Delay", 61, 1, -4.f},
                                {"Room Size", 5, 3, 0.f},
                                {"Decay Time", 60, 3, 0.75f},
                                {"Diffusion", 1, 3, 1.f},
                                {"Buildup", 1, 3, 1.f},
                                {"Modulation", 1, 3, 0.5f},
                                {"LF Damping", 1, 5, 0.2f},
                                {"HF Damping", 1, 5, 0.2f},
                                {"Width", 27, 7, 0.f},
                                {"Mix", 1, 7, 0.33f}});
}

TEST(Reverb2Effect, NamesGroupsAndUnusedSlots) {
    EffectRig rig(11);
    EXPECT_STREQ(rig.fx->get_effectname(), "reverb2");
    const char* labels[] = {"Pre-Delay", "Reverb", "EQ", "Output"};
    const int rows[] = {1, 5, 17, 23};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(rig.fx->group_label(i), labels[i]);
        EXPECT_EQ(rig.fx->group_label_ypos(i), rows[i]);
    }
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
    EXPECT_EQ(rig.fx->group_label_ypos(-1), 0);
}

TEST(Reverb2Effect, RingOutFollowsTheDecayTimeOnly) {
    EffectRig rig(11);
    EXPECT_EQ(rig.fx->get_ringout_decay(), 0);  // until the first block
    rig.run({0.f}, {0.f});
    // (2 x 2^0.75 s + 2 x max(0.1, 2^-4) s) x 48000 / 8
    EXPECT_EQ(rig.fx->get_ringout_decay(), int((2.f * std::pow(2.f, 0.75f) + 0.2f) * 48000.f * 0.125f));
    rig.set(P::PreDelay, 1.f);
    rig.run({0.f}, {0.f});
    const int before = rig.fx->get_ringout_decay();
    EXPECT_EQ(before, int((2.f * std::pow(2.f, 0.75f) + 0.2f) * 6000.f));
    rig.set(P::DecayTime, 0.7505f);  // within 0.001: kept
    rig.run({0.f}, {0.f});
    EXPECT_EQ(rig.fx->get_ringout_decay(), before);
    rig.set(P::DecayTime, -2.f);  // short decay: at least 2 s, and now the 2 s pre-delay counts
    rig.run({0.f}, {0.f});
    EXPECT_EQ(rig.fx->get_ringout_decay(), (2 + 4) * 6000);
}

TEST(Reverb2Effect, LengthsFollowRoomSizeAndPositionsStayInsideShortenedRings) {
    EffectRig rig(11);
    auto& fx = rig.as<Reverb2Effect>();
    EXPECT_EQ(fx.block_delays[0].length, int(48000.f * 178.8f * 0.001f));
    rig.set(P::RoomSize, 1.f);
    std::vector<float> noise(48000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = std::sin(0.37f * float(i * i % 1009));
    rig.run(noise, noise);
    rig.set(P::RoomSize, -1.f);  // every length shrinks to a quarter
    rig.run(std::vector<float>(8, 0.1f), std::vector<float>(8, 0.1f));
    for (const auto& ap : fx.input_allpasses) EXPECT_LT(ap.position, ap.length);
    for (const auto& ap : fx.block_allpasses) EXPECT_LT(ap.position, ap.length);
    EXPECT_EQ(fx.block_allpasses[0].length, int(48000.f * 38.2f * 0.001f * 0.5f));

    // A huge room clamps the rings' lengths, not the tap distances.
    rig.set(P::RoomSize, 6.f);
    auto [l, r] = rig.run(noise, noise);
    EXPECT_EQ(fx.block_delays[0].length, Reverb2Effect::ring_mask);
    EXPECT_GT(fx.tap_time_left[3], Reverb2Effect::ring_size);
    for (float v : l) ASSERT_TRUE(std::isfinite(v));
}

// The loop gain loses 60 dB per decay time over the four lines; the allpasses in the loop stretch
// each pass, so the tail falls more slowly than that, and about in proportion to the decay time.
TEST(Reverb2Effect, TailFallsInProportionToTheDecayTime) {
    auto dropOverOneSecond = [](float decay) {
        EffectRig rig(11);
        rig.set(P::DecayTime, decay);
        rig.set(P::Mix, 1.f);
        rig.set(P::Modulation, 0.f);
        std::vector<float> burst(96000, 0.f);
        for (size_t i = 0; i < 480; ++i) burst[i] = (i * 7919 % 13) / 6.5f - 1.f;
        auto [l, r] = rig.run(burst, burst);
        EXPECT_GT(rms(r, 24000, 28800), 1e-3);
        return 20 * std::log10(rms(l, 72000, 76800) / rms(l, 24000, 28800));
    };
    const double oneSecond = dropOverOneSecond(0.f), twoSeconds = dropOverOneSecond(1.f);
    EXPECT_LT(oneSecond, -25.0);
    EXPECT_NEAR(oneSecond / twoSeconds, 1.8, 0.4);  // damping adds a fixed loss per pass
}

TEST(Reverb2Effect, WidthAndMix) {
    std::vector<float> x(4800, 0.f);
    x[0] = 1.f;
    {
        EffectRig rig(11);
        rig.set(P::Mix, 0.f);  // the ramp starts at 0 and stays: dry exactly
        auto [l, r] = rig.run(x, std::vector<float>(4800, 0.f));
        EXPECT_EQ(l, x);
    }
    EffectRig rig(11);
    rig.set(P::Mix, 1.f);
    rig.set(P::Width, -200.f);  // no side left: mono
    rig.run(std::vector<float>(8000, 0.f), {});
    auto [l, r] = rig.run(x, {});
    EXPECT_GT(effecttest::peakLevel(l, 1000), 1e-3f);
    for (size_t i = 0; i < l.size(); ++i) ASSERT_NEAR(l[i], r[i], 1e-6f) << i;
}

// Diffusion and Buildup past their knobs: the allpasses' coefficient 0.7 v is not limited while its
// magnitude stays below 1 (1.2 and -1.2 differ from the knob's ends); past 1 / 0.7 either way it would
// keep them from decaying and the tank ran away, so there it holds at the largest magnitude below 1.
TEST(Reverb2Effect, DiffusionAndBuildupHoldOnlyWhereTheAllpassesTurnUnstable) {
    const auto x = kesttest::noise(8 * 1500, 21);
    for (P slot : {P::Diffusion, P::Buildup}) {
        auto run = [&](float v) {
            EffectRig rig(11);
            rig.set(P::Mix, 1.f);
            rig.set(slot, v);
            return rig.run(x, x).first;
        };
        EffectRig probe(11);
        const Parameter& p = probe.p(slot);
        for (float within : {-1.2f, 1.2f}) {
            const auto y = run(within);
            for (float v : y) ASSERT_TRUE(std::isfinite(v)) << slot << " " << within;
            EXPECT_NE(y, run(within < 0 ? p.min_value.f : p.max_value.f)) << slot << " " << within;
        }
        for (float past : {-4.f, 5.f}) {
            const auto y = run(past);
            for (float v : y) ASSERT_TRUE(std::isfinite(v)) << slot << " " << past;
            EXPECT_EQ(y, run(past < 0 ? -1.5f : 1.5f)) << slot << " " << past;
        }
    }
}

// Width and Decay Time modulated past their knobs follow their arithmetic: Width +48 dB lifts the
// side 251 times, and a Decay Time of 2^46 s (a loop gain that rounds to one) still lets the
// dampings take the tail down, from four summed channels at 10 V.
TEST(Reverb2Effect, WidthAndDecayTimePastTheirKnobsAreNotHeld) {
    std::vector<float> impulse(4800, 0.f);
    impulse[0] = 1.f;
    auto side = [&](float widthDb) {
        EffectRig rig(11);
        rig.set(P::Mix, 1.f);
        rig.set(P::Width, widthDb);
        rig.run(std::vector<float>(8000, 0.f), {});  // the width ramp settles
        auto [l, r] = rig.run(impulse, {});
        std::vector<float> d(l.size());
        for (size_t i = 0; i < l.size(); ++i) d[i] = l[i] - r[i];
        return d;
    };
    const auto wide = side(48.f), plain = side(0.f);
    EffectRig probe(11);
    EXPECT_GT(effecttest::peakLevel(plain, 0), 1e-3f);
    EXPECT_NEAR(rms(wide, 0, wide.size()) / rms(plain, 0, plain.size()), probe.storage->db_to_linear(48.f),
                0.01);

    EffectRig rig(11);
    rig.set(P::Mix, 1.f);
    rig.set(P::DecayTime, 46.f);
    const auto loud = kesttest::noise(24000, 5, 8.f);
    rig.run(loud, loud);
    const auto [l, r] = rig.run(std::vector<float>(96000, 0.f), std::vector<float>(96000, 0.f));
    for (size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << i;
    EXPECT_LT(rms(l, 72000, 96000), 0.5 * rms(l, 0, 24000));
}

}  // namespace
