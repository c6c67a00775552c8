// The Waveshaper module: parameters and ports, the channel packing, the shaping stage (bias, gain,
// DC blocker), the cut filters and the saved state.
#include <gtest/gtest.h>

#include <cmath>

#include "UtilityModulesTestSupport.h"
#include "waveshaper/Waveshaper.h"

using vlk::brevoqz_rack::waveshaper::Waveshaper;
using zazivi::testing::ModuleFixture;

namespace {

struct WaveshaperModuleTest : ::testing::Test {
    utiltest::PluginWorld world;
    ModuleFixture f{world.model("BrevoQZWaveshaper")};
    Waveshaper& m = f.as<Waveshaper>();

    /** Waveshape "Off", neutral knobs, no filters, blocker off: a plain wire. */
    void passThrough(ModuleFixture& g) {
        g.setParam(Waveshaper::WSHP_TYPE, 0.f);
        g.run(1);
        g.as<Waveshaper>().doDCBlock = false;
    }
    std::string specific() {
        json_t* j = m.makeModuleSpecificJson();
        std::string text = zazivi::testing::dumpJson(j);
        json_decref(j);
        return text;
    }
    void restore(const char* text) {
        json_error_t error;
        json_t* j = json_loads(text, 0, &error);
        m.readModuleSpecificJson(j);
        json_decref(j);
    }
};

}  // namespace

TEST_F(WaveshaperModuleTest, ParametersPortsAndHooks) {
    EXPECT_EQ(m.params.size(), 32u);
    EXPECT_EQ(m.inputs.size(), 6u);
    EXPECT_EQ(m.outputs.size(), 2u);
    EXPECT_EQ(m.getName(), "WSHP");
    auto* type = m.paramQuantities[Waveshaper::WSHP_TYPE];
    EXPECT_EQ(type->name, "Waveshaper Function");
    EXPECT_EQ(type->getLabel(), "Waveshaper Model");
    EXPECT_EQ(type->getDisplayValueString(), "OJD");
    type->setValue(0.f);
    EXPECT_EQ(type->getDisplayValueString(), "Off");
    type->setValue(42.f);
    EXPECT_EQ(type->getDisplayValueString(), "Soft Single Fold");
    EXPECT_EQ(m.params[Waveshaper::OUT_GAIN].getValue(), 1.f);
    EXPECT_EQ(m.paramQuantities[17]->name, "Mod 1 to Low Cut");
    EXPECT_EQ(m.paramQuantities[13]->name, "Mod 1 to Gain");
    EXPECT_EQ(m.paramQuantities[5]->name, "Mod 1 to Drive");
    EXPECT_EQ(m.paramQuantities[24]->name, "Mod 4 to High Cut");
    EXPECT_EQ(m.paramQuantities[28]->name, "Show Mod 1");
    EXPECT_FALSE(m.paramQuantities[Waveshaper::OUT_GAIN]->randomizeEnabled);
    EXPECT_TRUE(m.paramQuantities[Waveshaper::DRIVE]->randomizeEnabled);
    EXPECT_TRUE(m.isBipolar(2));
    EXPECT_FALSE(m.isBipolar(3));
    EXPECT_FALSE(m.isBipolar(-1));
    EXPECT_EQ(m.modulationDisplayValue(5), 0.f);
    EXPECT_EQ((*m.getPrimaryInputs())[0].second, std::make_pair(0, 1));
}

TEST_F(WaveshaperModuleTest, DcBlockerSettingAndSavedState) {
    f.run(1);
    EXPECT_EQ(specific(), R"({"displayPolyChannel":0,"doDCBlock":false})");

    ModuleFixture g(world.model("BrevoQZWaveshaper"));
    auto& w = g.as<Waveshaper>();
    json_t* on = json_pack("{s:b}", "doDCBlock", 1);
    w.readModuleSpecificJson(on);
    json_decref(on);
    g.run(9);
    EXPECT_TRUE(w.doDCBlock.load());

    // A state without the key turns the blocker on, the setting still unknown: restored before the
    // first block the module runs without it, restored later with it.
    const struct {
        int samplesBefore;
        bool blockerAfter;
    } withoutKey[] = {{0, false}, {20, true}};
    for (const auto& c : withoutKey) {
        ModuleFixture h(world.model("BrevoQZWaveshaper"));
        auto& x = h.as<Waveshaper>();
        h.run(c.samplesBefore);
        x.doDCBlock = false;
        json_t* empty = json_object();
        x.readModuleSpecificJson(empty);
        json_decref(empty);
        EXPECT_TRUE(x.doDCBlock.load()) << c.samplesBefore;
        h.run(9);
        EXPECT_EQ(x.doDCBlock.load(), c.blockerAfter) << c.samplesBefore;
    }

    m.displayPolyChannel = 2;
    restore(R"({"displayPolyChannel":"3"})");
    EXPECT_EQ(m.displayPolyChannel.load(), 2);
    restore(R"({"displayPolyChannel":-5, "doDCBlock": 1})");
    EXPECT_EQ(m.displayPolyChannel.load(), -5);
    EXPECT_FALSE(m.doDCBlock.load());  // anything but true reads as off
}

TEST_F(WaveshaperModuleTest, PassThroughBiasGainAndMutedGain) {
    // 10 V on the first modulation input moves bias and gain by twice their depths, past the knobs.
    struct Case {
        float bias, depthOnBias, gain, depthOnGain, input, expected;
    };
    for (const Case& c : {Case{0.f, 0.f, 1.f, 0.f, 1.7f, 1.7f}, Case{1.f, 0.f, 1.f, 0.f, 0.f, 5.f},
                          Case{0.f, 0.f, 2.f, 0.f, 0.5f, 4.f}, Case{0.f, 0.f, 1.f, -1.f, 3.f, 0.f},
                          Case{0.f, 0.f, 2.f, 1.f, 0.5f, 32.f},   // gain 4: 64x
                          Case{0.f, 0.f, 1.f, 1.f, 0.5f, 13.5f},  // gain 3: 27x
                          Case{1.f, 0.5f, 1.f, 0.f, 0.f, 10.f}})  // bias 2: 10 V
    {
        SCOPED_TRACE(c.expected);
        ModuleFixture g(world.model("BrevoQZWaveshaper"));
        passThrough(g);
        g.setParam(Waveshaper::BIAS, c.bias);
        g.setParam(Waveshaper::OUT_GAIN, c.gain);
        g.setParam(Waveshaper::depthParamId(Waveshaper::BIAS, 0), c.depthOnBias);
        g.setParam(Waveshaper::depthParamId(Waveshaper::OUT_GAIN, 0), c.depthOnGain);
        g.setInput(Waveshaper::MOD_INPUT, 10.f);
        g.setInputs(Waveshaper::INPUT_L, {c.input, c.input});
        g.setInput(Waveshaper::INPUT_R, c.input);
        g.run(20);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(g.output(Waveshaper::OUTPUT_L, ch), c.expected, 1e-5f * std::max(1.f, c.expected));
        EXPECT_NEAR(g.output(Waveshaper::OUTPUT_R), c.expected, 1e-5f * std::max(1.f, c.expected));
    }
}

TEST_F(WaveshaperModuleTest, TheDigitalShapeQuantisesInStepsOfTheDrive) {
    // A mid-riser quantiser whose step is drive / 16: an input smaller than half a step gives half a
    // step, of its sign. Drive +24 dB plus 10 V at full depth (+48 dB) is +72 dB, a step of 249 units.
    const float drive = std::pow(10.f, 72.f / 20.f);
    for (float input : {0.5f, -0.5f, 0.f}) {
        ModuleFixture g(world.model("BrevoQZWaveshaper"));
        passThrough(g);
        g.setParam(Waveshaper::WSHP_TYPE, 5.f);
        g.setParam(Waveshaper::DRIVE, 24.f);
        g.setParam(Waveshaper::depthParamId(Waveshaper::DRIVE, 0), 1.f);
        g.setInput(Waveshaper::MOD_INPUT, 10.f);
        g.setInput(Waveshaper::INPUT_L, input);
        g.run(20);
        const float halfStep = 5.f * drive / 32.f;  // volts
        EXPECT_NEAR(g.output(Waveshaper::OUTPUT_L), input > 0.f ? halfStep : -halfStep, 0.01f * halfStep)
            << input;
    }
}

TEST_F(WaveshaperModuleTest, DcBlockerDecaysAHeldOffset) {
    passThrough(f);
    f.setParam(Waveshaper::BIAS, 1.f);
    f.setInput(Waveshaper::INPUT_L, 0.f);
    m.doDCBlock = true;
    f.run(8);  // the switch-on clears the history at the next block
    f.run(2000);
    EXPECT_NEAR(f.output(Waveshaper::OUTPUT_L), 5.f * std::exp(-1.f), 0.05f);
    f.run(20000);
    EXPECT_LT(std::fabs(f.output(Waveshaper::OUTPUT_L)), 0.01f);
}

TEST_F(WaveshaperModuleTest, StackedLanesUseTheirChannelsValues) {
    // Left 3, Right 2: bias of channel 1 raised through a polyphonic modulation input.
    passThrough(f);
    f.setParam(Waveshaper::depthParamId(Waveshaper::BIAS, 0), 0.5f);
    f.setInputs(Waveshaper::MOD_INPUT, {0.f, 10.f, 0.f});
    f.setInputs(Waveshaper::INPUT_L, {1.f, 1.f, 1.f});
    f.setInputs(Waveshaper::INPUT_R, {2.f, 2.f});
    f.run(10);
    EXPECT_EQ(m.nStackedChannels, 5);
    EXPECT_EQ(m.nStackedVectors, 2);
    EXPECT_EQ(f.outputChannels(Waveshaper::OUTPUT_L), 3);
    EXPECT_EQ(f.outputChannels(Waveshaper::OUTPUT_R), 2);
    // bias 0.5 x range 2 x 0.1 x 10 V = 1 unit = 5 V on channel 1 of both sides
    EXPECT_NEAR(f.output(Waveshaper::OUTPUT_L, 0), 1.f, 1e-5f);
    EXPECT_NEAR(f.output(Waveshaper::OUTPUT_L, 1), 6.f, 1e-5f);
    EXPECT_NEAR(f.output(Waveshaper::OUTPUT_L, 2), 1.f, 1e-5f);
    EXPECT_NEAR(f.output(Waveshaper::OUTPUT_R, 0), 2.f, 1e-5f);
    EXPECT_NEAR(f.output(Waveshaper::OUTPUT_R, 1), 7.f, 1e-5f);
}

TEST_F(WaveshaperModuleTest, CutFiltersAtTheTopOfTheirRange) {
    // Only Right connected: the pair is filtered all the same. Low cut above Nyquist silences, high
    // cut above Nyquist passes.
    for (bool lowCut : {true, false}) {
        ModuleFixture g(world.model("BrevoQZWaveshaper"));
        passThrough(g);
        g.setParam(lowCut ? Waveshaper::LOWCUT_ENABLED : Waveshaper::HIGHCUT_ENABLED, 1.f);
        g.setParam(lowCut ? Waveshaper::LOWCUT : Waveshaper::HIGHCUT, 70.f);
        g.setInput(Waveshaper::INPUT_R, 2.f);
        g.run(50);
        EXPECT_NEAR(g.output(Waveshaper::OUTPUT_R), lowCut ? 0.f : 2.f, 1e-5f) << lowCut;
    }
    // A low cut at 440 Hz removes DC.
    passThrough(f);
    f.setParam(Waveshaper::LOWCUT_ENABLED, 1.f);
    f.setParam(Waveshaper::LOWCUT, 0.f);
    f.setInput(Waveshaper::INPUT_L, 2.f);
    f.run(4800);
    EXPECT_LT(std::fabs(f.output(Waveshaper::OUTPUT_L)), 1e-3f);
}

TEST_F(WaveshaperModuleTest, WaveshapeChangesAndStoredValuesOutsideTheTable) {
    f.setInput(Waveshaper::INPUT_L, 1.f);
    f.run(20);
    EXPECT_EQ(m.lastWaveshaperType, 41);
    f.setParam(Waveshaper::WSHP_TYPE, 14.f);
    f.run(8);
    EXPECT_EQ(m.lastWaveshaperType, 14);
    for (float stored : {60.f, -2.f, NAN}) {
        m.params[Waveshaper::WSHP_TYPE].setValue(stored);
        f.run(8);
        EXPECT_EQ(m.lastWaveshaperType, stored > 0 ? 42 : 0) << stored;
        EXPECT_FALSE(m.paramQuantities[Waveshaper::WSHP_TYPE]->getDisplayValueString().empty());
        EXPECT_TRUE(std::isfinite(f.output(Waveshaper::OUTPUT_L)));
    }
    EXPECT_TRUE(std::isnan(m.params[Waveshaper::WSHP_TYPE].getValue()));  // kept as stored
}
