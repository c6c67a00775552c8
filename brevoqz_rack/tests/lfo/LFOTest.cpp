// The LFO module: parameters and engine binding, shape and Type, rotation, gates and the block
// timing of its outputs, clock and tempo sync, triggers and state; its panel's menus.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <zazivi/testing/PanelFixture.hpp>

#include "lfo/LFO.h"
#include "ModulatorTestSupport.h"
#include "lfo/LFOWidget.h"

using vlk::brevoqz_rack::lfo::LFO;
using zazivi::testing::ModuleFixture;

namespace {

struct LFOTest : ::testing::Test {
    modtest::ModulatorWorld world;
    ModuleFixture f{world.model("BrevoQZLFO")};
    LFO& m = f.as<LFO>();

    void gate(float v) { f.setInput(LFO::GATE_FULL, v); }
};

// The depth knob of modulation input m on parameter p.
constexpr int FIRST_DEPTH_OF(int p, int m) {
    return LFO::FIRST_DEPTH + 4 * p + m;
}

}  // namespace

TEST_F(LFOTest, ParametersAreBoundToTheEngine) {
    EXPECT_EQ(m.params.size(), 104u);
    EXPECT_EQ(m.paramQuantities[LFO::RATE]->name, "Rate");
    EXPECT_EQ(m.paramQuantities[LFO::E_SUSTAIN]->name, "Sustain");
    EXPECT_EQ(m.paramQuantities[100]->name, "Show Mod 1");
    EXPECT_EQ(m.brevoDisplayParameterForParamId(LFO::AMPLITUDE), &m.lfoStorage->magnitude);
    EXPECT_EQ(m.brevoDisplayParameterForParamId(52), nullptr);
    EXPECT_EQ(m.brevoDisplayParameterForModulatorParamId(12 + 4 * 3 + 2), &m.lfoStorage->magnitude);
    EXPECT_EQ(m.brevoDisplayParameterForModulatorParamId(53), nullptr);
    EXPECT_EQ(m.modulationDisplayValue(10), 0.f);
    EXPECT_TRUE(m.isBipolar(LFO::DEFORM));
    EXPECT_FLOAT_EQ(m.params[LFO::STEP_0 + 15].getValue(), 1.f);
    m.paramQuantities[LFO::STEP_0 + 15]->reset();
    EXPECT_EQ(m.params[LFO::STEP_0 + 15].getValue(), 0.f);
    EXPECT_EQ(m.triggerPulseSamples, 576);
    f.setSampleRate(44100.f);
    EXPECT_EQ(m.triggerPulseSamples, 530);
}

// The values the menus set (deform type, temposync, trigger rules) are plain quantities: a stored
// fraction is kept and reads as the number it is.
TEST_F(LFOTest, MenuSetValuesStayPlainNumbers) {
    for (int id : {LFO::DEFORM_TYPE, LFO::WHICH_TEMPOSYNC, LFO::TRIGGER_A_TYPE, LFO::TRIGGER_B_TYPE}) {
        SCOPED_TRACE(id);
        auto* q = m.paramQuantities[id];
        EXPECT_FALSE(q->snapEnabled);
        EXPECT_FALSE(q->randomizeEnabled);
        q->setValue(1.2f);
        EXPECT_EQ(m.params[id].getValue(), 1.2f);
        EXPECT_EQ(q->getDisplayValueString(), "1.2");
        q->reset();
    }
}

// A block copies a knob again after anything the copy depends on changed: the knob, the value the
// storage holds, or the sync flag that snaps it.
TEST_F(LFOTest, EveryBlockLeavesTheStorageAsItsKnobsGiveIt) {
    Parameter& rate = m.lfoStorage->rate;
    const auto copied = [&](float knob) {
        Parameter p = rate;
        p.set_value_f01(knob);
        return p.value.f;
    };
    f.setParam(LFO::RATE, 0.3f);
    f.run(16);
    EXPECT_EQ(rate.value.f, copied(0.3f));
    f.setParam(LFO::RATE, 0.6f);
    f.run(8);
    EXPECT_EQ(rate.value.f, copied(0.6f));
    rate.value.f = rate.min_value.f;  // written behind the module's back
    f.run(8);
    EXPECT_EQ(rate.value.f, copied(0.6f));
    f.setParam(LFO::RATE, 0.61f);
    f.run(8);
    const float free = rate.value.f;
    rate.setTempoSynced(true);
    f.run(8);
    EXPECT_EQ(rate.value.f, copied(0.61f));
    EXPECT_NE(rate.value.f, free) << "the synced copy snaps";
}

TEST_F(LFOTest, ShapeKnobAndTypeSwitchFollowWhicheverMovedLast) {
    f.setParam(LFO::SHAPE, 0.005f + 0.99f * 7.f / 9.f);
    f.run(1);
    EXPECT_EQ(m.params[LFO::TYPE_SWITCH].getValue(), 7.f);
    f.setParam(LFO::TYPE_SWITCH, 2.f);
    f.run(8);
    EXPECT_FLOAT_EQ(m.params[LFO::SHAPE].getValue(), static_cast<float>(0.005 + 0.99 * 2.0 / 9.0));
    EXPECT_EQ(LFO::engineShape(m.lfoStorage), 2);
}

TEST_F(LFOTest, RandomisingTheShapeNeverPicksTheStepSequencer) {
    for (int i = 0; i < 50; ++i) {
        m.paramQuantities[LFO::SHAPE]->randomize();
        f.run(1);
        EXPECT_LT(m.params[LFO::TYPE_SWITCH].getValue(), 7.f);
    }
    f.setParam(LFO::RANDOMIZE_SHAPE, 0.f);
    const float before = m.params[LFO::SHAPE].getValue();
    m.paramQuantities[LFO::SHAPE]->randomize();
    EXPECT_EQ(m.params[LFO::SHAPE].getValue(), before);
}

TEST_F(LFOTest, RotatingLeftThenRightRestoresThePattern) {
    f.setParam(LFO::STEP_TRIGGER_0, 3.f);
    f.setParam(LFO::ROTATE_LEFT, 1.f);
    f.run(10);  // held: one rotation
    EXPECT_EQ(m.params[LFO::STEP_TRIGGER_0 + 15].getValue(), 3.f);
    EXPECT_FLOAT_EQ(m.params[LFO::STEP_0].getValue(), 1.f / 15.f);
    f.setParam(LFO::ROTATE_LEFT, 0.f);
    f.setParam(LFO::ROTATE_RIGHT, 1.f);
    f.run(1);
    EXPECT_EQ(m.params[LFO::STEP_TRIGGER_0].getValue(), 3.f);
    EXPECT_EQ(m.params[LFO::STEP_0].getValue(), 0.f);
}

TEST_F(LFOTest, AHeldGateAtStartDoesNotTriggerAndEnvelopeOutputNeedsAGate) {
    gate(10.f);
    f.run(1);
    EXPECT_EQ(f.output(LFO::OUTPUT_EOC), 10.f);  // the first block fires the cycle trigger
    f.run(4800);
    EXPECT_EQ(m.attackPending[0], false);
    EXPECT_EQ(m.lastEnvStage[0], LFOModulationSource::lfoeg_stuck);
    f.disconnectInput(LFO::GATE_FULL);
    f.run(4800);
    EXPECT_EQ(f.output(LFO::OUTPUT_ENV), 0.f);
}

TEST_F(LFOTest, AnAttackRunsTwoBlocksAndOutputsTrailByOne) {
    gate(0.f);
    f.run(61);  // the edge lands inside a block
    gate(10.f);
    f.run(1);
    EXPECT_TRUE(m.attackPending[0]);
    // The edge waits for the next block; outputs start from that attack's first block.
    while (m.blockPos != 8) f.run(1);
    f.run(1);
    EXPECT_FALSE(m.attackPending[0]);
    const float first = m.previousBlockOut[2][0] * 5.f;
    EXPECT_FLOAT_EQ(f.output(LFO::OUTPUT_ENV), first);
}

TEST_F(LFOTest, DirectPhaseHoldsTheWave) {
    f.setInput(LFO::PHASE_INPUT, 5.f);
    f.setParam(LFO::ENVELOPE_WITHOUT_GATE, 1.f);
    f.run(4800);
    const float a = f.output(LFO::OUTPUT_WAVE);
    f.setParam(LFO::RATE, 1.f);
    f.run(4800);
    EXPECT_FLOAT_EQ(f.output(LFO::OUTPUT_WAVE), a);
}

TEST_F(LFOTest, ClockPulsesAndBpmVoltageSetTheTempo) {
    f.setInput(LFO::CLOCK, 0.f);
    for (int p = 0; p < 3; ++p) {
        f.setInput(LFO::CLOCK, 10.f);
        f.run(1);
        f.setInput(LFO::CLOCK, 0.f);
        f.run(23999);
    }
    EXPECT_FLOAT_EQ(m.storage->tempoSyncRatio, 1.f);
    EXPECT_TRUE(m.lfoStorage->rate.temposync);
    f.disconnectInput(LFO::CLOCK);
    f.run(1);
    EXPECT_FALSE(m.lfoStorage->rate.temposync);

    m.clockProc.clockStyle = decltype(m.clockProc)::BPM_CV;
    f.setInput(LFO::CLOCK, 1.f);
    f.run(2);
    EXPECT_FLOAT_EQ(m.storage->tempoSyncRatio * 120.f, 240.f);
    f.disconnectInput(LFO::CLOCK);
    f.run(2);
    EXPECT_FLOAT_EQ(m.storage->tempoSyncRatio * 120.f, 240.f);
    EXPECT_FALSE(m.lfoStorage->rate.temposync);
}

TEST_F(LFOTest, WhichTemposyncTwoSyncsTheEnvelopeOnly) {
    f.setParam(LFO::WHICH_TEMPOSYNC, 2.f);
    m.activateTempoSync();
    EXPECT_FALSE(m.lfoStorage->rate.temposync);
    EXPECT_TRUE(m.lfoStorage->attack.temposync);
    EXPECT_TRUE(m.displayLfoStorage->decay.temposync);
}

TEST_F(LFOTest, DeformTypeIsClampedPerShape) {
    f.run(1);  // the first sample takes the shape from the knob
    f.setParam(LFO::DEFORM_TYPE, 4.f);
    f.setParam(LFO::TYPE_SWITCH, 2.f);  // Square: no deform types
    f.run(16);
    EXPECT_EQ(m.params[LFO::DEFORM_TYPE].getValue(), 0.f);
    f.setParam(LFO::DEFORM_TYPE, 4.f);
    f.setParam(LFO::TYPE_SWITCH, 0.f);
    f.run(16);
    EXPECT_EQ(m.params[LFO::DEFORM_TYPE].getValue(), 2.f);
}

TEST_F(LFOTest, PolyphonyChangeRestartsTheBlockBelowSixteen) {
    f.run(3);
    f.setParam(LFO::POLYPHONY, 8.f);
    f.run(1);
    EXPECT_EQ(m.blockPos, 1);
    f.run(2);
    f.setParam(LFO::POLYPHONY, 16.f);
    f.run(1);
    EXPECT_EQ(m.blockPos, 4);
}

// The count is found again whenever one of what it depends on moves, each change on its own.
TEST_F(LFOTest, ChannelCountFollowsEveryChangeOfGatesAndKnobs) {
    f.connectOutput(LFO::OUTPUT_MIX);
    struct Step {
        const char* what;
        std::function<void()> change;
        int channels;
    };
    const Step steps[] = {
        {"polyphony knob, no gates", [&] { f.setParam(LFO::POLYPHONY, 3.f); }, 3},
        {"full gate of two channels", [&] { f.setInput(LFO::GATE_FULL, 0.f, 2); }, 2},
        {"envelope gate of four beside it", [&] { f.setInput(LFO::GATE_ENV, 0.f, 4); }, 4},
        {"full gate unpatched", [&] { f.disconnectInput(LFO::GATE_FULL); }, 4},
        {"envelope gate down to one", [&] { f.setInput(LFO::GATE_ENV, 0.f, 1); }, 1},
        {"broadcast on: the knob counts", [&] { f.setParam(LFO::TRIGGER_BROADCAST, 1.f); }, 3},
        {"knob moved while broadcasting", [&] { f.setParam(LFO::POLYPHONY, 2.f); }, 2},
        {"broadcast off: the gate counts", [&] { f.setParam(LFO::TRIGGER_BROADCAST, 0.f); }, 1},
    };
    f.run(1);
    for (const Step& step : steps) {
        step.change();
        f.run(1);
        EXPECT_EQ(f.outputChannels(LFO::OUTPUT_MIX), step.channels) << step.what;
    }
}

TEST_F(LFOTest, StateKeys) {
    m.retriggerFromZero = true;
    m.onepoleFactor = 0.85f;
    m.clockProc.clockStyle = decltype(m.clockProc)::BPM_CV;
    auto copy = f.roundTrip();
    LFO& c = copy->as<LFO>();
    EXPECT_TRUE(c.retriggerFromZero.load());
    EXPECT_FLOAT_EQ(c.onepoleFactor.load(), 0.85f);
    EXPECT_EQ(c.clockProc.clockStyle.load(), 1);
    json_t* o = json_pack("{s:i}", "onepoleFactor", 1);
    m.readModuleSpecificJson(o);
    json_decref(o);
    EXPECT_EQ(m.onepoleFactor.load(), 0.f);
    EXPECT_FALSE(m.retriggerFromZero.load());
}

TEST(LFOPanel, SwitchesToTheStepEditorAndBuildsItsMenus) {
    modtest::ModulatorWorld world;
    zazivi::testing::PanelFixture panel(world.model("BrevoQZLFO"));
    auto& w =
        panel.panelAs<vlk::brevoqz_rack::widgets::WithFaceplate<vlk::brevoqz_rack::lfo::ui::LFOWidget>>();
    LFO& m = panel.as<LFO>();
    panel.step();
    EXPECT_TRUE(w.waveform->isVisible());
    EXPECT_EQ(w.stepEditorParamWidgets.size(), 34u);
    m.params[LFO::SHAPE].setValue(0.005f + 0.99f * 7.f / 9.f);
    panel.run(16);
    panel.step();
    EXPECT_FALSE(w.waveform->isVisible());
    EXPECT_TRUE(w.stepEditor->isVisible());
    EXPECT_TRUE(w.endControl->isVisible());

    auto* menu = new rack::ui::Menu;
    w.stepEditor->makeAdditionalLFOPresetMenu(menu);
    for (auto* child : menu->children) {
        auto* item = dynamic_cast<rack::ui::MenuItem*>(child);
        if (item && item->text == "Triangle") item->onAction(rack::widget::Widget::ActionEvent());
    }
    EXPECT_NEAR(m.params[LFO::STEP_0].getValue(), 0.f, 1e-6f);
    EXPECT_FLOAT_EQ(m.params[LFO::STEP_0 + 4].getValue(), 1.f);
    EXPECT_FLOAT_EQ(m.params[LFO::STEP_0 + 12].getValue(), -1.f);
    delete menu;
}

TEST_F(LFOTest, AStartPhaseOfAnySizeOrNoneStartsTheCycle) {
    f.setParam(FIRST_DEPTH_OF(LFO::PHASE, 0), 1.f);
    for (float v : {1e30f, -1e30f, -3e7f, INFINITY, -INFINITY, NAN}) {
        f.setInput(LFO::MOD_INPUT_0, v);
        gate(0.f);
        f.run(16);
        gate(10.f);  // an attack takes the start phase
        f.run(64);
        for (int o : {LFO::OUTPUT_MIX, LFO::OUTPUT_WAVE, LFO::OUTPUT_ENV})
            EXPECT_TRUE(std::isfinite(f.output(o))) << v << " output " << o;
    }
}

TEST_F(LFOTest, AnEnvelopeModulatedPastItsRangeRisesAboveFullLevel) {
    f.run(1);
    f.setParam(LFO::TYPE_SWITCH, 6.f);
    f.setParam(LFO::DEFORM_TYPE, 1.f);  // the power curve
    f.setParam(LFO::DEFORM, 1.f);
    f.setParam(LFO::E_HOLD, 0.f);
    f.setParam(LFO::E_DECAY, 0.f);
    f.setParam(LFO::E_SUSTAIN, 0.f);
    f.setParam(FIRST_DEPTH_OF(LFO::E_SUSTAIN, 0), 1.f);
    f.setParam(FIRST_DEPTH_OF(LFO::E_SUSTAIN, 1), 1.f);
    f.setParam(FIRST_DEPTH_OF(LFO::DEFORM, 2), 1.f);
    f.setInput(LFO::MOD_INPUT_0 + 2, 10.f);
    // Sustain at -2 and at +2 (two full-depth inputs), deform at 2, past its range: the envelope
    // settles on the sustain, 2 units (10 V) from 0 either way, and stays finite.
    for (float sustainVolts : {-10.f, 10.f}) {
        f.setInput(LFO::MOD_INPUT_0, sustainVolts);
        f.setInput(LFO::MOD_INPUT_0 + 1, sustainVolts);
        gate(0.f);
        f.run(64);
        gate(10.f);
        float peak = 0.f;
        for (int k = 0; k < 4800; ++k) {
            f.run(1);
            for (int o : {LFO::OUTPUT_MIX, LFO::OUTPUT_WAVE, LFO::OUTPUT_ENV})
                ASSERT_TRUE(std::isfinite(f.output(o))) << sustainVolts << " at " << k;
            peak = std::max(peak, std::fabs(f.output(LFO::OUTPUT_ENV)));
        }
        EXPECT_EQ(m.lfoStorage->shape.value.i, lt_envelope);
        EXPECT_NEAR(std::fabs(f.output(LFO::OUTPUT_ENV)), 10.f, 0.01f) << sustainVolts;
        EXPECT_LE(peak, 10.f * 1.001f) << sustainVolts;
    }
}

// Four full-depth inputs carry the amplitude to 5; the engine limits the wave x envelope output's
// amplitude to 3, while the raw wave and the envelope outputs take the modulated amplitude as it is.
TEST_F(LFOTest, AnAmplitudeModulatedPastTheEngineLimitScalesTheRawOutputsFurther) {
    f.setParam(LFO::ENVELOPE_WITHOUT_GATE, 1.f);
    for (int k = 0; k < 4; ++k) {
        f.setParam(FIRST_DEPTH_OF(LFO::AMPLITUDE, k), 1.f);
        f.setInput(LFO::MOD_INPUT_0 + k, 10.f);
    }
    gate(0.f);
    f.run(64);
    gate(10.f);
    float peak[3] = {};
    for (int k = 0; k < 48000; ++k) {
        f.run(1);
        for (int o = 0; o < 3; ++o) peak[o] = std::max(peak[o], std::fabs(f.output(LFO::OUTPUT_MIX + o)));
    }
    // A bipolar unit wave and a full envelope at 5 V a unit, times 3 on the mixed output and 5 on
    // the others.
    const float amplitude[3] = {3.f, 5.f, 5.f};
    for (int o = 0; o < 3; ++o) {
        EXPECT_LE(peak[o], 5.f * amplitude[o] * 1.001f) << "output " << o;
        EXPECT_GE(peak[o], 5.f * amplitude[o] * 0.99f) << "output " << o;
    }
}

// A modulation input of no number while the envelope decays: the envelope settles at the knob's
// sustain rather than at no number for good, and every output is a number again once the input is.
TEST_F(LFOTest, AModulationOfNoNumberLeavesTheKnobsValues) {
    for (int p : {LFO::E_SUSTAIN, LFO::DEFORM, LFO::AMPLITUDE}) f.setParam(FIRST_DEPTH_OF(p, 0), 0.5f);
    f.setParam(LFO::E_ATTACK, 0.f);
    f.setParam(LFO::E_HOLD, 0.f);
    f.setParam(LFO::E_DECAY, 0.f);
    for (float shape : {0.f, 5.f, 6.f}) {
        f.setParam(LFO::TYPE_SWITCH, shape);
        gate(0.f);
        f.run(64);
        f.setInput(LFO::MOD_INPUT_0, NAN);
        gate(10.f);  // the envelope runs to its sustain while the modulation is no number
        f.run(4800);
        f.setInput(LFO::MOD_INPUT_0, 0.f);
        f.run(2 * LFO::blockSize);
        for (int o : {LFO::OUTPUT_MIX, LFO::OUTPUT_WAVE, LFO::OUTPUT_ENV})
            EXPECT_TRUE(std::isfinite(f.output(o))) << "shape " << shape << " output " << o;
    }
}
