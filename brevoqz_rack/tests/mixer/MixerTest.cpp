// The Mixer: levels cubed, mute and solo per block, the automatic un-mute, right follows left,
// coloured noise, ring modulators, polyphony from the left jacks and the output meter.
#include <gtest/gtest.h>

#include <cmath>

#include "mixer/Mixer.h"
#include "UtilityTestSupport.h"

using vlk::brevoqz_rack::mixer::Mixer;
using zazivi::testing::ModuleFixture;

namespace {
struct MixerTest : ::testing::Test, utiltest::UtilityWorld {
    ModuleFixture f{plugin.model("BrevoQZMixer")};
    Mixer& m = f.as<Mixer>();
};
}  // namespace

TEST_F(MixerTest, ParametersCarryTheirNamesAndDefaults) {
    EXPECT_EQ(m.paramQuantities.size(), 56u);
    EXPECT_EQ(m.paramQuantities[0]->name, "Input 1 Level");
    EXPECT_EQ(m.paramQuantities[0]->getDefaultValue(), 1.f);
    EXPECT_EQ(m.paramQuantities[4]->name, "RingMod 1X2 Level");
    EXPECT_EQ(m.paramQuantities[5]->getDefaultValue(), 0.f);
    EXPECT_EQ(m.paramQuantities[6]->getDisplayValueString(), "0");
    EXPECT_EQ(m.paramQuantities[8]->getDefaultValue(), 0.f);
    EXPECT_EQ(m.paramQuantities[9]->getDefaultValue(), 1.f);
    EXPECT_EQ(m.paramQuantities[19]->name, "RingMod 2x3 Solo");
    EXPECT_EQ(m.paramQuantities[20]->name, "Mod 1 to Input 1 Level");
    EXPECT_EQ(m.paramQuantities[51]->name, "Mod 4 to Gain");
    EXPECT_FALSE(m.paramQuantities[51]->randomizeEnabled);
    EXPECT_EQ(m.paramQuantities[52]->name, "Show Mod 1");
    EXPECT_EQ(m.inputInfos[3]->name, "Input 2 Right");
    EXPECT_EQ(m.inputInfos[9]->name, "Modulator 4");
    EXPECT_TRUE(m.isBipolar(6));
    EXPECT_FALSE(m.isBipolar(7));
}

TEST_F(MixerTest, InputOneAtUnityAndTheRightSideFollowsTheLeft) {
    f.run(16);
    EXPECT_EQ(f.output(0), 0.f);
    f.setInput(0, 5.f);
    f.run(16);
    EXPECT_FLOAT_EQ(f.output(0), 5.f);
    EXPECT_FLOAT_EQ(f.output(1), 5.f);
    f.setInput(1, -2.f);
    f.run(16);
    EXPECT_FLOAT_EQ(f.output(1), -2.f);
    f.setParam(0, 0.5f);
    f.setParam(7, 0.5f);
    f.run(1);
    EXPECT_FLOAT_EQ(f.output(0), 5.f * 0.125f * 0.125f);  // level and gain act cubed
}

TEST_F(MixerTest, TheFirstCableUnmutesItsPairOnceAndARestoreKeepsTheSwitches) {
    f.setParam(1, 1.f);
    f.setInput(3, 5.f);  // right jack of input 2 only
    f.run(8);
    EXPECT_EQ(f.param(9), 0.f);
    EXPECT_FLOAT_EQ(f.output(0), 0.f);  // nothing on the left from a right-only cable
    EXPECT_FLOAT_EQ(f.output(1), 5.f);
    f.setParam(9, 1.f);
    f.disconnectInput(3);
    f.run(8);
    f.setInput(3, 5.f);
    f.run(16);
    EXPECT_EQ(f.param(9), 1.f);  // once per pair and module

    auto restored = f.roundTrip();
    EXPECT_EQ(restored->param(10), 1.f);
    restored->setInput(4, 1.f);
    restored->run(16);
    EXPECT_EQ(restored->param(10), 1.f);
}

TEST_F(MixerTest, SoloOverridesMuteAndRingModulatorsMultiply) {
    f.setInput(0, 5.f);
    f.setInput(2, 2.5f);
    f.setParam(4, 1.f);
    f.setParam(18, 1.f);  // solo RingMod 1X2 alone
    f.run(16);
    // (5 x 0.2) x (2.5 x 0.2) x 5
    EXPECT_FLOAT_EQ(f.output(0), 2.5f);
    f.setParam(18, 0.f);
    f.setParam(14, 1.f);
    f.run(16);
    EXPECT_FLOAT_EQ(f.output(0), 5.f);
}

TEST_F(MixerTest, PolyphonyComesFromTheLeftJacksAndMonoInputsReachEveryChannel) {
    f.setParam(1, 1.f);
    f.setInputs(0, {1.f, 2.f, 3.f, 4.f});
    f.setInput(2, 1.f);
    f.run(16);
    EXPECT_EQ(f.outputChannels(0), 4);
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(f.output(0, c), c + 2.f) << c;

    ModuleFixture g{plugin.model("BrevoQZMixer")};
    g.setInputs(1, {1.f, 2.f, 3.f});
    g.setInputs(6, {1.f, 2.f});
    g.run(16);
    EXPECT_EQ(g.outputChannels(0), 1);
}

TEST_F(MixerTest, AModulatedLevelBelowZeroSilencesInsteadOfInverting) {
    f.setInput(0, 5.f);
    f.setParam(Mixer::depthParamId(0, 0), -1.f);
    f.setInput(6, 10.f);  // 1 - 1 x 1 x 10 x 0.1 = 0, then further down
    f.setParam(Mixer::depthParamId(0, 1), -1.f);
    f.setInput(7, 5.f);
    f.run(16);
    EXPECT_EQ(f.output(0), 0.f);
}

TEST_F(MixerTest, NoiseIsWhiteAtColourZeroAndTwoPoleAtTheEnds) {
    f.setParam(8, 1.f);  // mute input 1
    f.setParam(3, 1.f);
    f.setParam(11, 0.f);
    struct Case {
        float colour;
        double minRms, maxRms;
        bool lowPass;
    } cases[] = {{0.f, 2.7, 3.1, false}, {-1.f, 0.5, 2.0, true}, {1.f, 0.5, 2.0, false}};
    for (const Case& c : cases) {
        f.setParam(6, c.colour);
        f.run(4800);
        double sum2 = 0, lag = 0, peak = 0, prev = 0, cross = 0;
        const int n = 48000;
        for (int i = 0; i < n; ++i) {
            f.run(1);
            const double l = f.output(0), r = f.output(1);
            sum2 += l * l;
            lag += l * prev;
            cross += l * r;
            peak = std::max(peak, std::fabs(l));
            prev = l;
        }
        const double rms = std::sqrt(sum2 / n);
        EXPECT_GT(rms, c.minRms) << c.colour;
        EXPECT_LT(rms, c.maxRms) << c.colour;
        const double correlation = lag / sum2;
        if (c.colour == 0.f) {
            EXPECT_LE(peak, 5.0);  // white noise of amplitude 1 at unity
            EXPECT_NEAR(correlation, 0.0, 0.03);
            EXPECT_NEAR(cross / sum2, 0.0, 0.05) << "left and right are independent";
        } else if (c.lowPass) {
            EXPECT_GT(correlation, 0.9);
        } else {
            EXPECT_LT(correlation, -0.9);
        }
    }
}

TEST_F(MixerTest, TheMeterHoldsPositivePeaksAndDecays) {
    f.setSampleRate(48000.f);
    EXPECT_NEAR(m.vuDecay, 0.99895f, 1e-5f);
    f.setInput(0, 8.f);
    f.run(16);
    EXPECT_FLOAT_EQ(m.vuLevel[0], 8.f);
    f.setInput(0, -8.f);
    f.run(1);
    EXPECT_FLOAT_EQ(m.vuLevel[0], 8.f * m.vuDecay);
    f.setInput(0, 12.f);
    f.setParam(7, 1.f);
    f.setParam(0, 1.2599f);  // clamped to 1 by the quantity
    f.run(8);
    f.setInput(0, 0.f);
    f.run(1);
    EXPECT_LE(m.vuLevel[0], 10.f);
}

TEST_F(MixerTest, TheMeterChannelIsSavedAndReturnsToOneWhenTheChannelGoes) {
    f.setInputs(0, {0.f, 0.f, 5.f});
    f.run(16);
    m.vuChannel = 2;
    f.run(8);
    EXPECT_EQ(m.vuChannel.load(), 2);
    EXPECT_FLOAT_EQ(m.vuLevel[0], 5.f);
    json_t* data = f.dataToJson();
    EXPECT_EQ(json_integer_value(json_object_get(json_object_get(data, "modulespecific"), "vuChannel")), 2);
    json_decref(data);
    f.setInput(0, 1.f);
    f.run(16);
    EXPECT_EQ(m.vuChannel.load(), 0);
}

TEST_F(MixerTest, TheModulationFollowsANewChannelCountOneBlockLate) {
    f.setParam(0, 0.5f);
    f.setParam(Mixer::depthParamId(0, 0), 0.5f);
    f.setInputs(6, {0.f, 5.f, 10.f, 0.f});  // level per channel 0.5 + 0.05 x voltage
    f.setInput(0, 5.f);
    f.run(16);
    f.setInputs(0, {5.f, 5.f, 5.f, 5.f});
    f.run(1);  // this block's routing was set up for the one channel before it
    EXPECT_EQ(f.outputChannels(0), 4);
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(f.output(0, c), 5.f * 0.125f) << c;
    f.run(8);
    EXPECT_FLOAT_EQ(f.output(0, 0), 5.f * 0.125f);
    EXPECT_FLOAT_EQ(f.output(0, 1), 5.f * 0.75f * 0.75f * 0.75f);
    EXPECT_FLOAT_EQ(f.output(0, 2), 5.f);
}

TEST_F(MixerTest, LevelsAndGainModulatedPastFullAmplifyFurther) {
    // 10 V at depth 0.5 takes a knob at 1 to 1.5: 3.375 once cubed. A level below 0 mutes.
    const struct {
        float levelDepth, gainDepth, out;
    } cases[] = {{0.5f, 0.f, 3.375f}, {0.f, 0.5f, 3.375f}, {0.5f, 0.5f, 3.375f * 3.375f}, {-2.f, 0.f, 0.f}};
    for (const auto& c : cases) {
        f.setParam(Mixer::GAIN, 1.f);
        f.setParam(Mixer::depthParamId(Mixer::LEVEL_0, 0), c.levelDepth);
        f.setParam(Mixer::depthParamId(Mixer::GAIN, 0), c.gainDepth);
        f.setInput(Mixer::INPUT_0, 1.f);
        f.setInput(Mixer::FIRST_MOD_INPUT, 10.f);
        f.run(64);
        EXPECT_FLOAT_EQ(f.output(Mixer::OUTPUT_L), c.out) << c.levelDepth << " " << c.gainDepth;
    }
}
