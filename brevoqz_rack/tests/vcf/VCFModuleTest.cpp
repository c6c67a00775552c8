// The VCF module: its parameters and ports, the voice map over the input layouts, the audio path's
// gains and mix, the block checks of model and subtype, the coefficient ramps and the saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "UtilityModulesTestSupport.h"
#include "vcf/VCF.h"

using vlk::brevoqz_rack::vcf::VCF;
using zazivi::testing::ModuleFixture;

namespace {

struct VCFModuleTest : ::testing::Test {
    utiltest::PluginWorld world;
    ModuleFixture f{world.model("BrevoQZVCF")};
    VCF& m = f.as<VCF>();
};

}  // namespace

TEST_F(VCFModuleTest, ParametersPortsAndHooks) {
    EXPECT_EQ(m.params.size(), 31u);
    EXPECT_EQ(m.inputs.size(), 6u);
    EXPECT_EQ(m.outputs.size(), 2u);
    EXPECT_EQ(m.getName(), "VCF");
    EXPECT_EQ(m.paramQuantities[VCF::VCF_TYPE]->name, "Filter Model");
    EXPECT_EQ(m.paramQuantities[VCF::VCF_TYPE]->getLabel(), "Filter Model");
    EXPECT_EQ(m.paramQuantities[VCF::VCF_TYPE]->getDisplayValueString(), "LP Oxbow 24 dB");
    EXPECT_EQ(m.paramQuantities[VCF::VCF_SUBTYPE]->name, "Filter Subtype");
    EXPECT_EQ(m.paramQuantities[VCF::VCF_SUBTYPE]->getLabel(), "Filter SubType");
    EXPECT_EQ(m.paramQuantities[VCF::VCF_SUBTYPE]->getDisplayValueString(), "24 dB");
    EXPECT_NEAR(m.params[VCF::RESONANCE].getValue(), 0.70710677f, 1e-7f);
    EXPECT_EQ(m.paramQuantities[5]->name, "Mod 1 to Frequency");
    EXPECT_EQ(m.paramQuantities[5]->unit, " Oct/V");
    EXPECT_EQ(m.paramQuantities[9]->name, "Mod 1 to Resonance");
    EXPECT_EQ(m.paramQuantities[24]->name, "Mod 4 to Gain");
    EXPECT_EQ(m.paramQuantities[24]->unit, "%");
    EXPECT_FALSE(m.paramQuantities[24]->randomizeEnabled);
    EXPECT_FALSE(m.paramQuantities[VCF::PREFILTER_GAIN]->randomizeEnabled);
    EXPECT_EQ(m.paramQuantities[27]->name, "Show Mod 1");
    EXPECT_EQ(m.inputInfos[2]->name, "Modulation Signal 1");
    EXPECT_TRUE(m.isBipolar(0));
    EXPECT_FALSE(m.isBipolar(1));
    EXPECT_TRUE(m.isBipolar(4));
    EXPECT_EQ(m.modulationDisplayValue(5), 0.f);
    ASSERT_TRUE(m.getPrimaryInputs().has_value());
    EXPECT_EQ((*m.getPrimaryInputs())[0].first, "Input");
    EXPECT_EQ((*m.getPrimaryOutputs())[0].second, std::make_pair(0, 1));
    EXPECT_EQ(m.lastSubtypeForType[3], 3);
    EXPECT_EQ(m.lastSubtypeForType[8], 1);
    EXPECT_EQ(m.lastSubtypeForType[12], 3);
    EXPECT_EQ(m.lastSubtypeForType[25], 1);
    EXPECT_EQ(m.lastSubtypeForType[1], 0);
}

TEST_F(VCFModuleTest, SubtypeLabels) {
    EXPECT_EQ(VCF::subtypeLabel(16, 5), "2 Stages Soft Clip");
    EXPECT_EQ(VCF::subtypeLabel(33, 11), "High -> High -> High Third");
    EXPECT_EQ(VCF::subtypeLabel(0, 0), "None");
    EXPECT_EQ(VCF::subtypeLabel(1, 7), "None");  // past the table: no read beyond it
    EXPECT_EQ(VCF::subtypeLabel(34, 0), "Error");
    EXPECT_EQ(VCF::subtypeLabel(-1, 0), "Error");
}

TEST_F(VCFModuleTest, VoiceMapFollowsTheInputLayouts) {
    struct Case {
        int left, right;
        bool stereo;
        int voices, quads, monoSide;
    };
    for (const Case& c : {Case{1, 0, false, 1, 1, 0}, Case{0, 1, false, 1, 1, 1}, Case{2, 3, true, 5, 2, 0},
                          Case{1, 1, true, 2, 1, 0}, Case{4, 4, true, 8, 2, 0}, Case{0, 0, false, 0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.left) + "/" + std::to_string(c.right));
        ModuleFixture g(world.model("BrevoQZVCF"));
        auto& v = g.as<VCF>();
        if (c.left) g.setInput(VCF::INPUT_L, 1.f, c.left);
        if (c.right) g.setInput(VCF::INPUT_R, 1.f, c.right);
        g.run(1);
        EXPECT_EQ(v.stereoStack, c.stereo);
        EXPECT_EQ(v.voiceCount, c.voices);
        EXPECT_EQ(v.quadCount, c.quads);
        if (c.voices && !c.stereo) {
            EXPECT_EQ(v.monoSide, c.monoSide);
        }
        EXPECT_EQ(g.outputChannels(VCF::OUTPUT_L), std::max(1, c.left));
        EXPECT_EQ(g.outputChannels(VCF::OUTPUT_R), std::max(1, c.right));
    }
    // Left 2 and Right 3: quad 0 holds Left 0, Left 1, Right 0, Right 1; quad 1 holds Right 2.
    ModuleFixture g(world.model("BrevoQZVCF"));
    auto& v = g.as<VCF>();
    g.setInput(VCF::INPUT_L, 1.f, 2);
    g.setInput(VCF::INPUT_R, 1.f, 3);
    g.run(1);
    const int channels[] = {0, 1, 0, 1, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v.voiceSlots[i].quad, i / 4);
        EXPECT_EQ(v.voiceSlots[i].lane, i % 4);
        EXPECT_EQ(v.voiceChannel[i], channels[i]);
    }
    EXPECT_EQ(v.voiceSlots[5].quad, -1);
    EXPECT_EQ(v.modAssist.channelCount, 3);
}

TEST_F(VCFModuleTest, DryPathGainsAndOffModel) {
    struct Case {
        int model;
        float mix, pre, post, expectedGain;
    };
    // Off still applies both gains on the wet path; with mix 0 only the dry input remains.
    for (const Case& c :
         {Case{12, 0.f, 1.f, 1.f, 1.f}, Case{0, 0.5f, 1.f, 1.f, 1.f}, Case{0, 1.f, 2.f, 1.f, 8.f},
          Case{0, 1.f, 1.f, 2.f, 8.f}, Case{0, 0.5f, 2.f, 2.f, 32.5f}}) {
        SCOPED_TRACE(c.model);
        ModuleFixture g(world.model("BrevoQZVCF"));
        g.setParam(VCF::VCF_TYPE, static_cast<float>(c.model));
        g.setParam(VCF::MIX, c.mix);
        g.setParam(VCF::PREFILTER_GAIN, c.pre);
        g.setParam(VCF::GAIN, c.post);
        g.setInputs(VCF::INPUT_L, {0.7f, -1.3f});
        g.setInput(VCF::INPUT_R, 0.4f);
        g.run(40);
        EXPECT_NEAR(g.output(VCF::OUTPUT_L, 0), 0.7f * c.expectedGain, 1e-4f * c.expectedGain);
        EXPECT_NEAR(g.output(VCF::OUTPUT_L, 1), -1.3f * c.expectedGain, 1e-4f * c.expectedGain);
        EXPECT_NEAR(g.output(VCF::OUTPUT_R, 0), 0.4f * c.expectedGain, 1e-4f * c.expectedGain);
    }
}

TEST_F(VCFModuleTest, EachStackedVoiceUsesItsChannelsControls) {
    // Pre-filter gain of channel 2 modulated below zero: only Right channel 2 falls silent.
    f.setParam(VCF::VCF_TYPE, 0.f);
    f.setParam(VCF::depthParamId(VCF::PREFILTER_GAIN, 0), -1.f);
    f.setInputs(VCF::MOD_INPUT, {0.f, 0.f, 10.f});
    f.setInputs(VCF::INPUT_L, {1.f, 2.f});
    f.setInputs(VCF::INPUT_R, {3.f, 4.f, 5.f});
    f.run(40);
    EXPECT_NEAR(f.output(VCF::OUTPUT_L, 0), 1.f, 1e-4f);
    EXPECT_NEAR(f.output(VCF::OUTPUT_L, 1), 2.f, 1e-4f);
    EXPECT_NEAR(f.output(VCF::OUTPUT_R, 0), 3.f, 1e-4f);
    EXPECT_NEAR(f.output(VCF::OUTPUT_R, 1), 4.f, 1e-4f);
    EXPECT_EQ(f.output(VCF::OUTPUT_R, 2), 0.f);
}

TEST_F(VCFModuleTest, OneSidedInputLeavesTheOtherOutputUnwritten) {
    f.setInput(VCF::INPUT_R, 2.f);
    f.setParam(VCF::MIX, 0.f);
    f.run(20);
    EXPECT_NEAR(f.output(VCF::OUTPUT_R), 2.f, 1e-5f);
    EXPECT_EQ(f.output(VCF::OUTPUT_L), 0.f);
    EXPECT_EQ(f.outputChannels(VCF::OUTPUT_L), 1);
}

TEST_F(VCFModuleTest, LowpassPassesDcAndRejectsHighFrequencies) {
    f.setParam(VCF::VCF_TYPE, 1.f);  // LP 12 dB
    f.setParam(VCF::VCF_SUBTYPE, 0.f);
    f.setParam(VCF::FREQUENCY, 0.f);  // 261.63 Hz
    f.setInput(VCF::INPUT_L, 1.f);
    f.run(48000 / 10);
    const float dc = f.output(VCF::OUTPUT_L);
    EXPECT_GT(dc, 0.3f);
    // A signal alternating every sample (Nyquist), five times as large, comes out far smaller.
    float peak = 0.f;
    for (int i = 0; i < 4800; ++i) {
        f.setInput(VCF::INPUT_L, (i & 1) ? 5.f : -5.f);
        f.run(1);
        if (i > 2400) peak = std::max(peak, std::fabs(f.output(VCF::OUTPUT_L)));
    }
    EXPECT_LT(peak, dc / 20.f);
}

TEST_F(VCFModuleTest, SubtypeBeyondTheModelsCountIsSetBackToZero) {
    f.setInput(VCF::INPUT_L, 1.f);
    f.setParam(VCF::VCF_TYPE, 1.f);
    m.params[VCF::VCF_SUBTYPE].setValue(3.f);
    f.run(1);
    EXPECT_EQ(m.params[VCF::VCF_SUBTYPE].getValue(), 0.f);
    EXPECT_EQ(m.lastSubtype, 0);
    EXPECT_EQ(m.lastSubtypeForType[1], 0);

    // A subtype within range is remembered for its model.
    m.params[VCF::VCF_SUBTYPE].setValue(2.f);
    f.run(8);
    EXPECT_EQ(m.lastSubtypeForType[1], 2);
}

TEST_F(VCFModuleTest, StoredModelOutsideTheTableIsUsedInRangeAndKept) {
    f.setInput(VCF::INPUT_L, 1.f);
    for (float stored : {40.f, 1e9f, -3.f, NAN}) {
        m.params[VCF::VCF_TYPE].setValue(stored);
        f.run(8);
        const int expected = stored > 0 ? 33 : 0;
        EXPECT_EQ(m.lastType, expected) << stored;
        EXPECT_EQ(m.paramQuantities[VCF::VCF_TYPE]->getDisplayValueString(),
                  vlk::filters::filter_type_names[expected]);
        EXPECT_FALSE(m.paramQuantities[VCF::VCF_SUBTYPE]->getDisplayValueString().empty());
        EXPECT_TRUE(std::isfinite(f.output(VCF::OUTPUT_L)));
    }
    EXPECT_TRUE(std::isnan(m.params[VCF::VCF_TYPE].getValue()));  // kept as stored
}

TEST_F(VCFModuleTest, LaneCoefficientsRampWithoutJumpsAcrossBlocks) {
    // Both inputs mono: one channel's coefficients serve two lanes of quad 0.
    f.setParam(VCF::VCF_TYPE, 1.f);
    f.setParam(VCF::VCF_SUBTYPE, 0.f);
    f.setInput(VCF::INPUT_L, 1.f);
    f.setInput(VCF::INPUT_R, 1.f);
    f.run(8);
    for (int block = 0; block < 6; ++block) {
        f.setParam(VCF::FREQUENCY, block % 2 ? -2.f : 3.f);
        float before[4];
        for (int k = 0; k < 4; ++k) before[k] = utiltest::lane(m.quads[0].C[k], 0);
        f.run(1);  // block update, then one unit call that adds one step
        for (int k = 0; k < 4; ++k) {
            for (int l = 0; l < 2; ++l) {
                const float c = utiltest::lane(m.quads[0].C[k], l);
                const float dc = utiltest::lane(m.quads[0].dC[k], l);
                EXPECT_NEAR(c - dc, before[k], 1e-6f * std::max(1.f, std::fabs(before[k])))
                    << "block " << block << " coefficient " << k << " lane " << l;
            }
        }
        f.run(7);
    }
}

TEST_F(VCFModuleTest, SampleRateChangeRetunesAndClears) {
    f.setParam(VCF::VCF_TYPE, 1.f);
    f.setInput(VCF::INPUT_L, 3.f);
    f.run(100);
    f.setSampleRate(96000.f);
    for (const auto& mk : m.makers) EXPECT_EQ(mk.sampleRate, 96000.f);
    EXPECT_EQ(utiltest::lane(m.quads[0].R[0], 0), 0.f);
    f.run(100);
    EXPECT_EQ(m.quads[0].sampleRate, 96000.f);
}

TEST_F(VCFModuleTest, DisplayChannelIsSavedAsGiven) {
    for (int channel : {7, -1}) {
        m.displayPolyChannel = channel;
        auto copy = f.roundTrip();
        EXPECT_EQ(copy->as<VCF>().displayPolyChannel.load(), channel);
    }
    m.displayPolyChannel = 4;
    json_t* j = json_pack("{s:s}", "displayPolyChannel", "3");
    m.readModuleSpecificJson(j);
    json_decref(j);
    EXPECT_EQ(m.displayPolyChannel.load(), 4);
    j = json_object();
    m.readModuleSpecificJson(j);
    json_decref(j);
    EXPECT_EQ(m.displayPolyChannel.load(), 4);
}

TEST_F(VCFModuleTest, ModulationTakesTheGainsAndTheMixPastTheirKnobs) {
    // The Off model passes x x pre x post on the wet path: out = mix x that + (1 - mix) x dry. 10 V
    // on the first modulation input moves a gain by twice its depth and the mix by its depth.
    const struct {
        float pre, preDepth, post, postDepth, mix, mixDepth, gain;
    } cases[] = {
        {2.f, 0.5f, 1.f, 0.f, 1.f, 0.f, 27.f},  // pre-filter gain 3
        {1.f, 0.f, 2.f, 0.5f, 1.f, 0.f, 27.f},  // gain 3
        {1.f, 0.f, 2.f, 0.f, 1.f, 1.f, 15.f},   // mix 2: 2 x 8 - 1
        {2.f, 0.f, 1.f, 0.f, 0.f, -1.f, -6.f},  // mix -1: -8 + 2
        {1.f, -1.f, 1.f, 0.f, 1.f, 0.f, 0.f},   // a pre-filter gain below 0 mutes
    };
    for (const auto& c : cases) {
        ModuleFixture g(world.model("BrevoQZVCF"));
        VCF& v = g.as<VCF>();
        g.setParam(VCF::VCF_TYPE, 0.f);
        g.setParam(VCF::PREFILTER_GAIN, c.pre);
        g.setParam(VCF::GAIN, c.post);
        g.setParam(VCF::MIX, c.mix);
        g.setParam(v.depthParamId(VCF::PREFILTER_GAIN, 0), c.preDepth);
        g.setParam(v.depthParamId(VCF::GAIN, 0), c.postDepth);
        g.setParam(v.depthParamId(VCF::MIX, 0), c.mixDepth);
        g.setInput(VCF::MOD_INPUT, 10.f);
        g.setInput(VCF::INPUT_L, 0.5f);
        g.run(40);
        EXPECT_NEAR(g.output(VCF::OUTPUT_L), 0.5f * c.gain, 1e-4f * std::fabs(c.gain) + 1e-6f)
            << c.pre << " " << c.post << " " << c.mix;
    }
}

TEST_F(VCFModuleTest, ModulationPastTheKnobsStaysFiniteAndNoNumberIsForgotten) {
    // The Oxbow 24 dB (whose feedback passes unity once resonance is past 1), the comb (which holds
    // what enters it in its line) and the plain low-pass; every control driven by full-depth +-10 V.
    for (float type : {12.f, 8.f, 1.f}) {
        ModuleFixture g{world.model("BrevoQZVCF")};
        VCF& v = g.as<VCF>();
        g.setParam(VCF::VCF_TYPE, type);
        g.setParam(VCF::VCF_SUBTYPE, 0.f);
        for (int p = VCF::FREQUENCY; p <= VCF::GAIN; ++p) g.setParam(v.depthParamId(p, 0), 1.f);
        float peak = 0.f;
        for (int k = 0; k < 9600; ++k) {
            g.setInput(VCF::INPUT_L, (k / 7) % 2 ? 10.f : -10.f);
            g.setInput(VCF::MOD_INPUT, (k / 480) % 2 ? 10.f : -10.f);
            g.run(1);
            ASSERT_TRUE(std::isfinite(g.output(VCF::OUTPUT_L))) << type << " at " << k;
            peak = std::max(peak, std::fabs(g.output(VCF::OUTPUT_L)));
        }
        // 2 units through both gains at up to 10 cubed each, at 5 V a unit, with the resonant peaks
        // and a mix of up to 5.
        EXPECT_LT(peak, 1.3e10f) << type;
        // A sample of no number, then a sane input: the output is a number again within two blocks.
        g.setInput(VCF::MOD_INPUT, 0.f);
        g.setInput(VCF::INPUT_L, NAN);
        g.run(1);
        g.setInput(VCF::INPUT_L, 1.f);
        g.run(2 * VCF::blockSize);
        for (int k = 0; k < 4800; ++k) {
            g.run(1);
            ASSERT_TRUE(std::isfinite(g.output(VCF::OUTPUT_L))) << type << " after no number, at " << k;
        }
    }
}

TEST_F(VCFModuleTest, ResonancePastItsKnobIsHeldOnlyByTheOxbow24AtItsLoopsEdge) {
    // At 48 kHz the 22 kHz cap gives the Oxbow 24 dB's first stage G = tan(pi 22/48) / (1 + tan) =
    // 0.88366, and its loop stays stable for -1 < 3.5 r G < 8: r within (-0.32333, 2.58663).
    EXPECT_NEAR(m.oxbow24Least, -0.32333f, 1e-5f);
    EXPECT_NEAR(m.oxbow24Most, 2.58663f, 1e-5f);
    // Frequency at its knob's top and 1 more (past the cap); resonance 1 plus 10 V at a depth on n
    // inputs, each adding the depth.
    auto run = [&](float type, float depth, int inputs) {
        ModuleFixture g{world.model("BrevoQZVCF")};
        VCF& v = g.as<VCF>();
        g.setParam(VCF::VCF_TYPE, type);
        g.setParam(VCF::VCF_SUBTYPE, 3.f);
        g.setParam(VCF::FREQUENCY, 6.f);
        g.setParam(VCF::RESONANCE, 1.f);
        g.setParam(v.depthParamId(VCF::FREQUENCY, 0), 0.1f);
        for (int i = 0; i < inputs; ++i) g.setParam(v.depthParamId(VCF::RESONANCE, i), depth);
        std::vector<float> y;
        for (int k = 0; k < 24000; ++k) {
            g.setInput(VCF::INPUT_L, ((k * 7919) % 2001) / 200.f - 5.f);
            for (int i = 0; i < 4; ++i) g.setInput(VCF::MOD_INPUT + i, 10.f);
            g.run(1);
            y.push_back(g.output(VCF::OUTPUT_L));
        }
        return y;
    };
    const auto atKnob = run(12.f, 0.f, 0), atTwo = run(12.f, 1.f, 1), atFive = run(12.f, 1.f, 4);
    for (const auto* y : {&atTwo, &atFive})
        for (float x : *y) ASSERT_TRUE(std::isfinite(x));
    EXPECT_NE(atTwo, atKnob);              // 2 is within the loop's edge
    EXPECT_EQ(atFive, run(12.f, 1.f, 2));  // 5 and 3 both hold at 2.58663
    // Another model takes the resonance as it comes: LP Oxbow 12 dB at 2.
    const auto oxbow12 = run(11.f, 1.f, 1);
    for (float x : oxbow12) ASSERT_TRUE(std::isfinite(x));
    EXPECT_NE(oxbow12, run(11.f, 0.f, 0));
}
