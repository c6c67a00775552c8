// The envelope amplifier: its quantities and ranges, gates and envelopes, end-of-cycle pulses, the
// amplifier and pan stage, the clock, its saved state, and its panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <zazivi/testing/PanelFixture.hpp>

#include "DelayModulesTestSupport.h"
#include "egxvca/EGxVCA.h"
#include "egxvca/EGxVCAWidget.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"

using vlk::brevoqz_rack::egxvca::EGxVCA;
using zazivi::testing::ModuleFixture;
using M = EGxVCA;

namespace {
struct EGxVCATest : ::testing::Test {
    delaytest::DelayWorld world;
    ModuleFixture f{world.model("BrevoQZEGxVCA")};
    M& m = f.as<M>();
    std::string text(int id) { return m.paramQuantities[id]->getDisplayValueString(); }
    std::string name(int id) { return m.paramQuantities[id]->name; }
    /** Rising edges of the end-of-cycle output over n samples. */
    int eocPulses(int n) {
        int count = 0;
        float last = f.output(M::EOC);
        for (int i = 0; i < n; ++i) {
            f.run();
            const float now = f.output(M::EOC);
            if (now > 5.f && last < 5.f) ++count;
            last = now;
        }
        return count;
    }
    /** Opens the gate from a low state: the states start undetermined. */
    void gateOn(int channels = 1) {
        f.setInput(M::GATE, 0.f, channels);
        f.run(8);
        f.setInput(M::GATE, 5.f, channels);
    }
};
}  // namespace

TEST_F(EGxVCATest, TimeQuantitiesFollowTheModeAndRange) {
    EXPECT_EQ(name(M::ATTACK), "Attack");
    EXPECT_EQ(name(M::SUSTAIN), "Sustain");
    EXPECT_EQ(name(M::RELEASE), "Release");
    EXPECT_EQ(text(M::ATTACK), "0.0086 s");
    EXPECT_EQ(text(M::SUSTAIN), "50");
    f.setParam(M::MODE, 1.f);
    m.snapCalculatedNames();
    EXPECT_EQ(name(M::ATTACK), "Delay");
    EXPECT_EQ(name(M::SUSTAIN), "Hold");
    f.setParam(M::ATTACK, 0.f);
    EXPECT_EQ(text(M::ATTACK), "Delay Skipped");
    f.setParam(M::MODE, 0.f);
    f.setParam(M::FAST_OR_SLOW, 1.f);
    f.run();
    const struct {
        float v;
        const char* text;
    } slow[] = {{0.1f, "0.0110 s"}, {1.f, "120.0000 s"}, {0.f, "0.0039 s"}};
    for (const auto& c : slow) {
        f.setParam(M::DECAY, c.v);
        EXPECT_EQ(text(M::DECAY), c.text) << c.v;
    }
    EXPECT_EQ(m.modulationDisplayValue(7), 0.f);
    EXPECT_FALSE(m.isBipolar(2));
}

TEST_F(EGxVCATest, EndOfCyclePulseLengthFollowsTheRate) {
    const struct {
        float rate;
        int samples;
    } cases[] = {{48000.f, 60}, {44100.f, 55}, {96000.f, 120}};
    for (const auto& c : cases) {
        f.setSampleRate(c.rate);
        EXPECT_EQ(m.eocPulseLength, c.samples) << c.rate;
    }
}

TEST_F(EGxVCATest, AGateHighFromTheStartWaitsForALowFirst) {
    f.setInput(M::GATE, 5.f);
    f.run(2000);
    EXPECT_EQ(f.output(M::ENVELOPE), 0.f);
    gateOn();
    f.run(2000);
    EXPECT_GT(f.output(M::ENVELOPE), 4.f);  // decayed toward the 50 % sustain, 10 V full scale
}

TEST_F(EGxVCATest, TheAmplifierPansAndScalesTheInput) {
    const struct {
        float pan, law;
        bool stereo;
        float left, right;
    } cases[] = {{0.f, 0.f, false, 1.f, 1.f},
                 {-1.f, 0.f, false, 1.42f, 0.f},
                 {0.f, 0.f, true, 1.f, 1.f},
                 {-1.f, 1.f, true, 2.f, 0.f},
                 {1.f, 1.f, true, 0.f, 2.f},
                 // Past the knob the pan is not limited: the laws' series runs on beyond the
                 // quarter circle (at 3 the sine of pi and cosine of -pi/2; at -9 those of -4 pi).
                 {3.f, 0.f, false, -1.4206f, 0.7410f},
                 {-9.f, 1.f, true, 4250.f, -2293.2f}};
    for (const auto& c : cases) {
        const auto mtx = M::panMatrix(c.pan, c.stereo, c.law > 0.5f);
        // Unit inputs on both sides (the right one only in stereo).
        const float L = mtx[M::LEFT_TO_LEFT] + (c.stereo ? mtx[M::RIGHT_TO_LEFT] : 0.f);
        const float R = mtx[M::LEFT_TO_RIGHT] + (c.stereo ? mtx[M::RIGHT_TO_RIGHT] : 0.f);
        EXPECT_NEAR(L, c.left, 0.01f * std::max(1.f, std::fabs(c.left)))
            << c.pan << " " << c.law << " " << c.stereo;
        EXPECT_NEAR(R, c.right, 0.01f * std::max(1.f, std::fabs(c.right)))
            << c.pan << " " << c.law << " " << c.stereo;
    }
    // Through the module: a held gate at full sustain, level 2 (gain 8).
    f.setParam(M::SUSTAIN, 1.f);
    f.setParam(M::LEVEL, 2.f);
    f.setInput(M::INPUT_L, 1.f);
    gateOn();
    f.run(4000);
    EXPECT_NEAR(f.output(M::OUTPUT_L), 8.f * 1.0045f, 0.05f);
    EXPECT_NEAR(f.output(M::OUTPUT_L), f.output(M::OUTPUT_R), 0.05f);
}

TEST_F(EGxVCATest, EndOfCycleAndStartOfCyclePulses) {
    // End of cycle: a finished digital cycle gives a pulse at the end of release and one 10 ms later.
    f.setParam(M::ATTACK, 0.f);
    f.setParam(M::DECAY, 0.f);
    f.setParam(M::RELEASE, 0.f);
    gateOn();
    f.run(400);
    f.setInput(M::GATE, 0.f);
    EXPECT_EQ(eocPulses(2000), 2);
    // Start of cycle: every rising edge, retriggers included.
    f.setParam(M::EOC_BEHAVIOR, 1.f);
    int pulses = 0;
    for (int i = 0; i < 3; ++i) {
        f.setInput(M::GATE, 5.f);
        pulses += eocPulses(200);
        f.setInput(M::GATE, 0.f);
        pulses += eocPulses(100);
    }
    EXPECT_EQ(pulses, 3);
}

TEST_F(EGxVCATest, EachChannelFollowsItsOwnGateOrChannelZeros) {
    f.setInput(M::INPUT_L, 1.f, 4);
    f.setInputs(M::GATE, {0.f, 0.f, 0.f, 0.f});
    f.run(16);
    f.setInputs(M::GATE, {5.f, 0.f, 5.f, 0.f});
    f.run(2000);
    EXPECT_GT(f.output(M::ENVELOPE, 0), 4.f);
    EXPECT_EQ(f.output(M::ENVELOPE, 1), 0.f);
    EXPECT_GT(f.output(M::ENVELOPE, 2), 4.f);
    f.setInput(M::GATE, 0.f);
    f.run(48000);
    f.setInput(M::GATE, 5.f);  // a mono gate drives every channel
    f.run(2000);
    for (int c = 0; c < 4; ++c) EXPECT_GT(f.output(M::ENVELOPE, c), 4.f) << c;
}

TEST_F(EGxVCATest, AClockTurnsTheTimesIntoNoteValues) {
    for (int i = 0; i < 3; ++i) {
        f.setInput(M::CLOCK_IN, 10.f);
        f.run();
        f.setInput(M::CLOCK_IN, 0.f);
        f.run(23999);
    }
    EXPECT_TRUE(m.tempoSyncActive);
    EXPECT_EQ(text(M::ATTACK).find('.'), std::string::npos);  // a note value, not seconds
    f.disconnectInput(M::CLOCK_IN);
    f.run(8);
    EXPECT_FALSE(m.tempoSyncActive);
    EXPECT_EQ(text(M::ATTACK), "0.0086 s");
}

TEST_F(EGxVCATest, TheClockStyleIsSaved) {
    m.clockProc.clockStyle = decltype(m.clockProc)::BPM_CV;
    auto copy = f.roundTrip();
    EXPECT_EQ(copy->as<M>().clockProc.clockStyle.load(), decltype(m.clockProc)::BPM_CV);
    ModuleFixture fresh(world.model("BrevoQZEGxVCA"));
    json_t* empty = json_object();
    fresh.as<M>().readModuleSpecificJson(empty);
    json_decref(empty);
    EXPECT_EQ(fresh.as<M>().clockProc.clockStyle.load(), decltype(m.clockProc)::QUARTER_NOTE);
}

TEST_F(EGxVCATest, PanelCaptionsSwitchesAndMenus) {
    zazivi::testing::PanelFixture p(world.model("BrevoQZEGxVCA"));
    auto& panel = p.panelAs<vlk::brevoqz_rack::egxvca::ui::EGxVCAWidget>();
    auto& e = p.as<M>();
    e.params[M::CURVE].setValue(1.f);
    p.step();
    for (auto* s : panel.curveSwitches) EXPECT_FALSE(s->isVisible());
    e.params[M::CURVE].setValue(0.f);
    e.params[M::MODE].setValue(1.f);
    p.step(70);  // names follow the mode within about a second
    EXPECT_EQ(e.paramQuantities[M::SUSTAIN]->name, "Hold");
    std::vector<std::string> captions;
    for (auto* l : zazivi::testing::descendantsOfType<vlk::brevoqz_rack::widgets::Label>(p.panel()))
        if (l->hasDynamicText) captions.push_back(l->lastDynamicText);
    EXPECT_EQ(captions, (std::vector<std::string>{"EOC", "TRIG", "CLOCK", "D", "A", "H", "D"}));
    EXPECT_TRUE(panel.curveSwitches[0]->isVisible());
    EXPECT_FALSE(panel.curveSwitches[1]->isVisible());
    EXPECT_TRUE(panel.curveSwitches[2]->isVisible());

    rack::ui::Menu* menu = p.openContextMenu();
    auto texts = p.menuTexts(menu);
    for (const char* entry : {"Clock in QuarterNotes [\u2714]", "Attack from Current (Legato) [\u2714]",
                              "Stereo Pan: Balance [\u2714]", "EOC Trigger Point"})
        EXPECT_TRUE(delaytest::hasEntry(texts, entry)) << entry;
    rack::ui::Menu* eoc = p.openSubmenu(menu, "EOC Trigger Point");
    ASSERT_NE(eoc, nullptr);
    EXPECT_TRUE(p.clickMenuItem(eoc, "Start of Release"));
    EXPECT_EQ(e.params[M::EOC_BEHAVIOR].getValue(), 6.f);

    auto curves =
        zazivi::testing::descendantsOfType<vlk::brevoqz_rack::egxvca::ui::EnvCurveWidget>(p.panel());
    ASSERT_EQ(curves.size(), 1u);
    e.params[M::MODE].setValue(0.f);
    p.step();
    const auto points = curves[0]->curvePoints();
    ASSERT_GT(points.size(), 10u);
    float top = 1e9f;
    for (auto pt : points) top = std::min(top, pt.y);
    EXPECT_NEAR(top, 2.f, 0.5f);  // the attack reaches full scale
    EXPECT_FLOAT_EQ(points.back().x, curves[0]->box.size.x);
}

TEST_F(EGxVCATest, ModulationPastTheKnobsAmplifiesFurther) {
    // A mono input of 1 V at pan 0 (1.0045 on each side), level 2 on the knob plus 10 V at half
    // depth: level 3, a gain of 27. The curve mix and the sustain reach past their knobs as well.
    f.setParam(M::LEVEL, 2.f);
    f.setParam(m.depthParamId(M::LEVEL, 0), 0.5f);
    f.setInput(M::INPUT_L, 1.f);
    const struct {
        float sustain, sustainDepth, linExp, linExpDepth;
        float gain;      // of the amplifier, at the sustain level
        float envelope;  // volts on the envelope output
    } cases[] = {
        {1.f, 0.f, 0.f, 0.f, 27.f, 10.f},
        // Sustain 1.5: the linear curve at 1.5.
        {1.f, 0.5f, 0.f, 0.f, 27.f * 1.5f, 15.f},
        // Sustain 0.2 with 10 V at depth -1: -0.8, held as it is, -8 V on the envelope output.
        {0.2f, -1.f, 0.f, 0.f, 27.f * -0.8f, -8.f},
        // Sustain 0.5 with the mix at 2: (1 - 2) x 0.5 + 2 x 0.5^3 = -0.25.
        {0.5f, 0.f, 1.f, 1.f, 27.f * -0.25f, 5.f},
    };
    for (const auto& c : cases) {
        f.setParam(M::SUSTAIN, c.sustain);
        f.setParam(m.depthParamId(M::SUSTAIN, 0), c.sustainDepth);
        f.setParam(M::LIN_EXP, c.linExp);
        f.setParam(m.depthParamId(M::LIN_EXP, 0), c.linExpDepth);
        f.setInput(M::MOD_INPUT, 10.f);
        gateOn();
        f.run(4000);
        EXPECT_NEAR(f.output(M::OUTPUT_L), c.gain * 1.0045f, 0.02f * std::fabs(c.gain)) << c.sustain;
        EXPECT_NEAR(f.output(M::ENVELOPE), c.envelope, 0.01f) << c.sustain;
    }
    // A modulation of no number, or one too large for the float range once cubed, is forgotten
    // within a few blocks of ordinary modulation (a ramp down from 1e30 takes a few to land).
    for (float volts : {NAN, 1e30f, INFINITY}) {
        f.setInput(M::MOD_INPUT, volts);
        f.run(16);
        f.setInput(M::MOD_INPUT, 10.f);
        f.run(64);
        EXPECT_NEAR(f.output(M::OUTPUT_L), 27.f * -0.25f * 1.0045f, 0.2f) << volts;
    }
}

// The display's title row: the time-range toggle's box ends where the curve toggle's begins, so that
// "Fast" reads beside "Digital" and a click on either text turns its own switch.
TEST_F(EGxVCATest, TitleRowTogglesStandSideBySide) {
    zazivi::testing::PanelFixture p(world.model("BrevoQZEGxVCA"));
    using vlk::brevoqz_rack::widgets::LCDBackground;
    using vlk::brevoqz_rack::widgets::PlotAreaToggleClick;
    auto lcds = zazivi::testing::descendantsOfType<LCDBackground>(p.panel());
    ASSERT_FALSE(lcds.empty());
    const rack::math::Rect lcd = lcds[0]->box;
    const float k = rack::mm2px(1.f), w = lcd.size.x;
    std::vector<std::pair<int, rack::math::Rect>> toggles;
    for (auto* t : zazivi::testing::descendantsOfType<PlotAreaToggleClick>(p.panel()))
        toggles.emplace_back(t->paramId, p.boxOf(t));
    ASSERT_EQ(toggles.size(), 3u);
    const std::vector<std::pair<int, float>> expected{{M::CURVE, lcd.pos.x + w - w / 4 - 1.5f * k},
                                                      {M::FAST_OR_SLOW, lcd.pos.x + w / 2 - 1.5f * k},
                                                      {M::MODE, lcd.pos.x + 1.5f * k}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(toggles[i].first, expected[i].first);
        EXPECT_NEAR(toggles[i].second.pos.x, expected[i].second, 1e-3f) << toggles[i].first;
    }
    const rack::math::Rect curve = toggles[0].second, range = toggles[1].second;
    EXPECT_LE(range.getRight(), curve.pos.x + 1e-3f);

    // A click on the left half of the curve kind's text, then one on the time range's text.
    M& pm = p.as<M>();
    const float curveBefore = pm.params[M::CURVE].getValue(),
                rangeBefore = pm.params[M::FAST_OR_SLOW].getValue();
    p.click(rack::math::Vec(curve.getCenter().x - w / 16, curve.getCenter().y));
    p.step();
    EXPECT_NE(pm.params[M::CURVE].getValue(), curveBefore);
    EXPECT_EQ(pm.params[M::FAST_OR_SLOW].getValue(), rangeBefore);
    p.click(rack::math::Vec(range.getRight() - 2.f, range.getCenter().y));
    p.step();
    EXPECT_NE(pm.params[M::FAST_OR_SLOW].getValue(), rangeBefore);
}
