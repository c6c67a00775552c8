// The Tape effect, driven directly: slot, group switches and their hooks, mix and repeatability.
#include "dsp/effects/drive/TapeEffect.h"

#include <cmath>

#include <gtest/gtest.h>

#include "KestTestSupport.h"

namespace {

using kestdsp::TapeEffect;
using kesttest::KestRig;
using P = TapeEffect::Param;
using Rig = KestRig<TapeEffect>;

TEST(TapeEffect, SlotLayoutGroupsAndHooks) {
    Rig rig(1u);
    kesttest::expectSlots(rig, {{"Drive", 152, 1, 0.85f},
                                {"Saturation", 1, 1, 0.5f},
                                {"Bias", 1, 1, 0.5f},
                                {"Tone", 5, 1, 0.f},
                                {"Speed", 154, 3, 30.f},
                                {"Gap", 153, 3, 1.f},
                                {"Spacing", 153, 3, 0.1f},
                                {"Thickness", 153, 3, 0.1f},
                                {"Depth", 2, 5, 0.f},
                                {"Amount", 1, 5, 0.f},
                                {"Variance", 1, 5, 0.f},
                                {"Mix", 1, 7, 1.f}});
    EXPECT_EQ(rig.p(P::Drive).deform_type, 1);
    EXPECT_FLOAT_EQ(rig.p(P::Gap).default_value.f, 10.f);
    const char* labels[] = {"Hysteresis", "Loss", "Degrade", "Output"};
    const int rows[] = {1, 11, 21, 29};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(rig.fx->group_label(i), labels[i]);
        EXPECT_EQ(rig.fx->group_label_ypos(i), rows[i]);
    }
    EXPECT_STREQ(rig.fx->get_effectname(), "Tape");
    EXPECT_EQ(rig.fx->get_ringout_decay(), -1);

    struct Hook {
        int param, driver;
    };
    for (const Hook h :
         {Hook{P::Saturation, P::Drive}, Hook{P::Tone, P::Drive}, Hook{P::Gap, P::Speed},
          Hook{P::Thickness, P::Speed}, Hook{P::Amount, P::Depth}, Hook{P::Variance, P::Depth}}) {
        const auto* hook = rig.p(h.param).dynamic_deactivation;
        ASSERT_NE(hook, nullptr) << h.param;
        EXPECT_EQ(hook->getPrimaryDeactivationDriver(&rig.p(h.param)), &rig.p(h.driver));
        EXPECT_FALSE(hook->getValue(&rig.p(h.param)));
        rig.p(h.driver).deactivated = true;
        EXPECT_TRUE(hook->getValue(&rig.p(h.param)));
        rig.p(h.driver).deactivated = false;
    }
    EXPECT_EQ(rig.p(P::Mix).dynamic_deactivation, nullptr);
}

TEST(TapeEffect, AllGroupsOffPassTheInput) {
    Rig rig(2u);
    for (int i : {P::Drive, P::Speed, P::Depth}) rig.p(i).deactivated = true;
    rig.set(P::Mix, 0.3f);
    const auto x = kesttest::noise(8 * 100, 22);
    const auto y = rig.run(x, x);
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(y.first[i], x[i], 1e-6f);
}

TEST(TapeEffect, FreshEffectColoursAndRepeatsWithItsSeed) {
    Rig a(3u), b(3u);
    a.set(P::Depth, 0.5f);
    b.set(P::Depth, 0.5f);
    a.set(P::Amount, 0.5f);
    b.set(P::Amount, 0.5f);
    const auto x = kesttest::sine(8 * 1500, 220.f, 0.5f);
    const auto ya = a.run(x, x), yb = b.run(x, x);
    EXPECT_EQ(ya.first, yb.first);
    float diff = 0.f;
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_TRUE(std::isfinite(ya.first[i]));
        diff = std::max(diff, std::fabs(ya.first[i] - x[i]));
    }
    EXPECT_GT(diff, 0.01f);
}

TEST(TapeEffect, SpeedAboveThirtyActsAsThirty) {
    Rig a(4u), b(4u);
    a.set(P::Speed, 40.f);
    b.set(P::Speed, 30.f);
    const auto x = kesttest::noise(8 * 200, 23);
    EXPECT_EQ(a.run(x, x).first, b.run(x, x).first);
}

// A control that reads NaN takes its lower bound, as one below the bound does: NaN would otherwise
// reach the loss filters' designs and the chew's sample counts, where it turns into an integer.
TEST(TapeEffect, NaNControlsTakeTheirLowerBounds) {
    struct Case {
        int slot;
        float low;
    };
    const Case cases[] = {{P::Drive, 0.f}, {P::Saturation, 0.f}, {P::Bias, 0.f},     {P::Tone, -1.f},
                          {P::Speed, 1.f}, {P::Spacing, 0.1f},   {P::Gap, 1.f},      {P::Thickness, 0.1f},
                          {P::Depth, 0.f}, {P::Amount, 0.f},     {P::Variance, 0.f}, {P::Mix, 0.f}};
    const auto x = kesttest::sine(8 * 1500, 220.f, 0.5f);
    for (const Case& c : cases) {
        auto run = [&](float v) {
            Rig rig(5u);
            rig.set(P::Depth, 0.5f);
            rig.set(P::Amount, 0.5f);
            rig.set(P::Variance, 0.5f);
            rig.set(c.slot, v);
            return rig.run(x, x).first;
        };
        const auto y = run(NAN);
        for (float v : y) ASSERT_TRUE(std::isfinite(v)) << c.slot;
        EXPECT_EQ(y, run(c.low)) << c.slot;
    }
}

}  // namespace
