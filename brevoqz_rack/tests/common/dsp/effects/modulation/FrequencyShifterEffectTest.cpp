// The Frequency Shifter through spawn_effect: its slot, the shift per channel, the delay, ring-out,
// the tempo hand-over and the state a fresh instance starts from.
#include "dsp/effects/modulation/FrequencyShifterEffect.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "KestTestSupport.h"

namespace {

using effecttest::EffectRig;
using effecttest::peakIndex;
using effecttest::peakLevel;
using kesttest::sine;
using P = FrequencyShifterEffect::Param;

/** Amplitude of the component at hz over x[from..]. */
double levelAt(const std::vector<float>& x, double hz, size_t from) {
    double re = 0, im = 0;
    for (size_t i = from; i < x.size(); ++i) {
        re += x[i] * std::cos(2 * M_PI * hz * i / 48000);
        im += x[i] * std::sin(2 * M_PI * hz * i / 48000);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(x.size() - from);
}

/** The effect reset once its slot is set up, its delay settled: init ran before the defaults, so
 * the delay would otherwise glide from the slot's previous time for a few seconds. */
struct ShifterRig : EffectRig {
    ShifterRig() : EffectRig(7) {
        fx->suspend();
        as<FrequencyShifterEffect>().delayTime.snap();
    }
};

TEST(FrequencyShifterEffect, SlotLayoutAndGroups) {
    EffectRig rig(7);
    EXPECT_STREQ(rig.p(P::Left).get_name(), "Left");
    EXPECT_EQ(rig.p(P::Left).ctrltype, 47);
    EXPECT_FLOAT_EQ(rig.p(P::Right).value.f, 1.f);
    EXPECT_FLOAT_EQ(rig.p(P::Time).value.f, rig.p(P::Time).min_value.f);
    EXPECT_EQ(rig.p(P::Mix).row_offset, 5);
    for (int i = 5; i < 12; ++i) EXPECT_EQ(rig.p(i).ctrltype, ctl_none) << i;
    EXPECT_STREQ(rig.fx->get_effectname(), "freqshift");
    const char* labels[] = {"Shift", "Delay", "Output"};
    const int rows[] = {1, 7, 13};
    for (int id = 0; id < 3; ++id) {
        EXPECT_STREQ(rig.fx->group_label(id), labels[id]);
        EXPECT_EQ(rig.fx->group_label_ypos(id), rows[id]);
    }
    EXPECT_EQ(rig.fx->group_label(3), nullptr);
}

// Left shifts by 10 Hz per unit (1000 when extended); Right scales the left shift for the right
// channel, 1 linking them.
TEST(FrequencyShifterEffect, ShiftsEachChannel) {
    struct Case {
        float left, right;
        bool extended;
        double hzL, hzR;
    };
    for (auto c : {Case{0.f, 1.f, false, 1000, 1000}, Case{10.f, 1.f, false, 1100, 1100},
                   Case{-10.f, 1.f, false, 900, 900}, Case{10.f, 0.5f, false, 1100, 1050},
                   Case{10.f, -1.f, false, 1100, 900}, Case{0.5f, 1.f, true, 1500, 1500}}) {
        ShifterRig rig;
        rig.p(P::Left).extend_range = c.extended;
        rig.set(P::Left, c.left);
        rig.set(P::Right, c.right);
        const auto in = sine(19200, 1000.f, 0.5f);
        auto [l, r] = rig.run(in, in);
        EXPECT_NEAR(levelAt(l, c.hzL, 9600), 0.5, 0.02) << c.left << " " << c.right;
        EXPECT_NEAR(levelAt(r, c.hzR, 9600), 0.5, 0.02) << c.left << " " << c.right;
        if (c.hzL != 1000) {
            EXPECT_LT(levelAt(l, 1000, 9600), 0.01) << c.left;
        }
    }
}

// Time -8 at 48 kHz is 48000 / 256 - 6 = 181.5 samples before the half-band filters' own delay.
TEST(FrequencyShifterEffect, DelayAndRingOut) {
    ShifterRig rig;
    auto& fx = rig.as<FrequencyShifterEffect>();
    EXPECT_FLOAT_EQ(fx.delayTime.target, 181.5f);
    auto [l, r] = rig.impulse(1024);  // the dry impulse still shows while the mix fades in
    EXPECT_GE(peakIndex(l, 1), 182u);
    EXPECT_LE(peakIndex(l, 1), 200u);
    EXPECT_EQ(fx.get_ringout_decay(), 45);  // a quarter of the delay, feedback 0

    rig.set(P::Feedback, 1.f);
    rig.run(std::vector<float>(64), {});
    EXPECT_EQ(fx.get_ringout_decay(), -1);
    fx.ringout_counter = 500;
    float a[8]{}, b[8]{};
    fx.process(a, b);
    EXPECT_EQ(fx.ringout_counter, 0);
}

// Full feedback of a hot signal stays bounded: each return passes the soft shaper.
TEST(FrequencyShifterEffect, FeedbackStaysBounded) {
    ShifterRig rig;
    rig.set(P::Left, 3.f);
    rig.set(P::Feedback, 1.f);
    auto in = sine(48000, 500.f, 1.f);
    std::fill(in.begin() + 4800, in.end(), 0.f);
    auto [l, r] = rig.run(in, in);
    for (float v : l) ASSERT_TRUE(std::isfinite(v));
    EXPECT_LT(peakLevel(l), 2.5f);
    EXPECT_GT(peakLevel(l, 40000), 0.05f);  // still repeating
}

// The block that first sees a tempo reads the stored time; later blocks the per-block value.
TEST(FrequencyShifterEffect, FirstBlockWithTempoReadsTheStoredTime) {
    EffectRig rig(7);
    auto& fx = rig.as<FrequencyShifterEffect>();
    rig.storage->tempoSyncRatioInv = 0.f;
    fx.init();
    rig.values[rig.p(P::Time).id].f = -7.f;  // stored value stays -8
    rig.setTempo(120.f);
    float a[8]{}, b[8]{};
    fx.process(a, b);
    EXPECT_FLOAT_EQ(fx.delayTime.target, 181.5f);
    fx.process(a, b);
    EXPECT_FLOAT_EQ(fx.delayTime.target, 48000.f / 128.f - 6.f);
}

// The factory does not clear memory, and a patch update builds instances that never see init: the
// constructor itself sets the state.
TEST(FrequencyShifterEffect, ConstructorSetsTheState) {
    EffectRig rig(7, false);
    alignas(16) static unsigned char memory[sizeof(FrequencyShifterEffect)];
    std::memset(memory, 0xA5, sizeof memory);
    auto* fx = new (memory) FrequencyShifterEffect(rig.storage.get(), rig.slot, rig.values.data());
    EXPECT_EQ(fx->writePosition, 0);
    EXPECT_FALSE(fx->tempoSeen);
    EXPECT_EQ(fx->get_ringout_decay(), -1);
    for (int i : {0, 1000, FrequencyShifterEffect::delay_size - 1}) {
        EXPECT_EQ(fx->delayBuffer[0][i], 0.f);
        EXPECT_EQ(fx->delayBuffer[1][i], 0.f);
    }
    fx->~FrequencyShifterEffect();
}

}  // namespace
