// The effect modules: construction over all twenty types, the engine-facing queries, the name and
// port pairs, the preset value conversions and the trigger latch.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include "FXTestSupport.h"
#include "dsp/effects/modulation/ChorusEffect.h"

using namespace vlk::brevoqz_rack;
using fx::FX;
using zazivi::testing::ModuleFixture;

namespace {

template <class F, int... Ns>
void forTypes(F&& f, std::integer_sequence<int, Ns...>) {
    (f(std::integral_constant<int, Ns>{}), ...);
}
using AllTypes =
    std::integer_sequence<int, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 15, 17, 18, 19, 20, 21, 22, 24, 27, 28>;

struct FXModuleTest : ::testing::Test {
    fxtest::FXWorld world;
};

template <int N>
void checkConstruction(fxtest::FXWorld& world) {
    ModuleFixture f(world.model(N));
    auto& m = f.as<FX<N>>();
    SCOPED_TRACE(m.getName());
    constexpr fx::FXTypeRecord c = fx::FXConfig<N>::record;
    EXPECT_EQ(m.numParams, c.ownParams);
    EXPECT_EQ(static_cast<int>(m.params.size()), c.ownParams + 4);
    EXPECT_EQ(static_cast<int>(m.inputs.size()), c.inputs);
    EXPECT_EQ(static_cast<int>(m.outputs.size()), c.outputs);
    EXPECT_EQ(m.getName(), std::string("FX<") + fx_type_names[N] + ">");
    EXPECT_EQ(m.inputInfos[4]->name, "Clock/Tempo CV");
    EXPECT_EQ(m.inputInfos[8]->name, "Modulation Signal 4");
    EXPECT_EQ(m.outputInfos[0]->name, "Left (or Mono merged)");
    EXPECT_EQ(m.polyphonicMode.load(), fx::FXConfig<N>::startsPolyphonic);

    // Depths: named after their input and the parameter they move, not randomised, at 0.
    for (int id : {12, 13, 15, 16, 59}) {
        auto* q = m.paramQuantities[id];
        EXPECT_FALSE(q->randomizeEnabled) << id;
        EXPECT_EQ(q->getValue(), 0.f);
    }
    EXPECT_EQ(m.paramQuantities[12]->name, std::string("Mod1 to ") + m.fxStorage->p[0].get_name());
    EXPECT_EQ(m.paramQuantities[59]->name, std::string("Mod4 to ") + m.fxStorage->p[11].get_name());
    EXPECT_EQ(m.paramQuantities[0]->name, m.fxStorage->p[0].get_name());

    // Set-up: slot 0 of the patch, its id range from 0, spans, the return level unregistered.
    EXPECT_EQ(m.fxStorage, &m.storage->getPatch().fx_slots[0]);
    EXPECT_EQ(m.fxStorage->type.value.i, N);
    EXPECT_EQ(m.firstEngineParamId, 0);
    int highest = m.fxStorage->type.id;
    for (const auto& p : m.fxStorage->p) highest = std::max(highest, p.id);
    EXPECT_EQ(m.lastEngineParamId, highest + 1);
    EXPECT_EQ(m.fxStorage->return_level.id, -1);
    for (int i = 0; i < 12; ++i)
        if (m.fxStorage->p[i].valtype == valtype_float) {
            EXPECT_EQ(m.paramRange[i], m.fxStorage->p[i].max_value.f - m.fxStorage->p[i].min_value.f) << i;
        }
    ASSERT_NE(m.monoEffect, nullptr);
    // The channels' effects are made by the first polyphonic sample, even for a type polyphonic
    // from the start.
    for (size_t c = 0; c < m.polyEffects.size(); ++c) EXPECT_EQ(m.polyEffects[c], nullptr) << c;
    EXPECT_EQ(m.presetCount.load(), static_cast<int>(m.presets.size()));
    EXPECT_EQ(m.loadedPreset.load(), m.presets.empty() ? -1 : 0);

    // Queries.
    EXPECT_EQ(m.brevoDisplayParameterForParamId(11), &m.fxStorage->p[11]);
    EXPECT_EQ(m.brevoDisplayParameterForParamId(12), nullptr);
    EXPECT_EQ(m.brevoDisplayParameterForParamId(-1), nullptr);
    EXPECT_EQ(m.brevoDisplayParameterForModulatorParamId(12), &m.fxStorage->p[0]);
    EXPECT_EQ(m.brevoDisplayParameterForModulatorParamId(15), &m.fxStorage->p[0]);
    EXPECT_EQ(m.brevoDisplayParameterForModulatorParamId(59), &m.fxStorage->p[11]);
    for (int id : {11, 60, 63, 64}) EXPECT_EQ(m.brevoDisplayParameterForModulatorParamId(id), nullptr);
    EXPECT_FALSE(m.isBipolar(12));
    EXPECT_EQ(m.modulationDisplayValue(60), 0.f);
    EXPECT_EQ(m.modulationDisplayValue(-1), 0.f);

    // Port pairs: the sideband pair only where the audio path reads it.
    auto in = m.getPrimaryInputs();
    ASSERT_TRUE(in.has_value());
    ASSERT_EQ(in->size(), c.hasSideband ? 2u : 1u);
    EXPECT_EQ((*in)[0].first, "Input");
    if (in->size() == 2) {
        EXPECT_EQ((*in)[1].first, "SideBand");
        EXPECT_EQ((*in)[1].second, std::make_pair(2, 3));
    }
    auto out = m.getPrimaryOutputs();
    ASSERT_TRUE(out.has_value());
    ASSERT_EQ(out->size(), 1u);
    EXPECT_EQ((*out)[0].second, std::make_pair(0, 1));
}

}  // namespace

TEST_F(FXModuleTest, EveryTypeIsBuiltWithItsCountsNamesAndQueries) {
    forTypes([&](auto n) { checkConstruction<decltype(n)::value>(world); }, AllTypes{});
}

namespace {
template <int N>
void checkShippedPresets(fxtest::FXWorld& world) {
    ModuleFixture f(world.model(N));
    auto& m = f.as<FX<N>>();
    SCOPED_TRACE(m.getName());
    EXPECT_GE(m.presets.size(), 3u);
    for (const auto& preset : m.presets) {
        EXPECT_EQ(preset.effectType, N) << preset.presetName;
        for (int i = 0; i < 12; ++i) {
            const Parameter& p = m.fxStorage->p[i];
            const float v = preset.paramValues[static_cast<size_t>(i)];
            if (p.ctrltype == ctl_none) {
                EXPECT_EQ(v, 0.f) << preset.presetName << " p" << i;
            } else if (p.valtype == valtype_int) {
                EXPECT_EQ(v, std::trunc(v)) << preset.presetName << " p" << i;
                EXPECT_TRUE(v >= p.min_value.i && v <= p.max_value.i)
                    << preset.presetName << " p" << i << " " << v;
            } else if (p.valtype == valtype_float) {
                EXPECT_TRUE(v >= p.min_value.f && v <= p.max_value.f)
                    << preset.presetName << " p" << i << " " << v;
            }
            if (preset.paramTempoSync[static_cast<size_t>(i)]) {
                EXPECT_TRUE(p.can_temposync()) << preset.presetName;
            }
            if (preset.paramExtendRange[static_cast<size_t>(i)]) {
                EXPECT_TRUE(p.can_extend_range()) << preset.presetName;
            }
        }
    }
}
}  // namespace

TEST_F(FXModuleTest, TheShippedPresetsFitTheirTypesSlots) {
    forTypes([&](auto n) { checkShippedPresets<decltype(n)::value>(world); }, AllTypes{});
}

TEST_F(FXModuleTest, TheNameStopsAtItsTableRowsEnd) {
    ModuleFixture f(world.model(7));
    EXPECT_EQ(f.as<FX<7>>().getName().size(), 21u);
    ModuleFixture t(world.model(28));
    EXPECT_EQ(t.as<FX<28>>().getName(), "FX<Tarrow>");
}

TEST_F(FXModuleTest, TheEnsembleIsBuiltWithoutWarningAndItsLastSlotUnmodulated) {
    testing::internal::CaptureStdout();
    ModuleFixture f(world.model(20));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("WARNING"), std::string::npos) << printed;
    auto& m = f.as<FX<20>>();
    EXPECT_NE(m.fxStorage->p[11].ctrltype, ctl_none);
    EXPECT_EQ(FX<20>::nPar, 11);
}

TEST_F(FXModuleTest, TheFrequencyShiftersTimeKnobStopsAtTheEngineValueZero) {
    ModuleFixture f(world.model(7));
    auto& m = f.as<FX<7>>();
    const Parameter& time = m.fxStorage->p[2];
    EXPECT_FLOAT_EQ(m.paramQuantities[2]->maxValue,
                    -time.min_value.f / (time.max_value.f - time.min_value.f));
    EXPECT_EQ(m.paramQuantities[2]->minValue, 0.f);
}

// The Reverb's High Cut starts at the engine's default of 72 semitones above 440 Hz, past the knob's
// end at 70. The text shows the frequency at the knob's position and the note of the value the
// engine holds, so until the first block hands the knob's value over it names the note of 28160 Hz.
TEST_F(FXModuleTest, TheHighCutsNoteNamesTheEngineValueAndFollowsTheKnobAfterABlock) {
    ModuleFixture f(world.model(2));
    auto& m = f.as<FX<2>>();
    rack::engine::ParamQuantity* highCut = m.paramQuantities[8];
    EXPECT_EQ(m.fxStorage->p[8].value.f, 72.f);
    EXPECT_EQ(highCut->getDisplayValueString(), "25087.71 Hz (~A10)");
    f.run(8);
    EXPECT_EQ(m.fxStorage->p[8].value.f, 70.f);
    EXPECT_EQ(highCut->getDisplayValueString(), "25087.71 Hz (~G10)");
    // Inside the range the two always agree.
    EXPECT_EQ(m.paramQuantities[5]->getDisplayValueString(), "110.00 Hz (~A2)");
    EXPECT_EQ(m.paramQuantities[6]->getDisplayValueString(), "440.00 Hz (~A4)");
}

TEST_F(FXModuleTest, ARateChangeReachesTheClockAndTheStorage) {
    ModuleFixture f(world.model(3));
    auto& m = f.as<FX<3>>();
    f.setSampleRate(96000.f);
    EXPECT_EQ(m.clockProc.sampleRate, 96000.f);
    EXPECT_EQ(m.clockProc.sampleRateInv, 1.f / 96000.f);
    EXPECT_EQ(m.storage->sampleRate, 96000.f);
}

TEST_F(FXModuleTest, ARateChangeLeavesEveryEffectOfTheModuleRunning) {
    ModuleFixture f(world.model(9));
    auto& m = f.as<FX<9>>();
    auto writePos = [](Effect* e) { return dynamic_cast<ChorusEffect<4>&>(*e).write_pos; };
    m.polyphonicMode = true;
    f.setInputs(0, {1.f, -1.f});
    f.run(8);
    f.run(800);
    m.polyphonicMode = false;
    f.run(800);
    const auto mono = writePos(m.monoEffect.get()), first = writePos(m.polyEffects[0].get()),
               second = writePos(m.polyEffects[1].get());
    ASSERT_NE(mono, 0);
    ASSERT_NE(second, 0);
    f.setSampleRate(96000.f);
    EXPECT_EQ(writePos(m.monoEffect.get()), mono);
    EXPECT_EQ(writePos(m.polyEffects[0].get()), first);
    EXPECT_EQ(writePos(m.polyEffects[1].get()), second);
    f.run(8);
    EXPECT_NE(writePos(m.monoEffect.get()), mono);
}

TEST(FXPresetValues, PositionsFollowTheParametersKindUnclamped) {
    Parameter p;
    p.ctrltype = 1;
    struct Case {
        int valtype;
        float min, max, value, expected;
    };
    const Case cases[] = {
        {valtype_int, 0, 3, 2.7f, static_cast<float>(0.005 + 0.99 * 2.0 / 3.0)},
        {valtype_int, 0, 3, 3.f, 0.995f},
        {valtype_int, 0, 3, 6.f, static_cast<float>(0.005 + 0.99 * 6.0 / 3.0)},
        {valtype_bool, 0, 1, 0.5f, 0.f},
        {valtype_bool, 0, 1, 0.51f, 1.f},
        {valtype_float, -1, 1, 0.f, 0.5f},
        {valtype_float, -1, 1, 3.f, 2.f},
        {7, 0, 1, 0.7f, 0.f},
    };
    for (const Case& c : cases) {
        p.valtype = c.valtype;
        if (c.valtype == valtype_int) {
            p.min_value.i = static_cast<int>(c.min);
            p.max_value.i = static_cast<int>(c.max);
        } else {
            p.min_value.f = c.min;
            p.max_value.f = c.max;
        }
        EXPECT_EQ(fx::presetPosition(p, c.value), c.expected) << c.valtype << " " << c.value;
    }
    p.ctrltype = ctl_none;
    EXPECT_EQ(fx::presetPosition(p, 0.7f), 0.f);
}

TEST(FXPresetValues, IntegerPresetValuesSaturateInsteadOfOverflowing) {
    EXPECT_EQ(fx::saturatingTruncate(2.9f), 2);
    EXPECT_EQ(fx::saturatingTruncate(-2.9f), -2);
    EXPECT_EQ(fx::saturatingTruncate(NAN), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(fx::saturatingTruncate(INFINITY), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(fx::saturatingTruncate(-INFINITY), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(fx::saturatingTruncate(3e9f), std::numeric_limits<int32_t>::max());

    Parameter p;
    p.ctrltype = 1;
    p.valtype = valtype_int;
    p.min_value.i = 0;
    p.max_value.i = 3;
    EXPECT_TRUE(std::isfinite(fx::presetPosition(p, NAN)));
    EXPECT_LT(fx::presetPosition(p, NAN), 0.f);
    EXPECT_GT(fx::presetPosition(p, INFINITY), 1.f);
}

TEST(FXLatch, FiresOnceOnTheRiseAndFallsAtItsOwnThreshold) {
    uint8_t s = 0;
    EXPECT_FALSE(fx::stepLatch(s, 0.54f, 0.45f));
    EXPECT_TRUE(fx::stepLatch(s, 0.55f, 0.45f));
    EXPECT_FALSE(fx::stepLatch(s, 10.f, 0.45f));
    EXPECT_FALSE(fx::stepLatch(s, 0.46f, 0.45f));  // still high
    EXPECT_FALSE(fx::stepLatch(s, 0.6f, 0.45f));
    EXPECT_FALSE(fx::stepLatch(s, 0.45f, 0.45f));
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(fx::stepLatch(s, 0.6f, 0.45f));
    // The KNOCK button's latch falls at 0.5: 0.48 lowers it where a trigger latch stays high.
    EXPECT_FALSE(fx::stepLatch(s, 0.48f, 0.5f));
    EXPECT_EQ(s, 0);
    EXPECT_FALSE(fx::stepLatch(s, NAN, 0.45f));
    EXPECT_EQ(s, 0);
}
