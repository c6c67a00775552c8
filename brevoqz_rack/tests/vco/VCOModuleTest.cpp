// The VCO module: construction over every type, the per-type block work, the display hooks and the
// audio path.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include <zazivi/testing/PanelFixture.hpp>
#include <zazivi/testing/PinnedValue.hpp>
#include <zazivi/testing/Tasks.hpp>

#include "AllocationCounter.hpp"

#include "VCOTestSupport.h"

using namespace vlk::brevoqz_rack;
using vco::VCO;
using zazivi::testing::ModuleFixture;

namespace {

struct VCOModuleTest : ::testing::Test {
    vcotest::VCOWorld world;
};

template <int N>
void checkConstruction(vcotest::VCOWorld& world) {
    ModuleFixture f(world.model<N>());
    auto& m = f.as<VCO<N>>();
    SCOPED_TRACE(m.getName());
    const int own = N == ot_alias ? 67 : 51;
    EXPECT_EQ(m.numParams, own);
    EXPECT_EQ(static_cast<int>(m.params.size()), own + 4);
    EXPECT_EQ(m.inputs.size(), 7u);
    EXPECT_EQ(m.outputs.size(), 2u);
    EXPECT_EQ(m.paramQuantities[own - 1]->name, "Output Level");
    EXPECT_EQ(m.paramQuantities[8]->name, "Mod1 to Pitch");
    EXPECT_EQ(m.paramQuantities[8]->unit, " Oct/V");
    EXPECT_FALSE(m.paramQuantities[12]->randomizeEnabled);
    EXPECT_TRUE(m.paramQuantities[40]->snapEnabled);
    // The character is a plain quantity: a stored fraction stays and reads as a number.
    EXPECT_FALSE(m.paramQuantities[48]->snapEnabled);
    EXPECT_FALSE(m.paramQuantities[48]->randomizeEnabled);
    EXPECT_EQ(m.params[48].getValue(), 1.f);
    m.paramQuantities[48]->setValue(1.2f);
    EXPECT_EQ(m.params[48].getValue(), 1.2f);
    EXPECT_EQ(m.paramQuantities[48]->getDisplayValueString(), "1.2");
    m.paramQuantities[48]->setValue(1.f);
    EXPECT_EQ(m.getName(), std::string("VCO<") + osc_type_names[N] + ">");
    auto pairs = m.getPrimaryOutputs();
    ASSERT_TRUE(pairs.has_value());
    ASSERT_EQ(pairs->size(), 1u);
    EXPECT_EQ((*pairs)[0].first, "Output");
    EXPECT_FALSE(m.getPrimaryInputs().has_value());

    // Display hooks.
    EXPECT_TRUE(m.isBipolar(0));
    EXPECT_FALSE(m.isBipolar(8));
    EXPECT_EQ(m.brevoDisplayParameterForParamId(0), nullptr);
    EXPECT_EQ(m.brevoDisplayParameterForParamId(1), &m.oscStorageDisplay->param[0]);
    EXPECT_EQ(m.brevoDisplayParameterForModulatorParamId(11), nullptr);
    EXPECT_EQ(m.brevoDisplayParameterForModulatorParamId(12), &m.oscStorageDisplay->param[0]);
    EXPECT_EQ(m.brevoDisplayParameterForModulatorParamId(39), &m.oscStorageDisplay->param[6]);
    EXPECT_EQ(m.modulationDisplayValue(-1), 0.f);
    EXPECT_EQ(m.modulationDisplayValue(8), 0.f);

    // The modulation names follow the engine parameter names once construction ends.
    if (m.paramNames[0].size()) {
        EXPECT_EQ(m.paramQuantities[13]->name, std::string("Mod2 to ") + m.paramNames[0]);
    }

    // Every type's per-block step runs on its first block.
    f.run(8);
    for (int c = 0; c < 1; ++c) EXPECT_TRUE(std::isfinite(f.output(0, c)));
}

}  // namespace

TEST_F(VCOModuleTest, EveryTypeBuildsItsParametersPortsAndHooks) {
    checkConstruction<ot_classic>(world);
    checkConstruction<ot_sine>(world);
    checkConstruction<ot_wavetable>(world);
    checkConstruction<ot_shnoise>(world);
    checkConstruction<ot_FM3>(world);
    checkConstruction<ot_FM2>(world);
    checkConstruction<ot_window>(world);
    checkConstruction<ot_modern>(world);
    checkConstruction<ot_string>(world);
    checkConstruction<ot_korrel>(world);
    checkConstruction<ot_alias>(world);
}

TEST_F(VCOModuleTest, TypeAdjustmentsAtConstruction) {
    {
        ModuleFixture f(world.model<ot_modern>());
        auto& m = f.as<VCO<ot_modern>>();
        EXPECT_FLOAT_EQ(m.oscStorage->param[0].get_value_f01(), 1.f);
        EXPECT_FLOAT_EQ(m.params[1].getValue(), m.oscStorage->param[0].get_value_f01());
    }
    {
        ModuleFixture f(world.model<ot_window>());
        auto& m = f.as<VCO<ot_window>>();
        EXPECT_TRUE(m.oscStorage->param[0].extend_range);
        EXPECT_TRUE(m.oscStorageDisplay->param[0].extend_range);
    }
    {
        ModuleFixture f(world.model<ot_string>());
        EXPECT_EQ(f.as<VCO<ot_string>>().oscStorage->param[6].deform_type, 256);
    }
    {
        // Classic's seventh parameter is its unison voice count: its knob stops at 9 voices.
        ModuleFixture f(world.model<ot_classic>());
        auto& m = f.as<VCO<ot_classic>>();
        const Parameter& voices = m.oscStorage->param[6];
        ASSERT_EQ(voices.valtype, valtype_int);
        EXPECT_FLOAT_EQ(m.paramQuantities[7]->maxValue,
                        float(9 - voices.min_value.i) / float(voices.max_value.i - voices.min_value.i));
        ModuleFixture fm(world.model<ot_FM2>());
        EXPECT_EQ(fm.module().paramQuantities[7]->maxValue, 1.f);
    }
    {
        ModuleFixture f(world.model<ot_alias>());
        auto& m = f.as<VCO<ot_alias>>();
        EXPECT_EQ(m.paramQuantities[50]->name, "Additive Harmonic 1");
        EXPECT_EQ(m.paramQuantities[65]->name, "Additive Harmonic 16");
        EXPECT_FLOAT_EQ(m.params[52].getValue(), float(1.0 / 3));
        EXPECT_EQ(m.numParams + 0, 67);
        EXPECT_EQ(m.paramQuantities[67]->name.rfind("Show Mod ", 0), 0u);
    }
}

TEST_F(VCOModuleTest, PerBlockSwitchesReachTheEngineParameters) {
    {
        ModuleFixture f(world.model<ot_modern>());
        auto& m = f.as<VCO<ot_modern>>();
        f.setParam(41, 2.f);
        f.setParam(42, 1.f);
        f.setParam(43, 1.f);
        f.run(8);
        EXPECT_EQ(m.oscStorage->param[2].deform_type, 0xC02);
        EXPECT_EQ(m.oscStorageDisplay->param[2].deform_type, 0) << "the panel's slot is the panel's";
        m.refreshDisplaySlot();
        EXPECT_EQ(m.oscStorageDisplay->param[2].deform_type, 0xC02);
        f.setParam(42, 0.f);
        f.run(8);
        EXPECT_EQ(m.oscStorage->param[2].deform_type, 0x802);
    }
    {
        ModuleFixture f(world.model<ot_shnoise>());
        auto& m = f.as<VCO<ot_shnoise>>();
        f.setParam(41, 1.f);
        f.run(8);
        EXPECT_FALSE(m.oscStorage->param[2].deactivated);
        m.refreshDisplaySlot();
        EXPECT_FALSE(m.oscStorageDisplay->param[2].deactivated);
        EXPECT_TRUE(m.oscStorageDisplay->param[3].deactivated);
    }
    {
        ModuleFixture f(world.model<ot_FM3>());
        auto& m = f.as<VCO<ot_FM3>>();
        f.setParam(42, 1.f);
        f.setParam(44, 1.f);
        f.run(8);
        EXPECT_FALSE(m.oscStorage->param[1].absolute);
        EXPECT_TRUE(m.oscStorage->param[3].absolute);
        m.refreshDisplaySlot();
        EXPECT_EQ(m.oscStorageDisplay->param[6].deform_type, 1);
    }
    {
        ModuleFixture f(world.model<ot_sine>());
        auto& m = f.as<VCO<ot_sine>>();
        f.setParam(43, 1.f);
        f.run(8);
        EXPECT_EQ(m.oscStorage->param[1].deform_type, 1);
        EXPECT_TRUE(m.oscStorage->param[3].deactivated);
    }
}

TEST_F(VCOModuleTest, StringOversamplingRespawnsOnceKorrelGateFollowsTheResetCable) {
    {
        ModuleFixture f(world.model<ot_string>());
        auto& m = f.as<VCO<ot_string>>();
        f.run(16);
        f.setParam(41, 1.f);
        f.run(8);  // the block sees the switch and asks for a set-up
        EXPECT_EQ(m.oscStorage->param[1].deform_type & 6, 4);
        f.run(1);  // the set-up ran
        EXPECT_FALSE(m.forceRespawn);
        f.run(16);
        EXPECT_FALSE(m.forceRespawn);
    }
    {
        ModuleFixture f(world.model<ot_korrel>());
        auto& m = f.as<VCO<ot_korrel>>();
        f.run(8);
        EXPECT_EQ(f.param(41), 0.f);
        f.setInput(1, 0.f);
        f.run(16);
        EXPECT_EQ(f.param(41), 1.f);
        EXPECT_FALSE(m.oscStorage->param[5].deactivated);
        m.refreshDisplaySlot();
        EXPECT_TRUE(m.oscStorageDisplay->param[5].deactivated);
        f.setParam(41, 0.f);  // off by hand while the cable stays
        f.run(16);
        EXPECT_EQ(f.param(41), 0.f);
        f.setParam(41, 1.f);
        f.run(16);
        f.disconnectInput(1);
        f.run(16);
        EXPECT_EQ(f.param(41), 0.f);
        f.setParam(42, 1.f);
        f.run(8);
        EXPECT_TRUE(m.paramQuantities[1]->randomizeEnabled);
    }
}

TEST_F(VCOModuleTest, AliasHarmonicsAndMemoryWavesSkipped) {
    ModuleFixture f(world.model<ot_alias>());
    auto& m = f.as<VCO<ot_alias>>();
    // The engine's shape spans the 18 waves.
    ASSERT_EQ(m.oscStorageDisplay->param[0].valtype, valtype_int);
    ASSERT_EQ(m.oscStorageDisplay->param[0].max_value.i, 17);
    auto position = [](int w) { return float(w * 0.99 / 17 + 0.005); };
    f.setParam(50, 1.f);
    f.setParam(51, 2.f);  // clamped to 1 by the quantity
    const struct {
        int wave, lands;
    } cases[] = {{5, 9}, {4, 9}, {8, 3}, {7, 3}, {3, 3}, {9, 9}, {17, 17}, {0, 0}};
    for (const auto& c : cases) {
        m.paramQuantities[1]->setValue(position(c.wave));
        f.run(8);
        EXPECT_FLOAT_EQ(m.params[1].getValue(), position(c.lands)) << c.wave;
    }
    EXPECT_EQ(m.oscStorage->extra_config_data[0], 1.f);
    m.refreshDisplaySlot();
    EXPECT_EQ(m.oscStorageDisplay->extra_config_data[1], 1.f);

    vco::applyAdditivePreset(&m, vco::AdditivePreset::Triangle);
    EXPECT_FLOAT_EQ(m.params[52].getValue(), -1.f / 9.f);
    EXPECT_EQ(m.params[51].getValue(), 0.f);
    EXPECT_EQ(vco::ALWAYS255COUNTEDSET.getCountedSetSize(), 255);
}

namespace {
/** The loudest output of the module's first 960 samples after 480 of settling. */
template <int N>
float peakOf(vcotest::VCOWorld& world) {
    ModuleFixture f(world.model<N>());
    f.run(480);
    float peak = 0.f;
    for (int i = 0; i < 960; ++i) {
        f.run(1);
        peak = std::max(peak, std::fabs(f.output(0)));
    }
    return peak;
}
}  // namespace

TEST_F(VCOModuleTest, EveryModelPlaysAtItsDefaults) {
    EXPECT_GT(peakOf<ot_classic>(world), 1.f);
    EXPECT_GT(peakOf<ot_modern>(world), 1.f);
    EXPECT_GT(peakOf<ot_wavetable>(world), 1.f);
    EXPECT_GT(peakOf<ot_window>(world), 1.f);
    EXPECT_GT(peakOf<ot_FM2>(world), 1.f);
    EXPECT_GT(peakOf<ot_FM3>(world), 1.f);
    EXPECT_GT(peakOf<ot_shnoise>(world), 1.f);
}

namespace {

// A block passes over knobs whose position and slot value stand as the last load left them: the slot
// still follows its knob after something else wrote the value, after the knob moved and after a
// range switch moved the knob's bounds.
template <int N>
void checkSlotFollowsItsKnob(vcotest::VCOWorld& world, int index) {
    ModuleFixture f(world.model<N>());
    auto& m = f.as<VCO<N>>();
    SCOPED_TRACE(m.getName());
    Parameter& p = m.oscStorage->param[index];
    ASSERT_EQ(p.valtype, valtype_float);
    const auto expected = [&p](float x) {
        Parameter copy = p;
        copy.set_value_f01(x, false);
        return copy.value.f;
    };
    f.setParam(1 + index, 0.25f);
    f.run(32);
    const float quarter = expected(0.25f);
    EXPECT_EQ(p.value.f, quarter);
    p.value.f = quarter + 0.125f;
    f.run(8);
    EXPECT_EQ(p.value.f, quarter);
    EXPECT_EQ(m.oscillatorValues[p.id].f, quarter);
    f.setParam(1 + index, 0.75f);
    f.run(8);
    EXPECT_EQ(p.value.f, expected(0.75f));
    EXPECT_EQ(m.oscillatorValues[p.id].f, expected(0.75f));
    p.storeMin(p.min_value.f - 12.f);
    m.slotRangeMoved();
    f.run(8);
    EXPECT_EQ(p.value.f, expected(0.75f));
    EXPECT_NE(p.value.f, m.oscStorageDisplay->param[index].value.f);
    EXPECT_EQ(m.oscillatorValues[p.id].f, p.value.f);
}

}  // namespace

TEST_F(VCOModuleTest, SlotFollowsItsKnobsWhateverElseWroteIt) {
    checkSlotFollowsItsKnob<ot_korrel>(world, 1);
    checkSlotFollowsItsKnob<ot_classic>(world, 1);
    checkSlotFollowsItsKnob<ot_sine>(world, 1);
    checkSlotFollowsItsKnob<ot_wavetable>(world, 0);
    checkSlotFollowsItsKnob<ot_FM3>(world, 5);
}

namespace {

// A range switch flipped under still knobs has the next block give every knob its value again: a
// slot value the position check cannot see (written with the record of the last load) goes.
template <int N>
void checkRangeSwitchReloads(vcotest::VCOWorld& world, int switchId) {
    ModuleFixture f(world.model<N>());
    auto& m = f.as<VCO<N>>();
    SCOPED_TRACE(m.getName());
    f.run(16);
    Parameter& p = m.oscStorage->param[0];
    const float given = p.value.f;
    p.value.f = given + 0.25f;
    m.loadedKnobs[0].value = std::bit_cast<uint32_t>(p.value.f);
    f.run(8);
    ASSERT_EQ(p.value.f, given + 0.25f);
    f.setParam(switchId, 1.f);
    f.run(16);
    EXPECT_EQ(p.value.f, given);
}

}  // namespace

TEST_F(VCOModuleTest, RangeSwitchesReloadTheKnobs) {
    checkRangeSwitchReloads<ot_classic>(world, 46);  // extended unison
    checkRangeSwitchReloads<ot_FM2>(world, 41);      // extended feedback
    checkRangeSwitchReloads<ot_FM3>(world, 43);
}

TEST_F(VCOModuleTest, OnlyLeftPatchedCarriesBothSidesFolded) {
    ModuleFixture f(world.model<ot_classic>());
    auto& m = f.as<VCO<ot_classic>>();
    f.run(64);
    f.disconnectOutput(1);
    f.run(9);
    const int pos = m.blockPosition - 1;
    EXPECT_EQ(f.output(0), float(double(m.blockL[0][pos] + m.blockR[0][pos]) * 0.5 * 5.0));
}

TEST_F(VCOModuleTest, VoicesFollowTheChannelCountAndAMonoResetRetriggersAll) {
    ModuleFixture f(world.model<ot_classic>());
    auto& m = f.as<VCO<ot_classic>>();
    f.setInputs(0, {0.f, 1.f, 2.f});
    f.run(8);
    EXPECT_EQ(f.outputChannels(0), 3);
    for (int c = 0; c < 3; ++c) EXPECT_NE(m.oscillators[c], nullptr);
    EXPECT_EQ(m.oscillators[3], nullptr);

    f.setInputs(0, {0.f, 1.f});
    f.run(8);
    EXPECT_EQ(f.outputChannels(0), 2);
    EXPECT_NE(m.oscillators[2], nullptr);  // kept for later

    // The first level sets the trigger without firing; a rising edge at a block start fires.
    f.setInput(1, 0.f);
    f.run(8);
    EXPECT_EQ(m.reTriggers[0], VCO<ot_classic>::LOW);
    f.setInput(1, 5.f);
    f.run(8);
    EXPECT_EQ(m.reTriggers[0], VCO<ot_classic>::HIGH);
}

TEST_F(VCOModuleTest, DcBlockerClearsOnSwitchOnAndHalfbandChangesAtABlock) {
    ModuleFixture f(world.model<ot_classic>());
    auto& m = f.as<VCO<ot_classic>>();
    f.run(64);
    m.doDCBlock = false;
    f.run(8);
    m.dcBlockers[0].process(1e6f);  // a stale state would pull the block some 500 units off
    m.doDCBlock = true;
    f.run(8);
    for (int s = 0; s < m.blockSize; ++s) EXPECT_LT(std::fabs(m.blockL[0][s]), 10.f) << s;

    m.setHalfband(3, false);
    EXPECT_EQ(m.halfbandFilters[0].M, 6);  // the audio thread has not reached a block yet
    f.run(8);
    EXPECT_EQ(m.halfbandFilters[0].M, 3);
    EXPECT_FALSE(m.halfbandFilters[15].steep);
    m.setHalfband(7, true);  // outside 1..6: nothing changes
    EXPECT_EQ(m.halfbandM, 3);
}

TEST_F(VCOModuleTest, AudioInputThatFallsSilentDecaysAlikeOnEveryTarget) {
    // A burst of noise, then 0 V on the still patched input: the up-sampler's state decays toward
    // zero, through the range where ARM's four lanes flush denormals and x86's keep them. What the
    // oscillators read must be the same bits on both, down to a state that settles at exactly zero.
    ModuleFixture f(world.model<ot_alias>());
    auto& m = f.as<VCO<ot_alias>>();
    zazivi::testing::FloatBitsDigest digest;
    uint32_t noise = 1;
    for (int block = 0; block < 600; ++block) {
        for (int i = 0; i < 8; ++i) {
            noise = noise * 1664525u + 1013904223u;
            f.setInput(VCO<ot_alias>::AUDIO_INPUT,
                       block < 60 ? static_cast<float>(noise >> 8) / 16777216.f * 10.f - 5.f : 0.f);
            f.run(1);
        }
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 16; ++i) digest.add(m.storage->audioInAt(side, i));
    }
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 16; ++i) EXPECT_EQ(m.storage->audioInAt(side, i), 0.f) << side << " " << i;
    EXPECT_TRUE(zazivi::testing::matchesPinned("vco/audio-input-falls-silent", digest.value()));
}

TEST_F(VCOModuleTest, MenusOfModernFm3AndKorrelAct) {
    ModuleFixture f(world.model<ot_modern>());
    auto& m = f.as<VCO<ot_modern>>();
    rack::ui::Menu menu;
    vco::VCOConfig<ot_modern>::addMenuItems(&m, &menu);
    auto items = zazivi::testing::descendantsOfType<rack::ui::MenuItem>(menu);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0]->rightText, "\u2714");  // Triangle, the default
    items[2]->doAction();
    EXPECT_EQ(f.param(41), 2.f);
    items[3]->doAction();
    EXPECT_EQ(f.param(42), 1.f);
    EXPECT_EQ(vco::VCOConfig<ot_modern>::multiCaption(&m), "SUBSINE");
}

namespace {
namespace counter = zazivi::runner::AllocationCounter;

/** Channels 1 -> 4 -> 2 -> 4, a rate change and every engine choice: process allocates nothing. */
template <int N>
void checkModeChangesAllocateNothing(vcotest::VCOWorld& world) {
    SCOPED_TRACE(osc_type_names[N]);
    zazivi::testing::ThreadlessTasks tasks;
    ModuleFixture f(world.model<N>());
    f.setInput(0, 0.f);
    f.run(64);
    counter::reset();
    auto counted = [&](int samples) {
        counter::Scope counting;
        f.run(samples);
    };
    for (int channels : {4, 2, 4}) {
        f.setInput(0, 0.1f, channels);
        counted(64);
        zazivi::testing::runTasks();
        counted(64);
    }
    f.setSampleRate(96000.f);
    counted(64);
    for (int k = 0; k <= 16; ++k) {
        f.setParam(1, k / 16.f);
        counted(16);
    }
    EXPECT_EQ(counter::count(), 0u);
}
}  // namespace

TEST_F(VCOModuleTest, ChannelRateAndEngineChangesAllocateNothingInProcess) {
    ASSERT_TRUE(counter::installed());
    checkModeChangesAllocateNothing<ot_classic>(world);
    checkModeChangesAllocateNothing<ot_sine>(world);
    checkModeChangesAllocateNothing<ot_wavetable>(world);
    checkModeChangesAllocateNothing<ot_shnoise>(world);
    checkModeChangesAllocateNothing<ot_FM3>(world);
    checkModeChangesAllocateNothing<ot_FM2>(world);
    checkModeChangesAllocateNothing<ot_window>(world);
    checkModeChangesAllocateNothing<ot_modern>(world);
    checkModeChangesAllocateNothing<ot_string>(world);
    checkModeChangesAllocateNothing<ot_korrel>(world);
    checkModeChangesAllocateNothing<ot_alias>(world);
}

// A channel that a rising channel count adds sounds from its first block, whether its memory was
// made when the cable was patched or by process at the change (channels set on the port without a
// port event). Without a Reset cable the added channels play as in a module that had them from the
// start; with one, its gate open, the channel already playing plays on as in a module that stays at
// one channel.
TEST_F(VCOModuleTest, KorrelChannelsAddedByACableSoundAtOnceAndTheKeptOnePlaysOn) {
    zazivi::testing::ThreadlessTasks tasks;  // a task would run only when asked: none is wanted
    const std::vector<float> four{0.f, 0.25f, -0.5f, 1.f};
    for (bool resetPatched : {false, true})
        for (bool portEvent : {false, true}) {
            SCOPED_TRACE(testing::Message() << resetPatched << portEvent);
            ModuleFixture grown(world.model<ot_korrel>()), fresh(world.model<ot_korrel>()),
                steady(world.model<ot_korrel>());
            for (ModuleFixture* f : {&grown, &fresh, &steady}) {
                // No random start phase, from the first start on (the switch reaches the slot only
                // at the first block, after the first start).
                f->setParam(VCO<ot_korrel>::RETRIGGER_STYLE, 1.f);
                f->as<VCO<ot_korrel>>().oscStorage->retrigger.value.b = true;
                f->connectOutput(0);
                f->connectOutput(1);
                if (resetPatched) f->setInput(VCO<ot_korrel>::RETRIGGER, 5.f);
            }
            auto& port = grown.as<VCO<ot_korrel>>().inputs[VCO<ot_korrel>::PITCH_CV];
            if (portEvent) grown.setInputs(0, {0.f});
            steady.setInputs(0, {0.f});
            fresh.setInputs(0, four);
            grown.run(64);
            steady.run(64);
            if (portEvent) {
                grown.setInputs(0, four);
            } else {
                port.channels = 4;
                for (int c = 0; c < 4; ++c) port.setVoltage(four[static_cast<size_t>(c)], c);
            }
            float loudest = 0.f;
            for (int k = 0; k < 4800; ++k) {
                grown.run(1);
                fresh.run(1);
                steady.run(1);
                if (resetPatched) ASSERT_EQ(grown.output(0, 0), steady.output(0, 0)) << k;
                for (int c = 1; c < 4; ++c) {
                    if (!resetPatched) ASSERT_EQ(grown.output(0, c), fresh.output(0, c)) << k << " " << c;
                    if (k < 480) loudest = std::max(loudest, std::fabs(grown.output(0, c)));
                }
            }
            EXPECT_GT(loudest, 0.1f);
        }
}
