// The Exciter effect, driven directly: slot, corner and gains, detector times, fade-in and mix.
#include "dsp/effects/drive/ExciterEffect.h"

#include <cmath>

#include <gtest/gtest.h>

#include "KestTestSupport.h"

namespace {

using kestdsp::ExciterEffect;
using kesttest::KestRig;
using P = ExciterEffect::Param;
using Rig = KestRig<ExciterEffect>;

float maxDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from = 0) {
    float m = 0.f;
    for (size_t i = from; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

TEST(ExciterEffect, SlotLayoutLimitsAndGroups) {
    Rig rig;
    kesttest::expectSlots(rig, {{"Drive", 1, 1, 0.5f},
                                {"Tone", 1, 1, 0.5f},
                                {"Attack", 139, 3, 0.5f},
                                {"Release", 140, 3, 0.5f},
                                {"Mix", 1, 5, 0.5f}});
    for (int i : {P::Attack, P::Release}) {
        const Parameter& p = rig.p(i);
        const float k = p.display_info.exponent_scale;
        EXPECT_NEAR(std::pow(2.f, p.min_value.f * k), 5.f, 1e-4f);
        EXPECT_NEAR(std::pow(2.f, p.max_value.f * k), 20.f, 1e-4f);
        EXPECT_FLOAT_EQ(p.default_value.f, 0.5f);
    }
    const char* labels[] = {"Exciter", "Shape", "Output"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(rig.fx->group_label(i), labels[i]);
        EXPECT_EQ(rig.fx->group_label_ypos(i), 6 * i + 1);
    }
    EXPECT_EQ(rig.fx->group_label(3), nullptr);
    EXPECT_STREQ(rig.fx->get_effectname(), "Exciter");
}

TEST(ExciterEffect, DetectorTimesAtTheDefaults) {
    Rig rig;
    EXPECT_NEAR(rig.fx->attack_ms(), 10.f, 1e-3f);
    EXPECT_NEAR(rig.fx->release_ms(), 100.f, 1e-2f);
    rig.set(P::Attack, 0.f);
    rig.set(P::Release, 1.f);
    EXPECT_EQ(rig.fx->attack_ms(), 2.5f);
    EXPECT_EQ(rig.fx->release_ms(), 400.f);
}

TEST(ExciterEffect, ToneSetsTheCornerAndItsGain) {
    struct Case {
        float tone, fc, toneGain;
    };
    for (const Case c : {Case{0.f, 500.f, 0.2f}, Case{1.f, 10000.f, 1.f}, Case{5.f, 10000.f, 1.f}}) {
        Rig rig;
        rig.set(P::Tone, c.tone);
        rig.set(P::Drive, 1.f);
        rig.silence(8 * 200);
        const double w = 3.141592653589793 * c.fc / 48000.0, alpha = std::sin(w) / 1.4142;
        EXPECT_NEAR(rig.fx->highpass.b0.target, (1 + std::cos(w)) / 2 / (1 + alpha), 1e-6) << c.tone;
        EXPECT_NEAR(rig.fx->gain_ramp.target, 8.f * c.toneGain, 1e-4f) << c.tone;
    }
}

TEST(ExciterEffect, KnobsMovedAfterAStillSpellRetuneAsAFreshEffect) {
    // The corner, drive gain and detector times follow every move, each one alone, back to an
    // earlier value included, as an effect started with those settings has them: exactly, and the
    // drive gain, whose target glides block by block, to within its last few bits.
    struct Setting {
        float tone, drive, attack, release;
    };
    const Setting settings[] = {{0.2f, 0.5f, 0.4f, 0.6f}, {0.2f, 0.5f, 0.4f, 0.6f}, {0.8f, 0.5f, 0.4f, 0.6f},
                                {0.8f, 0.9f, 0.4f, 0.6f}, {0.8f, 0.9f, 0.1f, 0.6f}, {0.8f, 0.9f, 0.1f, 0.3f},
                                {0.2f, 0.5f, 0.4f, 0.6f}};
    const auto apply = [](Rig& r, const Setting& s) {
        r.set(P::Tone, s.tone);
        r.set(P::Drive, s.drive);
        r.set(P::Attack, s.attack);
        r.set(P::Release, s.release);
    };
    Rig moved;
    for (const Setting& s : settings) {
        apply(moved, s);
        moved.silence(8 * 200);
        Rig fresh;
        apply(fresh, s);
        fresh.silence(8 * 200);
        SCOPED_TRACE(s.tone);
        EXPECT_EQ(moved.fx->highpass.b0.target, fresh.fx->highpass.b0.target);
        EXPECT_EQ(moved.fx->highpass.a1.target, fresh.fx->highpass.a1.target);
        EXPECT_NEAR(moved.fx->gain_ramp.target, fresh.fx->gain_ramp.target,
                    1e-5f * fresh.fx->gain_ramp.target);
        EXPECT_EQ(moved.fx->detector.attack, fresh.fx->detector.attack);
        EXPECT_EQ(moved.fx->detector.release, fresh.fx->detector.release);
    }
}

TEST(ExciterEffect, StartsAsTheDryInputAndFadesTheExcitationIn) {
    Rig rig;
    rig.set(P::Mix, 1.f);
    const auto x = kesttest::noise(8 * 400, 7);
    const auto y = rig.run(x, x);
    std::vector<float> firstX(x.begin(), x.begin() + 8), firstY(y.first.begin(), y.first.begin() + 8);
    EXPECT_LT(maxDifference(firstY, firstX), 1e-3f);
    EXPECT_GT(maxDifference(y.first, x, 8 * 300), 0.05f);
}

TEST(ExciterEffect, MixZeroAndDriveZeroLeaveTheDryInput) {
    const auto x = kesttest::noise(8 * 600, 8);
    Rig noMix;
    noMix.set(P::Mix, 0.f);
    EXPECT_EQ(noMix.run(x, x).first, x);

    Rig noDrive;
    noDrive.set(P::Drive, 0.f);
    noDrive.set(P::Mix, 1.f);
    const auto y = noDrive.run(x, x);
    EXPECT_LT(maxDifference(y.first, x, 8 * 400), 1e-6f);
}

TEST(ExciterEffect, ConstantInputSettlesTheExcitationAway) {
    Rig rig;
    rig.set(P::Mix, 1.f);
    const auto y = rig.run(std::vector<float>(48000, 0.3f), std::vector<float>(48000, 0.3f));
    EXPECT_NEAR(y.first.back(), 0.3f, 1e-4f);
    EXPECT_NEAR(y.second.back(), 0.3f, 1e-4f);
}

}  // namespace
