// The Distortion through spawn_effect: its slot, stored-data fix-ups, shaper models, drive, output
// fade and the state a fresh instance starts from.
#include "dsp/effects/drive/DistortionEffect.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "KestTestSupport.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakLevel;
using kesttest::sine;
using P = DistortionEffect::Param;

TEST(DistortionEffect, SlotLayoutAndGroups) {
    EffectRig rig(5);
    struct Slot {
        const char* name;
        int ctrltype, row;
    };
    const Slot slots[12] = {{"Gain", 36, 1},     {"Frequency", 38, 1}, {"Bandwidth", 51, 1},
                            {"High Cut", 41, 1}, {"Drive", 28, 5},     {"Feedback", 5, 5},
                            {"Gain", 36, 7},     {"Frequency", 38, 7}, {"Bandwidth", 51, 7},
                            {"High Cut", 41, 7}, {"Gain", 27, 9},      {"Model", 104, -11}};
    for (int i = 0; i < 12; ++i) {
        EXPECT_STREQ(rig.p(i).get_name(), slots[i].name) << i;
        EXPECT_EQ(rig.p(i).ctrltype, slots[i].ctrltype) << i;
        EXPECT_EQ(rig.p(i).row_offset, slots[i].row) << i;
    }
    EXPECT_FLOAT_EQ(rig.p(P::PreBandwidth).value.f, 2.f);
    EXPECT_FLOAT_EQ(rig.p(P::PostBandwidth).value.f, 2.f);
    EXPECT_FALSE(rig.p(P::PreHighCut).deactivated);
    EXPECT_EQ(rig.p(P::Model).value.i, 0);
    EXPECT_STREQ(rig.fx->get_effectname(), "distortion");
    EXPECT_EQ(rig.fx->get_ringout_decay(), 1600);
    const char* labels[] = {"Pre-EQ", "Distortion", "Post-EQ", "Output"};
    const int rows[] = {1, 11, 19, 29};
    for (int id = 0; id < 4; ++id) {
        EXPECT_STREQ(rig.fx->group_label(id), labels[id]);
        EXPECT_EQ(rig.fx->group_label_ypos(id), rows[id]);
    }
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
    EXPECT_EQ(rig.fx->group_label_ypos(-1), 0);
}

TEST(DistortionEffect, OldPatchesAreBroughtUpToDate) {
    struct Case {
        int revision;
        bool modelReset, extendCleared, cutsActivated;
    };
    for (auto c : {Case{11, true, true, true}, Case{12, false, false, true}, Case{15, false, false, true},
                   Case{16, false, false, false}}) {
        EffectRig rig(5);
        rig.p(P::Model).value.i = 4;
        rig.p(P::PreGain).set_extend_range(true);
        rig.p(P::PostGain).set_extend_range(true);
        rig.p(P::PreHighCut).deactivated = rig.p(P::PostHighCut).deactivated = true;
        rig.fx->handleStreamingMismatches(c.revision, 23);
        EXPECT_EQ(rig.p(P::Model).value.i, c.modelReset ? 0 : 4) << c.revision;
        EXPECT_EQ(rig.p(P::PreGain).extend_range, !c.extendCleared) << c.revision;
        EXPECT_EQ(rig.p(P::PostGain).extend_range, !c.extendCleared) << c.revision;
        EXPECT_EQ(rig.p(P::PreHighCut).deactivated, !c.cutsActivated) << c.revision;
        EXPECT_EQ(rig.p(P::PostHighCut).deactivated, !c.cutsActivated) << c.revision;
    }
}

TEST(DistortionEffect, ModelsOutsideTheTableShapeSoftly) {
    using W = vlk::waveshapers::WaveshaperType;
    EXPECT_EQ(DistortionEffect::shaperFor(-1), W::wst_soft);
    EXPECT_EQ(DistortionEffect::shaperFor(8), W::wst_soft);
    EXPECT_EQ(DistortionEffect::shaperFor(5), W::wst_ojd);
    EXPECT_EQ(DistortionEffect::shaperFor(7), W::wst_fuzzsoft);
}

// Every model shapes a driven sine into a bounded, finite signal of its own (the asymmetric shaper
// reaches about -3.7 at this drive); a quiet one passes the soft shaper almost linearly.
TEST(DistortionEffect, ModelsShapeHotInputWithinBounds) {
    std::vector<float> outputs[DistortionEffect::models];
    for (int m = 0; m < DistortionEffect::models; ++m) {
        EffectRig rig(5);
        rig.setInt(P::Model, m);
        rig.set(P::Drive, 18.f);
        auto [l, r] = rig.run(sine(4800, 220.f, 0.8f), sine(4800, 220.f, 0.8f));
        for (float v : l) ASSERT_TRUE(std::isfinite(v)) << m;
        EXPECT_LT(peakLevel(l, 2400), 4.f) << m;
        EXPECT_GT(peakLevel(l, 2400), 0.1f) << m;
        EXPECT_EQ(l, r) << m;
        outputs[m] = l;
    }
    for (int a = 0; a < DistortionEffect::models; ++a)
        for (int b = a + 1; b < DistortionEffect::models; ++b) EXPECT_NE(outputs[a], outputs[b]) << a << b;

    EffectRig quiet(5);
    auto [l, r] = quiet.run(sine(4800, 220.f, 0.01f), {});
    EXPECT_NEAR(peakLevel(l, 2400), 0.01f, 0.001f);
    EXPECT_LT(peakLevel(r), 1e-6f);
}

// Full feedback around the hard clipper stays bounded and keeps ringing after the input stops.
TEST(DistortionEffect, FeedbackLoopStaysBounded) {
    EffectRig rig(5);
    rig.setInt(P::Model, 1);
    rig.set(P::Feedback, 1.f);
    rig.p(P::PreHighCut).deactivated = rig.p(P::PostHighCut).deactivated = true;
    auto [l, r] = rig.impulse(48000, 1.f);
    for (float v : l) ASSERT_TRUE(std::isfinite(v));
    EXPECT_LT(peakLevel(l), 2.f);
}

// Feedback is not limited. Digital at 0 dB of drive is a quantiser of step 1/16, so a DC input u
// under feedback fb of 1 or more grows until what the loop carries back meets its +-16, and then puts
// out Q(u + 16 fb), whole: nothing holds the loop's output.
TEST(DistortionEffect, FeedbackPastItsKnobDrivesTheLoopToItsLimit) {
    struct Case {
        float feedback, out;
    };
    for (Case c : {Case{1.f, 16.09375f}, Case{1.5f, 24.09375f}, Case{2.f, 32.09375f}}) {
        EffectRig rig(5);
        rig.setInt(P::Model, 4);
        rig.set(P::Feedback, c.feedback);
        rig.p(P::PreHighCut).deactivated = rig.p(P::PostHighCut).deactivated = true;
        const std::vector<float> dc(4800, 0.1f);
        auto [l, r] = rig.run(dc, dc);
        EXPECT_NEAR(l.back(), c.out, 1e-4f) << c.feedback;
        EXPECT_NEAR(r.back(), c.out, 1e-4f) << c.feedback;
    }
}

// What the loop puts out passes whole. Digital, which never saturates, passes a 0.5 sine through the
// pre-equaliser's +48 dB (x251) on its band at about 125; a saturating model keeps its own shape,
// the Asymmetric table's deepest values (-22.25 at -15.9) included.
TEST(DistortionEffect, LoopOutputPassesWholeUnderFullPreGain) {
    struct Case {
        int model;
        float preGain;
        std::vector<float> input;
        float lo, hi;
    };
    const Case cases[] = {{4, 48.f, sine(9600, 440.f, 0.5f), 118.f, 133.f},
                          {2, 0.f, std::vector<float>(9600, -15.9f), 22.f, 22.5f}};
    for (const Case& c : cases) {
        EffectRig rig(5);
        rig.setInt(P::Model, c.model);
        rig.set(P::PreGain, c.preGain);
        rig.set(P::PreFrequency, 0.f);  // 440 Hz
        rig.set(P::PreBandwidth, 1.f);
        rig.p(P::PreHighCut).deactivated = rig.p(P::PostHighCut).deactivated = true;
        auto [l, r] = rig.run(c.input, c.input);
        EXPECT_GT(peakLevel(l, 4800), c.lo) << c.model;
        EXPECT_LT(peakLevel(l, 4800), c.hi) << c.model;
    }
}

// Without input the output holds for 1280 blocks, then fades to silence by block 1599; from 1600 on
// the effect no longer runs.
TEST(DistortionEffect, TailFadesOutBeforeProcessingStops) {
    EffectRig rig(5);
    auto& fx = rig.as<DistortionEffect>();
    struct Case {
        int counter;
        float gain;
    };
    for (auto c : {Case{1280, 1.f}, Case{1400, 199.f / 320.f}, Case{1599, 0.f}}) {
        fx.ringout_counter = c.counter;
        float l[8]{}, r[8]{};
        for (int b = 0; b < 100; ++b) fx.process(l, r);
        EXPECT_NEAR(fx.outputSmoother.target, c.gain, 1e-5f) << c.counter;
    }
    float l[8]{}, r[8]{};
    fx.ringout_counter = 1598;
    EXPECT_TRUE(fx.process_ringout(l, r, false));
    EXPECT_FALSE(fx.process_ringout(l, r, false));
}

// The factory does not clear memory, and a patch update builds instances that never see init: the
// constructor itself sets the loop state.
TEST(DistortionEffect, ConstructorSetsTheLoopState) {
    EffectRig rig(5, false);
    alignas(16) static unsigned char memory[sizeof(DistortionEffect)];
    std::memset(memory, 0xA5, sizeof memory);
    auto* fx = new (memory) DistortionEffect(rig.storage.get(), rig.slot, rig.values.data());
    EXPECT_EQ(fx->blockCounter, 0);
    EXPECT_EQ(fx->feedbackL, 0.f);
    EXPECT_EQ(fx->feedbackR, 0.f);
    fx->~DistortionEffect();
}

// Shapers with more than unity gain under full feedback: Digital below 0 dB of drive returns the loop
// at 1 / drive, Full Wave rectifies it into a running sum. What the loop carries back is held, so
// both stay bounded (the held loop, +-16, over the drive of 1/16) and finite.
TEST(DistortionEffect, LoopsAboveUnityGainStayBounded) {
    struct Case {
        int model;
        float drive;
    };
    for (Case c : {Case{4, -24.f}, Case{6, 0.f}}) {
        EffectRig rig(5);
        rig.setInt(P::Model, c.model);
        rig.set(P::Drive, c.drive);
        rig.set(P::Feedback, 1.f);
        rig.p(P::PreHighCut).deactivated = rig.p(P::PostHighCut).deactivated = true;
        auto [l, r] = rig.run(sine(48000, 220.f, 0.5f), sine(48000, 220.f, 0.5f));
        for (float v : l) ASSERT_TRUE(std::isfinite(v)) << c.model;
        EXPECT_LT(peakLevel(l), 300.f) << c.model;
    }
}

// The gains are not limited: modulated past their knobs they go on scaling by their decibels. A
// 440 Hz sine on both equalisers' centres, through Digital (transparent at 0 dB of drive) for the
// pre-equaliser and Soft, nearly linear for a small signal, for the others: the ratio of the peaks is
// the difference of the decibels. The decibel table wraps at its 512 entries: 216 dB reads the entry
// of -296 dB, about 0, not a gain of 2.2 million.
TEST(DistortionEffect, GainsPastTheirKnobsScaleByTheirDecibels) {
    struct Case {
        P slot;
        int model;
        float from, to, wrappedBy = 0.f;
    };
    const Case cases[] = {{P::PreGain, 4, 0.f, 60.f},
                          {P::Drive, 0, -40.f, -60.f},
                          {P::PostGain, 0, 0.f, -60.f},
                          {P::OutputGain, 0, 0.f, 36.f},
                          {P::OutputGain, 0, 0.f, 216.f, 512.f}};
    const auto x = sine(9600, 440.f, 0.3f);
    for (const Case& c : cases) {
        auto peak = [&](float v) {
            EffectRig rig(5);
            rig.setInt(P::Model, c.model);
            for (P f : {P::PreFrequency, P::PostFrequency}) rig.set(f, 0.f);
            for (P b : {P::PreBandwidth, P::PostBandwidth}) rig.set(b, 1.f);
            if (c.slot != P::Drive) rig.set(P::Drive, -40.f);
            rig.set(c.slot, v);
            auto [l, r] = rig.run(x, x);
            for (float y : l) EXPECT_TRUE(std::isfinite(y));
            return peakLevel(l, 4800);
        };
        const float expected = std::pow(10.f, (c.to - c.wrappedBy - c.from) / 20.f);
        EXPECT_NEAR(peak(c.to) / peak(c.from), expected, 0.03f * expected) << c.slot;
    }
}

}  // namespace
