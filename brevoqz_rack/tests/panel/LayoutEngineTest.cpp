// The layout engine on a stand-in panel of the effect panels' width (180 px) and tables (12
// modulatable parameters, depths at 12 + 4 id + i, clock on input 4).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <rack.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include "FrameworkTestSupport.h"
#include "GalleryPanel.h"
#include "Parameter.h"
#include "panel/LayoutEngine.h"

using namespace vlk::brevoqz_rack;
using layout::LayoutItem;
using zazivi::testing::descendantsOfType;

namespace {

constexpr float k = 2.952756f;

struct LayoutTestModule : modules::QZModule {
    static constexpr int nParams = 64;
    modules::ClockProcessor<LayoutTestModule> clockProc;
    bool tempoSyncActive = false;
    Parameter* displayParameter = nullptr;
    LayoutTestModule() {
        config(nParams, 10, 4, 0);
        for (int i = 0; i < nParams; ++i) configParam(i, 0.f, 1.f, 0.f, "P" + std::to_string(i));
    }
    std::string getName() override { return "LayoutTest"; }
    Parameter* brevoDisplayParameterForParamId(int id) override {
        return id < 12 ? displayParameter : nullptr;
    }
};

struct StandInPanel : widgets::QZModuleWidget {
    using ClockModule = LayoutTestModule;
    std::array<widgets::ModulatableKnob*, 12> modulatableKnobs{};
    std::array<rack::widget::Widget*, 48> modOverlays{};
    static int modulatorParamId(int id, int i) { return 12 + 4 * id + i; }
    explicit StandInPanel(rack::engine::Module* m) {
        setModule(m);
        box.size = rack::math::Vec(180, 380);
    }
};
using Engine = layout::LayoutEngine<StandInPanel, 0, 4>;

LayoutItem item(LayoutItem::Type type, int id, float x, float y, const std::string& label = "CAP") {
    LayoutItem r;
    r.type = type;
    r.id = id;
    r.xMM = x;
    r.yMM = y;
    r.label = label;
    return r;
}

rack::math::Vec centerOf(const rack::widget::Widget* w) {
    return w->box.getCenter();
}

struct LayoutEngineTest : ::testing::Test {
    qztest::BuiltPlugin plugin;
    std::unique_ptr<LayoutTestModule> module = std::make_unique<LayoutTestModule>();
    std::unique_ptr<StandInPanel> panel = std::make_unique<StandInPanel>(module.get());
    void lay(const LayoutItem& i) { Engine::layoutItem(panel.get(), i, "PHASER"); }
    template <class T>
    std::vector<T*> all() {
        return descendantsOfType<T>(*panel);
    }
    widgets::Label* labelWithText(const std::string& text) {
        for (auto* l : all<widgets::Label>())
            if (l->text == text) return l;
        return nullptr;
    }
};

}  // namespace

TEST(LayoutItem, DefaultsCopiesAndCreators) {
    LayoutItem d;
    EXPECT_EQ(d.type, LayoutItem::UNSET);
    EXPECT_EQ(d.label, "ERR");
    EXPECT_EQ(d.id, -1);
    EXPECT_EQ(d.columnWidthMM, 14.f);
    EXPECT_FALSE(d.dynamicLabelFunction);

    LayoutItem withFns = d;
    EXPECT_FALSE(withFns.deactivatedFunction);
    withFns.dynamicLabelFunction = [](modules::QZModule*) { return std::string("DYN!"); };
    withFns.extras["SIDE"] = -1.f;
    const LayoutItem copy = withFns;
    EXPECT_EQ(copy.dynamicLabelFunction(nullptr), "DYN!");
    EXPECT_EQ(copy.extra("SIDE", 0.f), -1.f);

    const LayoutItem knob = LayoutItem::createVCOItem(LayoutItem::KNOB9, 3, "X", 1, 2);
    EXPECT_FLOAT_EQ(knob.xMM, 37.48f);
    EXPECT_EQ(knob.yMM, 71.f);
    const LayoutItem light = LayoutItem::createVCOLight(LayoutItem::POWER_SWITCH, 41, 0, 1, true);
    EXPECT_EQ(light.label, "");
    EXPECT_FLOAT_EQ(light.xMM, 9.48f);
    EXPECT_EQ(light.span, 1.f);
    EXPECT_EQ(LayoutItem::createLeftMenuItem("A", 2).extra("SIDE", 0), 1.f);
    EXPECT_EQ(LayoutItem::createRightMenuItem("A", 2).extra("SIDE", 0), -1.f);
    const LayoutItem two = LayoutItem::createPresetPlusTwoArea();
    EXPECT_EQ(two.type, LayoutItem::LCD_BACKGROUND);
    EXPECT_TRUE(two.hasExtra("CENTER_RULE") && two.hasExtra("SPLIT_LOWER"));
    EXPECT_FALSE(LayoutItem::createPresetPlusOneArea().hasExtra("SPLIT_LOWER"));
}

TEST_F(LayoutEngineTest, KnobsGetFourHiddenDepthEditorsAndOneArcDisplay) {
    lay(item(LayoutItem::KNOB9, 0, 9.48f, 55.f));
    lay(item(LayoutItem::KNOB12, 11, 23.48f, 55.f));
    auto noOverlays = item(LayoutItem::KNOB9, 1, 37.48f, 55.f);
    noOverlays.noModulationOverlays = true;
    lay(noOverlays);
    lay(item(LayoutItem::SLIDER_19, 3, 51.48f, 71.f));
    lay(LayoutItem{});  // UNSET builds nothing

    for (int id : {0, 11, 3}) {
        ASSERT_NE(panel->modulatableKnobs[id], nullptr) << id;
        for (int i = 0; i < 4; ++i) {
            auto* overlay = dynamic_cast<rack::app::ParamWidget*>(panel->modOverlays[4 * id + i]);
            ASSERT_NE(overlay, nullptr);
            EXPECT_EQ(overlay->paramId, 12 + 4 * id + i);
            EXPECT_FALSE(overlay->isVisible());
        }
    }
    EXPECT_EQ(panel->modulatableKnobs[1], nullptr);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(panel->modOverlays[i], nullptr);
    EXPECT_EQ(all<widgets::ModArcDisplay<widgets::ModRingKnob>>().size(), 2u);
    EXPECT_EQ(all<widgets::ModArcDisplay<widgets::VerticalSliderModulator>>().size(), 1u);
    EXPECT_EQ(all<widgets::ModRingKnob>().size(), 8u);

    // The rings of the 12 mm knob follow its size; the caption widens by 2.5 mm each side.
    auto* ring = dynamic_cast<widgets::ModRingKnob*>(panel->modOverlays[44]);
    EXPECT_EQ(ring->underlyer, panel->modulatableKnobs[11]->asWidget());
    EXPECT_NEAR(centerOf(ring).x, 23.48f * k, 0.01f);
    auto* knobCaption = all<widgets::Label>()[1];
    EXPECT_NEAR(knobCaption->box.pos.x, (23.48f - 7.f - 2.5f) * k, 0.01f);
}

TEST_F(LayoutEngineTest, ControlsPastThePanelTablesAreLoggedAndKeptWithoutEditors) {
    qztest::LogRecorder log;
    lay(item(LayoutItem::KNOB9, 12, 9.48f, 55.f));
    lay(item(LayoutItem::KNOB9, -1, 23.48f, 55.f));
    EXPECT_EQ(all<widgets::Knob9>().size(), 2u);
    EXPECT_TRUE(all<widgets::ModRingKnob>().empty());
    EXPECT_EQ(log.count("outside the panel's 12 modulation slots"), 2);
}

TEST_F(LayoutEngineTest, JacksCaptionsAndTheClockCaption) {
    qztest::LogRecorder log;
    auto clock = item(LayoutItem::INPUT_PORT, 4, 9.48f, 114.5f, "CLOCK");
    clock.hasDynamicLabel = true;
    clock.dynamicLabelFunction = [](modules::QZModule*) { return std::string("NEVER"); };
    lay(clock);
    auto side = item(LayoutItem::INPUT_PORT, 2, 23.48f, 114.5f, "SIDE L");
    side.extras["mixmaster"] = 0.f;  // no stereo pair: a broken table, kept as a mono input
    lay(side);
    auto pair = item(LayoutItem::INPUT_PORT, 3, 37.48f, 114.5f, "SIDE R");
    pair.extras["mixmaster"] = 0.f;
    pair.extras["stereo_pair"] = 1.5f;
    lay(pair);
    lay(item(LayoutItem::OUTPUT_PORT, 2, 51.48f, 114.5f, "OUT"));

    auto ports = all<widgets::Port>();
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_NEAR(centerOf(ports[0]).y, 115.f * k, 0.01f);
    EXPECT_FALSE(ports[1]->auxSendInputMenu);
    EXPECT_EQ(log.count("mixer input 2 has no stereo pair"), 1);
    EXPECT_TRUE(ports[2]->auxSendInputMenu);
    EXPECT_FALSE(ports[2]->mixerOutputMenu);
    EXPECT_EQ(ports[2]->stereoCompanionId, 2);  // 1.5 rounds away from zero
    EXPECT_EQ(labelWithText("OUT")->colorRole, style::QZStyle::OUTPUT_LABEL_TEXT);
    EXPECT_EQ(all<widgets::OutputDecoration>().size(), 1u);

    widgets::Label* clockLabel = labelWithText("CLOCK");
    ASSERT_NE(clockLabel, nullptr);
    module->clockProc.clockStyle = modules::ClockProcessor<LayoutTestModule>::BPM_CV;
    clockLabel->step();
    EXPECT_EQ(clockLabel->lastDynamicText, "BPM");
    module->clockProc.clockStyle = modules::ClockProcessor<LayoutTestModule>::QUARTER_NOTE;
    clockLabel->step();
    EXPECT_EQ(clockLabel->lastDynamicText, "CLOCK");
    // The sideband jacks keep their own captions.
    ASSERT_NE(labelWithText("SIDE L"), nullptr);
    EXPECT_FALSE(labelWithText("SIDE L")->hasDynamicText);
}

TEST_F(LayoutEngineTest, SwitchesSitDiagonallyFromTheirKnob) {
    const struct {
        float span, dx, dy;
    } cases[] = {{-1.f, -5.5f, -5.5f}, {0.f, 4.5f, -4.5f}, {2.75f, 7.25f, -7.25f}};
    for (const auto& c : cases) {
        auto s = item(LayoutItem::EXTENDED_SWITCH, 60, 23.48f, 55.f);
        s.span = c.span;
        lay(s);
        auto* sw = all<widgets::ActivateKnobSwitch>().back();
        EXPECT_EQ(sw->kind, widgets::ActivateKnobSwitch::EXTENDED);
        EXPECT_NEAR(centerOf(sw).x, (23.48f + c.dx) * k, 0.01f) << c.span;
        EXPECT_NEAR(centerOf(sw).y, (55.f + c.dy) * k, 0.01f) << c.span;
    }
}

TEST_F(LayoutEngineTest, LcdAreaMenuItemsAndLabels) {
    lay(LayoutItem::createPresetPlusOneArea());
    const struct {
        float side;
        float x, width;
        std::string shown;
    } cases[] = {{1.f, 15.f, 75.f, "3"}, {-1.f, 90.f, 75.f, "3"}, {0.5f, 15.f, 150.f, "MODEL: 3"}};
    for (const auto& c : cases) {
        auto m = LayoutItem::createLeftMenuItem("MODEL", 5);
        m.extras["SIDE"] = c.side;
        lay(m);
        auto* w = all<widgets::PlotAreaMenuItem>().back();
        EXPECT_FLOAT_EQ(w->box.pos.x, c.x);
        EXPECT_FLOAT_EQ(w->box.size.x, c.width);
        EXPECT_EQ(w->transformDisplay("3"), c.shown);
        EXPECT_FALSE(w->upcaseDisplay);
    }
    auto label = item(LayoutItem::LABEL, -1, 37.48f, 71.f, "PAIR");
    label.span = 2.f;
    lay(label);
    EXPECT_NEAR(labelWithText("PAIR")->box.pos.x, 30.48f * k, 0.01f);

    auto* lcd = all<widgets::LCDBackground>().front();
    EXPECT_TRUE(lcd->centerRule);
    EXPECT_FALSE(lcd->splitLower);
    EXPECT_EQ(lcd->noModuleText, "");  // with a module the area stays empty
}

TEST(LayoutEnginePreview, WithoutAModuleCaptionsStayStaticAndTheLcdShowsThePanelName) {
    qztest::BuiltPlugin plugin;
    StandInPanel panel(nullptr);
    auto clock = item(LayoutItem::INPUT_PORT, 4, 9.48f, 114.5f, "CLOCK");
    Engine::layoutItem(&panel, clock, "PHASER");
    auto dyn = item(LayoutItem::KNOB9, 2, 23.48f, 55.f, "DYN");
    dyn.hasDynamicLabel = true;
    dyn.dynamicLabelFunction = [](modules::QZModule*) { return std::string("X"); };
    Engine::layoutItem(&panel, dyn, "PHASER");
    Engine::layoutItem(&panel, LayoutItem::createPresetPlusOneArea(), "PHASER");
    for (auto* l : descendantsOfType<widgets::Label>(panel)) {
        l->step();
        EXPECT_FALSE(l->hasDynamicText);
        EXPECT_TRUE(l->text == "CLOCK" || l->text == "DYN") << l->text;
    }
    EXPECT_EQ(descendantsOfType<widgets::LCDBackground>(panel).front()->noModuleText, "PHASER");
}

TEST_F(LayoutEngineTest, ModulationSectionAndBottomCaptionRow) {
    Engine::addModulationSection(panel.get(), 5, LayoutTestModule::nParams, 14.f, 0.f);
    Engine::createLeftRightInputLabels(panel.get(), "LEFT", "RIGHT");
    auto buttons = all<widgets::ModToggleParamButton>();
    auto ports = all<widgets::Port>();
    ASSERT_EQ(buttons.size(), 4u);
    ASSERT_EQ(ports.size(), 4u);
    for (int n = 0; n < 4; ++n) {
        const float x = (9.48f + 14.f * n) * k;
        EXPECT_EQ(buttons[n]->paramId, LayoutTestModule::nParams + n);
        EXPECT_NEAR(centerOf(buttons[n]).x, x, 0.01f);
        EXPECT_NEAR(centerOf(buttons[n]).y, 85.32f * k, 0.01f);
        EXPECT_EQ(ports[n]->portId, 5 + n);
        EXPECT_NEAR(centerOf(ports[n]).y, 100.16f * k, 0.01f);
        ASSERT_NE(labelWithText("MOD " + std::to_string(n + 1)), nullptr);
    }
    auto* backdrop = all<widgets::OutputDecoration>().front();
    EXPECT_NEAR(backdrop->box.pos.x, 92.65748f, 0.01f);
    EXPECT_NEAR(backdrop->box.size.x, 77.362206f, 0.01f);
    int outputCaptions = 0;
    for (auto* l : all<widgets::Label>())
        if (l->colorRole == style::QZStyle::OUTPUT_LABEL_TEXT) ++outputCaptions;
    EXPECT_EQ(outputCaptions, 2);
}

TEST(LayoutCallbacks, PositionsOfIntegerValues) {
    EXPECT_FLOAT_EQ(layout::integerPosition(0, 0, 3), 0.005f);
    EXPECT_FLOAT_EQ(layout::integerPosition(1, 0, 3), 0.335f);
    EXPECT_FLOAT_EQ(layout::integerPosition(3, 0, 3), 0.995f);
    EXPECT_FLOAT_EQ(layout::integerPosition(8, 4, 20), 0.2525f);
    // One value only: a finite position that decodes back to it.
    const float only = layout::integerPosition(7, 7, 7);
    EXPECT_TRUE(std::isfinite(only));
    EXPECT_EQ(only, 0.005f);
}

namespace {
struct ValueMenuTest : ::testing::Test {
    LayoutTestModule module;
    Parameter e;
    rack::ui::Menu menu;
    rack::history::State history;
    rack::Context context;
    ValueMenuTest() {
        e.set_type(ctl_octave);
        e.min_value.i = 0;
        e.max_value.i = 3;
        e.value.i = 2;
        std::snprintf(e.display_name, sizeof e.display_name, "%s", "Mode");
        std::snprintf(e.full_name, sizeof e.full_name, "%s", "Mode");
        context.history = &history;
        rack::contextSet(&context);
    }
    ~ValueMenuTest() override { rack::contextSet(nullptr); }
    std::vector<rack::ui::MenuItem*> entries() { return descendantsOfType<rack::ui::MenuItem>(menu); }
};
}  // namespace

TEST_F(ValueMenuTest, ListsEveryValueAndChecksTheCurrentOne) {
    layout::fillValueMenu(&menu, &e, module.paramQuantities[5]);
    ASSERT_EQ(descendantsOfType<rack::ui::MenuLabel>(menu).size(), 1u);
    auto items = entries();
    ASSERT_EQ(items.size(), 4u);
    for (int c = 0; c < 4; ++c) {
        Parameter shown = e;
        shown.value.i = c;
        EXPECT_EQ(items[c]->text, shown.get_display());
        EXPECT_EQ(items[c]->rightText, c == 2 ? "\u2714" : "");
    }
}

TEST_F(ValueMenuTest, BandCountsStepByFourAndOtherKindsOpenNothing) {
    e.set_type(ctl_vocoder_bands);
    e.value.i = 12;
    layout::fillValueMenu(&menu, &e, module.paramQuantities[5]);
    auto items = entries();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[2]->rightText, "\u2714");
    EXPECT_EQ(items[4]->text, "20 bands");

    rack::ui::Menu floats;
    Parameter f;
    f.valtype = valtype_float;
    layout::fillValueMenu(&floats, &f, module.paramQuantities[5]);
    EXPECT_TRUE(floats.children.empty());

    rack::ui::Menu empty;
    e.set_type(ctl_none);
    e.valtype = valtype_int;
    e.min_value.i = 3;
    e.max_value.i = 1;
    layout::fillValueMenu(&empty, &e, module.paramQuantities[5]);
    EXPECT_EQ(empty.children.size(), 1u);  // only the label
}

TEST_F(ValueMenuTest, ChoosingAnEntryIsOneUndoableStep) {
    module.params[5].setValue(0.2f);
    layout::applyValueEntry(&e, module.paramQuantities[5], 0.665f);
    EXPECT_FLOAT_EQ(module.params[5].getValue(), 0.665f);
    ASSERT_EQ(history.actions.size(), 1u);
    auto* change = dynamic_cast<rack::history::ParamChange*>(history.actions.back());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->name, std::string("change ") + e.get_name());
    EXPECT_FLOAT_EQ(change->oldValue, 0.2f);
    EXPECT_EQ(change->paramId, 5);
}
