// The QuadAD and QuadLFO panels and the LFO preview: captions that follow the module, controls
// shown by mode, the curve and wave pictures, and the menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <zazivi/testing/PanelFixture.hpp>

#include "lfo/LFO.h"
#include "ModulatorTestSupport.h"
#include "PanelCaptionCheck.h"
#include "quadad/QuadAD.h"
#include "quadlfo/QuadLFO.h"
#include "lfo/LFOWidget.h"
#include "quadad/QuadADWidget.h"
#include "quadlfo/QuadLFOWidget.h"
#include "widgets/PanelDecorations.h"

using namespace vlk::brevoqz_rack;
using zazivi::testing::PanelFixture;

namespace {

std::vector<std::string> itemTexts(rack::ui::Menu* menu) {
    std::vector<std::string> out;
    for (auto* c : menu->children)
        if (auto* item = dynamic_cast<rack::ui::MenuItem*>(c))
            out.push_back(item->text + "|" + item->rightText);
    return out;
}

void choose(rack::ui::Menu* menu, const std::string& text) {
    for (auto* c : menu->children) {
        auto* item = dynamic_cast<rack::ui::MenuItem*>(c);
        if (item && item->text == text) item->onAction(rack::widget::Widget::ActionEvent());
    }
}

bool hasLabel(rack::widget::Widget* root, const std::string& text) {
    for (auto* c : root->children) {
        auto* l = dynamic_cast<widgets::Label*>(c);
        if ((l && (l->hasDynamicText ? l->lastDynamicText : l->text) == text) || hasLabel(c, text))
            return true;
    }
    return false;
}

}  // namespace

TEST(QuadADPanel, ModeHidesCurveSwitchesAndARRenamesTheInput) {
    modtest::ModulatorWorld world;
    PanelFixture p(world.model("BrevoQZQuadAD"));
    auto& w = p.panelAs<widgets::WithFaceplate<quadad::ui::QuadADWidget>>();
    auto& m = p.as<quadad::QuadAD>();
    p.step();
    EXPECT_TRUE(w.attackCurveSwitches[1]->isVisible());
    EXPECT_NE(w.lcdGrid, nullptr);
    m.params[quadad::QuadAD::MODE_0 + 1].setValue(1.f);
    m.params[quadad::QuadAD::ADAR_0 + 2].setValue(1.f);
    p.step(2);
    EXPECT_FALSE(w.attackCurveSwitches[1]->isVisible());
    EXPECT_FALSE(w.decayCurveSwitches[1]->isVisible());
    EXPECT_TRUE(w.attackCurveSwitches[0]->isVisible());
    EXPECT_TRUE(hasLabel(&w, "GATE"));

    auto* menu = new rack::ui::Menu;
    w.appendModuleSpecificMenu(menu);
    EXPECT_EQ(itemTexts(menu),
              (std::vector<std::string>{"Attack Starts from Zero|", "Attack Starts from Current|\u2714"}));
    choose(menu, "Attack Starts from Zero");
    EXPECT_TRUE(m.attackFromZero.load());
    delete menu;
}

// The four outputs' captions end their 18.764 px boxes on the baseline's 4 px, above their jacks.
TEST(QuadADPanel, OutputCaptionsStandAboveTheirJacks) {
    modtest::ModulatorWorld world;
    PanelFixture p(world.model("BrevoQZQuadAD"));
    std::vector<paneltest::JackCaption> captions;
    for (int i = 0; i < 4; ++i) captions.push_back({"ENV" + std::to_string(i + 1), p.output(i)});
    paneltest::expectCaptionsAboveTheirJacks(p, captions, 18.76378f);
}

TEST(QuadLFOPanel, OutputCaptionsStandAboveTheirJacks) {
    modtest::ModulatorWorld world;
    PanelFixture p(world.model("BrevoQZQuadLFO"));
    std::vector<paneltest::JackCaption> captions;
    for (int i = 0; i < 4; ++i)
        captions.push_back({"LFO" + std::to_string(i + 1), p.output(quadlfo::QuadLFO::OUTPUT_0 + i)});
    paneltest::expectCaptionsAboveTheirJacks(p, captions, 18.763779f);
}

TEST(QuadADPanel, TheCurveLengthensByTheGateInARMode) {
    modtest::ModulatorWorld world;
    PanelFixture p(world.model("BrevoQZQuadAD"));
    auto& m = p.as<quadad::QuadAD>();
    const auto ad = quadad::ui::ADARCurveDraw::curvePoints(&m, -3.f, -3.f, true, 1, 1, false, 30.f, 40.f);
    const auto ar = quadad::ui::ADARCurveDraw::curvePoints(&m, -3.f, -3.f, true, 1, 1, true, 30.f, 40.f);
    // AD: the peak at Ta / (Ta + Td) of the span.
    auto peakX = [](const std::vector<rack::math::Vec>& pts) {
        return std::min_element(pts.begin(), pts.end(), [](auto a, auto b) { return a.y < b.y; })->x;
    };
    EXPECT_NEAR(peakX(ad), (30.f - 1.476378f) * 0.5f + 0.738189f, 1.f);
    // AR: the gate holds the top for 1.5 Ta + 0.5 Td of a span of 2.5 Ta + 1.5 Td (2/3 here).
    const float topEnd = std::max_element(ar.begin(), ar.end() - 1, [](auto a, auto b) {
                             return a.y > b.y || (a.y == b.y && a.x < b.x);
                         })->x;
    EXPECT_NEAR(topEnd, (30.f - 1.476378f) * (2.f / 3.f) + 0.738189f, 1.f);
    EXPECT_NEAR(ad.front().y, 40.f - 1.476378f, 1e-4f);
}

TEST(QuadADPanel, ModulatedTimesPastTheKnobsDrawAsTheLongestAndShortest) {
    // Modulation can take a time far past its knob; drawing the curve steps the envelope through
    // it, which at 2^18 s would take days.
    modtest::ModulatorWorld world;
    PanelFixture p(world.model("BrevoQZQuadAD"));
    auto& m = p.as<quadad::QuadAD>();
    using Draw = quadad::ui::ADARCurveDraw;
    const float lo = quadad::QuadAD::minTime, hi = quadad::QuadAD::maxTime;
    for (bool ar : {false, true}) {
        const auto held = Draw::curvePoints(&m, hi, lo, false, 1, 1, ar, 30.f, 40.f);
        const auto past = Draw::curvePoints(&m, 18.f, -30.f, false, 1, 1, ar, 30.f, 40.f);
        ASSERT_EQ(past.size(), held.size()) << ar;
        for (size_t i = 0; i < past.size(); ++i) EXPECT_EQ(past[i].y, held[i].y) << ar << " " << i;
    }
}

TEST(QuadLFOPanel, CaptionsFollowTheModeAndThePolyphonyMenuStoresTheCount) {
    modtest::ModulatorWorld world;
    PanelFixture p(world.model("BrevoQZQuadLFO"));
    auto& w = p.panelAs<widgets::WithFaceplate<quadlfo::ui::QuadLFOWidget>>();
    auto& m = p.as<quadlfo::QuadLFO>();
    using W = quadlfo::ui::QuadLFOWidget;
    EXPECT_EQ(W::rateCaption(1, &m), "RATE");
    EXPECT_EQ(W::triggerCaption(1, &m), "RESET");
    EXPECT_EQ(W::rateCaption(0, nullptr), "ERR");
    m.params[quadlfo::QuadLFO::INTERPLAY_MODE].setValue(4.f);
    const char* entangled[4] = {"RATE", "PHASE", "DEFORM", "AMP"};
    const char* triggers[4] = {"RESET", "CLOCK", "FREEZE", "REVERSE"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(W::rateCaption(i, &m), entangled[i]);
        EXPECT_EQ(W::triggerCaption(i, &m), triggers[i]);
    }
    EXPECT_EQ(W::deformCaption(&m), "SPREAD");
    m.clockProc.clockStyle = decltype(m.clockProc)::BPM_CV;
    EXPECT_EQ(W::triggerCaption(1, &m), "BPM");
    p.step(2);
    EXPECT_TRUE(hasLabel(&w, "SPREAD"));

    auto* menu = new rack::ui::Menu;
    W::polyMenu(menu, &m);
    auto texts = itemTexts(menu);
    ASSERT_EQ(texts.size(), 17u);
    EXPECT_EQ(texts[0], "Follow Trigger Input|\u2714");
    choose(menu, "3");
    EXPECT_EQ(m.forcePolyphony.load(), 3);
    delete menu;
}

TEST(QuadLFOPanel, WavePicturesAreRepeatableAndDrawn) {
    modtest::ModulatorWorld world;
    PanelFixture p(world.model("BrevoQZQuadLFO"));
    auto& m = p.as<quadlfo::QuadLFO>();
    m.params[quadlfo::QuadLFO::SHAPE_0].setValue(5.f);  // Random: four cycles, a fixed seed
    p.run(16);
    p.step(2);
    const rack::math::Rect picker(rack::math::Vec(12.08506f, 38.695602f), rack::math::Vec(38.95747f, 41.f));
    auto lit = [](zazivi::testing::Pixel px) { return px.r > 150 && px.b < 110; };
    const int a = p.draw().count(picker, lit);
    p.step(2);
    const int b = p.draw().count(picker, lit);
    EXPECT_GT(a, 20);
    EXPECT_EQ(a, b);
}

TEST(LFOPreview, NoiseIsRepeatableAndUnipolarHasNoLowerEnvelope) {
    modtest::ModulatorWorld world;
    PanelFixture p(world.model("BrevoQZLFO"));
    auto& w = p.panelAs<widgets::WithFaceplate<lfo::ui::LFOWidget>>();
    auto& m = p.as<lfo::LFO>();
    m.params[lfo::LFO::SHAPE].setValue(0.005f + 0.99f * 4.f / 9.f);
    p.run(16);
    const auto first = w.waveform->computeTraces();
    const auto second = w.waveform->computeTraces();
    ASSERT_FALSE(first.main.empty());
    EXPECT_LE(first.main.size(), 2000u);
    for (size_t i = 0; i < first.main.size(); ++i) EXPECT_EQ(first.main[i].y, second.main[i].y);
    m.params[lfo::LFO::UNIPOLAR].setValue(1.f);
    p.run(16);
    p.step(2);
    EXPECT_EQ(m.paramQuantities[lfo::LFO::STEP_0]->minValue, 0.f);
    EXPECT_TRUE(w.waveform->computeTraces().unipolar);
}

TEST(LFOPanel, MenusFollowTheModule) {
    modtest::ModulatorWorld world;
    PanelFixture p(world.model("BrevoQZLFO"));
    auto& w = p.panelAs<widgets::WithFaceplate<lfo::ui::LFOWidget>>();
    auto& m = p.as<lfo::LFO>();
    m.params[lfo::LFO::SHAPE].setValue(0.005f + 0.99f * 2.f / 9.f);  // Square: no deform types
    p.run(16);
    m.retriggerFromZero = true;
    auto* menu = new rack::ui::Menu;
    w.appendModuleSpecificMenu(menu);
    auto texts = itemTexts(menu);
    EXPECT_EQ(
        std::count_if(texts.begin(), texts.end(), [](auto& t) { return t.rfind("Deform Type", 0) == 0; }), 0);
    for (auto* c : menu->children) {
        auto* item = dynamic_cast<rack::ui::MenuItem*>(c);
        if (item && item->text == "Envelope Smoothing") {
            EXPECT_TRUE(item->disabled);
        }
    }
    choose(menu, "Temposync LFO Rate");  // no clock: only the parameter changes
    EXPECT_EQ(m.params[lfo::LFO::WHICH_TEMPOSYNC].getValue(), 0.f);
    EXPECT_FALSE(m.lfoStorage->rate.temposync);
    delete menu;

    m.onepoleFactor = 0.755f;
    menu = new rack::ui::Menu;
    lfo::ui::LFOWidget::smoothingMenu(menu, &m);
    EXPECT_EQ(itemTexts(menu)[1], "Low|\u2714");
    delete menu;
    m.params[lfo::LFO::TRIGGER_BROADCAST].setValue(0.6f);
    menu = new rack::ui::Menu;
    lfo::ui::LFOWidget::polyMenu(menu, &m);
    EXPECT_EQ(itemTexts(menu)[1], "No Trig or Trig Chan 1 Triggers All|\u2714");
    delete menu;
}

TEST(LFOPanel, ThePickerSelectsAShapeWithUndoAndTheJogRotatesThePattern) {
    modtest::ModulatorWorld world;
    PanelFixture p(world.model("BrevoQZLFO"));
    auto& m = p.as<lfo::LFO>();
    auto* picker = p.find<lfo::ui::LFOTypeWidget>();
    ASSERT_NE(picker, nullptr);
    const rack::math::Rect box = p.boxOf(picker);
    p.click(rack::math::Vec(box.pos.x + box.size.x * 0.95f, box.pos.y + box.size.y / 2));
    EXPECT_FLOAT_EQ(m.params[lfo::LFO::SHAPE].getValue(), 0.775f);  // 7/9, limited to shape 7
    EXPECT_EQ(p.history().getUndoName(), "change lfo shape");
    p.history().undo();
    EXPECT_FLOAT_EQ(m.params[lfo::LFO::SHAPE].getValue(), static_cast<float>(0.005));

    m.params[lfo::LFO::SHAPE].setValue(7.f / 9.f);
    p.run(16);
    p.step(2);
    auto* jog = p.find<lfo::ui::LFOStepWidget::JogPatternButton>();
    ASSERT_NE(jog, nullptr);
    const rack::math::Rect j = p.boxOf(jog);
    m.params[lfo::LFO::STEP_TRIGGER_0 + 15].setValue(2.f);
    // The momentary switches over the jog's halves take the press; the module rotates while held.
    auto hold = [&](float y) {
        const rack::math::Vec at(j.pos.x + j.size.x / 2, j.pos.y + j.size.y * y);
        p.press(at);
        p.run(2);
        p.release(at);
        p.run(1);
    };
    hold(0.25f);  // upper half: right
    EXPECT_EQ(m.params[lfo::LFO::STEP_TRIGGER_0].getValue(), 2.f);
    EXPECT_FLOAT_EQ(m.params[lfo::LFO::STEP_0].getValue(), 1.f);
    hold(0.75f);  // lower half: left
    EXPECT_EQ(m.params[lfo::LFO::STEP_TRIGGER_0 + 15].getValue(), 2.f);
    EXPECT_EQ(m.params[lfo::LFO::STEP_0].getValue(), 0.f);
}

TEST(LFOPanel, CaptionsTheInputRow) {
    modtest::ModulatorWorld world;
    PanelFixture p(world.model("BrevoQZLFO"));
    p.step();
    for (const char* caption : {"GATE", "GATEENV", "CLOCK", "PHASE"})
        EXPECT_TRUE(hasLabel(&p.panel(), caption)) << caption;
}
