// The WaveShaper through spawn_effect: its slot, gain laws and limits, the shaper's scaling and the
// cuts beyond half the rate.
#include "dsp/effects/drive/WaveShaperEffect.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "KestTestSupport.h"
#include "dsp/effects/ShaperCutFilters.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakLevel;
using kesttest::sine;
using P = WaveShaperEffect::Param;

TEST(WaveShaperEffect, SlotLayoutAndGroups) {
    EffectRig rig(25);
    EXPECT_TRUE(rig.p(P::PreLowCut).deactivated);
    EXPECT_TRUE(rig.p(P::PreHighCut).deactivated);
    EXPECT_FALSE(rig.p(P::PostLowCut).deactivated);
    EXPECT_FALSE(rig.p(P::PostHighCut).deactivated);
    EXPECT_EQ(rig.p(P::PreLowCut).value.f, rig.p(P::PreLowCut).min_value.f);
    EXPECT_EQ(rig.p(P::PostHighCut).value.f, rig.p(P::PostHighCut).max_value.f);
    EXPECT_EQ(rig.p(P::Shape).ctrltype, 76);
    EXPECT_NE(rig.p(P::Shape).user_data, nullptr);
    EXPECT_FLOAT_EQ(rig.p(P::Mix).value.f, 1.f);
    EXPECT_EQ(rig.p(9).ctrltype, ctl_none);
    EXPECT_STREQ(rig.fx->get_effectname(), "WaveShaper");
    EXPECT_EQ(rig.fx->get_ringout_decay(), -1);
    const char* labels[] = {"Pre-Shaper", "Shaper", "Post-Shaper", "Output"};
    const int rows[] = {1, 7, 15, 21};
    for (int id = 0; id < 4; ++id) {
        EXPECT_STREQ(rig.fx->group_label(id), labels[id]);
        EXPECT_EQ(rig.fx->group_label_ypos(id), rows[id]);
    }
    EXPECT_EQ(rig.fx->group_label(4), nullptr);
}

TEST(WaveShaperEffect, DriveAndGainLawsAreCapped) {
    EXPECT_FLOAT_EQ(WaveShaperEffect::driveGain(0.f), 1.f);
    EXPECT_FLOAT_EQ(WaveShaperEffect::driveGain(6.f), 2.f);
    EXPECT_FLOAT_EQ(WaveShaperEffect::driveGain(48.f), 8.f);
    EXPECT_FLOAT_EQ(WaveShaperEffect::outputGain(-18.f), 0.5f);
    EXPECT_FLOAT_EQ(WaveShaperEffect::outputGain(48.f), 2.f);
}

// Values beyond a control's limits act as the limit itself.
TEST(WaveShaperEffect, OutOfRangeControlsActAsTheirLimits) {
    struct Case {
        int slot;
        float beyond, limit;
    };
    const auto in = sine(2400, 300.f, 0.3f);
    for (auto c : {Case{P::Bias, 5.f, 1.f}, Case{P::Bias, -3.f, -1.f}, Case{P::Mix, 2.f, 1.f},
                   Case{P::Mix, -1.f, 0.f}, Case{P::Drive, 60.f, 18.f}}) {
        std::vector<float> out[2];
        for (int k = 0; k < 2; ++k) {
            EffectRig rig(25);
            rig.setInt(P::Shape, 1);
            rig.set(c.slot, k ? c.limit : c.beyond);
            out[k] = rig.run(in, in).first;
        }
        EXPECT_EQ(out[0], out[1]) << c.slot << " " << c.beyond;
    }
}

// Shape Off passes the signal through the half-band pair, whose interpolation halves the level; a
// shape sees six times that and gives a third back, so quiet input leaves the soft shaper at its
// own level and hot input settles near a third.
TEST(WaveShaperEffect, ShapeScalesInputAndOutput) {
    EffectRig off(25);
    auto [l, r] = off.run(sine(9600, 1000.f, 0.5f), sine(9600, 1000.f, 0.25f));
    EXPECT_NEAR(peakLevel(l, 4800), 0.25f, 0.005f);
    EXPECT_NEAR(peakLevel(r, 4800), 0.125f, 0.005f);

    EffectRig quiet(25);
    quiet.setInt(P::Shape, 1);
    quiet.set(P::Drive, 0.f);
    EXPECT_NEAR(peakLevel(quiet.run(sine(9600, 1000.f, 0.01f), {}).first, 4800), 0.01f, 0.0005f);

    EffectRig hot(25);
    hot.setInt(P::Shape, 1);
    hot.set(P::Drive, 0.f);
    auto [hl, hr] = hot.run(sine(9600, 200.f, 2.f), {});
    EXPECT_GT(peakLevel(hl, 4800), 0.3f);  // the decimator rings a little above the clipped level
    EXPECT_LT(peakLevel(hl, 4800), 0.4f);
    EXPECT_LT(peakLevel(hr, 4800), 1e-6f);
}

// Beyond half the rate a low cut silences and a high cut lets everything through.
TEST(WaveShaperEffect, CutsBeyondHalfTheRate) {
    EffectRig rig(25);
    shapercuts::Biquad f(rig.storage.get());
    shapercuts::lowCut(f, 70.f);  // about 25 kHz at 48 kHz
    for (const auto* c : {&f.a1, &f.a2, &f.b0, &f.b1, &f.b2}) EXPECT_EQ(c->target, 0.0);
    f.reset();
    shapercuts::highCut(f, 70.f);
    EXPECT_EQ(f.b0.target, 1.0);
    for (const auto* c : {&f.a1, &f.a2, &f.b1, &f.b2}) EXPECT_EQ(c->target, 0.0);
}

}  // namespace
