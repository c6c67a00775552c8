// The VCO panels: the knob grid from the type's table with its depth editors, the dynamic captions
// and the context menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include "BrevoQZ.h"
#include "FrameworkTestSupport.h"
#include "GalleryPanel.h"
#include "vco/ui/VCOWidget.h"

using namespace vlk::brevoqz_rack;
using zazivi::testing::descendantsOfType;
using zazivi::testing::PanelFixture;

namespace {
struct VCOPanelTest : ::testing::Test {
    qztest::HostRoot root;
    zazivi::testing::PluginFixture plugin{
        &init, "BrevoQZRack",
        std::string(std::getenv("ZAZIVI_PLUGIN_DIR") ? std::getenv("ZAZIVI_PLUGIN_DIR") : ".") +
            "/BrevoQZRack"};
    bool hasEntry(const std::vector<std::string>& texts, const std::string& what) {
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(what) != std::string::npos; });
    }
};
}  // namespace

TEST_F(VCOPanelTest, ClassicGridDepthEditorsAndMenu) {
    PanelFixture f(plugin.model("BrevoQZOSCClassic"));
    auto& panel = f.panelAs<vco::ui::VCOWidget<ot_classic>>();
    for (int id : {0, 1, 2, 3, 4, 5, 6}) {
        ASSERT_NE(panel.modulatableKnobs[id], nullptr) << id;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(dynamic_cast<rack::app::ParamWidget*>(panel.modOverlays[4 * id + i])->paramId,
                      8 + 4 * id + i);
    }
    EXPECT_EQ(panel.modulatableKnobs[7], nullptr);  // the unison count is no knob of the grid
    EXPECT_EQ(descendantsOfType<widgets::ActivateKnobSwitch>(panel).size(), 1u);
    EXPECT_EQ(descendantsOfType<widgets::ModToggleParamButton>(panel).size(), 4u);

    auto texts = f.menuTexts(f.openContextMenu());
    EXPECT_TRUE(hasEntry(texts, "Retrigger With Phase=0"));
    EXPECT_TRUE(hasEntry(texts, "Extend Unison Detune"));
    EXPECT_TRUE(hasEntry(texts, "Apply DC Blocker"));

    auto& m = f.as<vco::VCO<ot_classic>>();
    m.params[48].setValue(1.2f);
    rack::ui::Menu character;
    panel.characterMenu(&character, &m);
    auto items = descendantsOfType<rack::ui::MenuItem>(character);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1]->text, "Neutral");
    EXPECT_EQ(items[1]->rightText, "\u2714");
    items[2]->doAction();
    EXPECT_EQ(m.params[48].getValue(), 2.f);
}

TEST_F(VCOPanelTest, Fm3CaptionsFollowTheModuleAndItsMenuDropsTheUnisonItems) {
    PanelFixture f(plugin.model("BrevoQZOSCFM3"));
    auto& m = f.as<vco::VCO<ot_FM3>>();
    m.params[41].setValue(1.f);
    f.step();
    auto& panel = f.panelAs<vco::ui::VCOWidget<ot_FM3>>();
    std::vector<std::string> captions;
    for (auto* l : descendantsOfType<widgets::Label>(panel))
        captions.push_back(l->hasDynamicText ? l->lastDynamicText : l->text);
    EXPECT_TRUE(hasEntry(captions, "AMT - M1 - FREQ"));
    EXPECT_TRUE(hasEntry(captions, "AMT - M2 - RATIO"));
    EXPECT_EQ(descendantsOfType<widgets::ActivateKnobSwitch>(panel).size(), 2u);
    auto texts = f.menuTexts(f.openContextMenu());
    EXPECT_FALSE(hasEntry(texts, "Extend Unison Detune"));
    EXPECT_TRUE(hasEntry(texts, "M1 Absolute"));
}

TEST_F(VCOPanelTest, PreviewPanelsShowTheStaticCaptions) {
    qztest::BuiltPlugin built;
    vco::ui::VCOWidget<ot_modern> panel(nullptr);
    for (auto* l : descendantsOfType<widgets::Label>(panel)) l->step();
    std::vector<std::string> captions;
    for (auto* l : descendantsOfType<widgets::Label>(panel)) captions.push_back(l->text);
    EXPECT_TRUE(hasEntry(captions, "DYN"));
    EXPECT_TRUE(hasEntry(captions, "RESET"));
    EXPECT_EQ(vco::VCOConfig<ot_modern>::getLayout().size(), 9u);
    EXPECT_EQ(vco::VCOConfig<ot_FM3>::getLayout().size(), 13u);
    EXPECT_EQ(vco::VCOConfig<ot_korrel>::getLayout().size(), 8u);
    EXPECT_EQ(vco::korrelFirstParam(nullptr), "DYN");
}

TEST_F(VCOPanelTest, SinePanelSwitchesTheCutsAndVintageFeedback) {
    PanelFixture f(plugin.model("BrevoQZOSCSine"));
    auto& m = f.as<vco::VCO<ot_sine>>();
    auto switches = descendantsOfType<widgets::ActivateKnobSwitch>(f.panel());
    ASSERT_EQ(switches.size(), 4u);  // two cuts, vintage feedback, extended unison
    for (int id : {41, 42, 43}) {
        auto* s = *std::find_if(switches.begin(), switches.end(), [id](auto* w) { return w->paramId == id; });
        EXPECT_EQ(s->kind,
                  id == 43 ? widgets::ActivateKnobSwitch::VINTAGE : widgets::ActivateKnobSwitch::POWER);
        f.click(s);
        EXPECT_EQ(m.params[id].getValue(), 1.f) << id;
    }
    f.run(8);
    EXPECT_FALSE(m.oscStorage->param[3].deactivated);
    EXPECT_FALSE(m.oscStorage->param[4].deactivated);
    EXPECT_EQ(m.oscStorage->param[1].deform_type, 1);
    auto texts = f.menuTexts(f.openContextMenu());
    EXPECT_TRUE(hasEntry(texts, "Absolute Unison Detune"));
    EXPECT_TRUE(hasEntry(texts, "Character"));
}

namespace {
/** The display row under the plot of a panel without a module: which controls, where. */
template <int N>
void checkDisplayRow(bool unison, bool twoX, float itemOffset, int itemParam) {
    SCOPED_TRACE(osc_type_names[N]);
    vco::ui::VCOWidget<N> panel(nullptr);
    const float plotLeft = 4.98f * widgets::pixelsPerMillimetre;
    auto controls = descendantsOfType<widgets::LabeledPlotAreaControl>(panel);
    ASSERT_EQ(controls.size(), unison ? 2u : 1u);
    EXPECT_EQ(controls[0]->label, "OCT");
    EXPECT_EQ(controls[0]->paramId, 40);
    EXPECT_FLOAT_EQ(controls[0]->box.pos.x, plotLeft + 2.f);
    if (unison) {
        EXPECT_EQ(controls[1]->label, "UNI");
        EXPECT_EQ(controls[1]->paramId, 7);
        EXPECT_EQ(controls[1]->menuMaxStep, 9);
    }
    EXPECT_EQ(descendantsOfType<widgets::PlotAreaSwitch>(panel).size(), twoX ? 1u : 0u);
    auto items = descendantsOfType<widgets::PlotAreaMenuItem>(panel);
    ASSERT_EQ(items.size(), itemOffset > 0 ? 1u : 0u);
    if (itemOffset > 0) {
        EXPECT_FLOAT_EQ(items[0]->box.pos.x, plotLeft + itemOffset);
        EXPECT_NEAR(items[0]->box.getRight(), plotLeft + 51.f * widgets::pixelsPerMillimetre, 1e-3);
        EXPECT_EQ(items[0]->paramId, itemParam);
    }
    const bool wavetables = N == ot_wavetable || N == ot_window;
    EXPECT_EQ(descendantsOfType<vco::ui::WavetableSelector<N>>(panel).size(), wavetables ? 1u : 0u);
    int firstToggle = 1000;
    for (auto* b : descendantsOfType<widgets::ModToggleParamButton>(panel))
        firstToggle = std::min(firstToggle, b->paramId);
    EXPECT_EQ(firstToggle, N == ot_alias ? 67 : 51);
}
}  // namespace

TEST_F(VCOPanelTest, DisplayRowPerType) {
    qztest::BuiltPlugin built;
    checkDisplayRow<ot_classic>(true, false, 0, 0);
    checkDisplayRow<ot_sine>(true, false, 75, 1);
    checkDisplayRow<ot_wavetable>(true, false, 0, 0);
    checkDisplayRow<ot_shnoise>(true, false, 0, 0);
    checkDisplayRow<ot_FM3>(false, false, 0, 0);
    checkDisplayRow<ot_FM2>(false, false, 0, 0);
    checkDisplayRow<ot_window>(true, false, 75, 3);
    checkDisplayRow<ot_modern>(true, false, 0, 0);
    checkDisplayRow<ot_string>(false, true, 61, 1);
    checkDisplayRow<ot_korrel>(false, false, 41, 1);
    checkDisplayRow<ot_alias>(true, false, 75, 1);
}

TEST_F(VCOPanelTest, DisplayTexts) {
    EXPECT_EQ(vco::ui::octaveText(2.f, "2"), "+2");
    EXPECT_EQ(vco::ui::octaveText(0.f, "0"), "0");
    EXPECT_EQ(vco::ui::octaveText(-1.f, "-1"), "-1");
    const auto string = vco::VCOConfig<ot_string>::rightMenuTransformFunction();
    const std::pair<const char*, const char*> cases[] = {{"CONSTANT PINK NOISE", "CNS PINK NS"},
                                                         {"BURST PINK NOISE", "BURST PINK NS"},
                                                         {"CONSTANT SWEEP", "CNS SWEEP"},
                                                         {"BURST SINE", "BURST SINE"},
                                                         {"AUDIO IN", "AUDIO IN"},
                                                         {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(string(in), out) << in;
    EXPECT_EQ(vco::VCOConfig<ot_korrel>::rightMenuTransformFunction()("CONSTANT PINK NOISE"),
              "CONSTANT PINK NOISE");
    EXPECT_EQ(vco::ui::resetCaption<ot_wavetable>(nullptr), "RESET");
    EXPECT_EQ(vco::ui::resetCaption<ot_string>(nullptr), "TRIG");
    EXPECT_EQ(vco::ui::resetCaption<ot_korrel>(nullptr), "TRIG");
    EXPECT_EQ(vco::ui::resetCaption<ot_alias>(nullptr), "RESET");
}

TEST_F(VCOPanelTest, TypeMenuListsTheChoicesAndEachChoiceIsOneUndoStep) {
    PanelFixture f(plugin.model("BrevoQZOSCAlias"));
    auto& m = f.as<vco::VCO<ot_alias>>();
    auto* item = f.find<widgets::PlotAreaMenuItem>();
    ASSERT_NE(item, nullptr);
    f.click(item);
    rack::ui::Menu* menu = f.menu();
    ASSERT_NE(menu, nullptr);
    auto items = descendantsOfType<rack::ui::MenuItem>(*menu);
    const Parameter& wave = m.oscStorageDisplay->param[0];
    const int choices = wave.max_value.i - wave.min_value.i + 1;
    ASSERT_EQ(static_cast<int>(items.size()), choices) << "one entry per wave, the memory waves 4 to 8 too";
    int marked = 0;
    for (auto* i : items) marked += i->rightText == "\u2714";
    EXPECT_EQ(marked, 1);
    const float before = m.params[1].getValue();
    ASSERT_GE(4, wave.min_value.i);
    items[4 - wave.min_value.i]->doAction();  // wave 4, the first memory wave
    const float x = static_cast<float>(static_cast<double>(4.f - wave.min_value.i) * 0.99 /
                                           static_cast<double>(static_cast<float>(choices - 1)) +
                                       0.005);
    EXPECT_EQ(m.params[1].getValue(), x);
    f.undo();
    EXPECT_EQ(m.params[1].getValue(), before);
}

TEST_F(VCOPanelTest, ContextMenuOrderSlidersHalfbandAndChannel) {
    PanelFixture f(plugin.model("BrevoQZOSCAlias"));
    auto& m = f.as<vco::VCO<ot_alias>>();
    rack::ui::Menu* menu = f.openContextMenu();
    std::vector<rack::ui::Slider*> sliders = descendantsOfType<rack::ui::Slider>(*menu);
    ASSERT_EQ(sliders.size(), 2u);
    EXPECT_EQ(dynamic_cast<rack::engine::ParamQuantity*>(sliders[0]->quantity)->paramId, 49);
    EXPECT_EQ(dynamic_cast<rack::engine::ParamQuantity*>(sliders[1]->quantity)->paramId, 66);
    auto texts = f.menuTexts(menu);
    auto at = [&](const std::string& what) {
        return std::find_if(texts.begin(), texts.end(),
                            [&](const std::string& t) { return t.find(what) != std::string::npos; }) -
               texts.begin();
    };
    EXPECT_LT(at("Retrigger With Phase=0"), at("Character"));
    EXPECT_LT(at("Character"), at("Halfband Filter"));
    EXPECT_LT(at("Halfband Filter"), at("Apply DC Blocker"));
    EXPECT_LT(at("Apply DC Blocker"), at("Curve Poly Channel"));
    EXPECT_LT(at("Curve Poly Channel"), static_cast<long>(texts.size()));

    auto& panel = f.panelAs<vco::ui::VCOWidget<ot_alias>>();
    rack::ui::Menu halfband;
    panel.downsampleMenu(&halfband, &m);
    auto hb = descendantsOfType<rack::ui::MenuItem>(halfband);
    ASSERT_EQ(hb.size(), 12u);
    EXPECT_EQ(hb[0]->text, "M = 6, steep");
    EXPECT_EQ(hb[0]->rightText, "\u2714");
    EXPECT_EQ(hb[11]->text, "M = 1, shallow");
    EXPECT_EQ(descendantsOfType<rack::ui::MenuSeparator>(halfband).size(), 1u);
    hb[8]->doAction();  // M = 4, shallow
    EXPECT_EQ(m.halfbandM, 4);
    EXPECT_FALSE(m.halfbandSteep);

    rack::ui::Menu channels;
    panel.displayChannelMenu(&channels, &m);
    auto ch = descendantsOfType<rack::ui::MenuItem>(channels);
    ASSERT_EQ(ch.size(), 16u);
    EXPECT_EQ(ch[15]->text, "Ch 16");
    EXPECT_EQ(ch[0]->rightText, "\u2714");
    ch[15]->doAction();
    EXPECT_EQ(m.displayPolyChannel.load(), 15);

    // The check state is the one shown when the menu was built; the DC blocker reads at choosing.
    m.params[45].setValue(0.5f);
    rack::ui::Menu block;
    panel.appendModuleSpecificMenu(&block);
    auto blockItems = descendantsOfType<rack::ui::MenuItem>(block);
    auto named = [&](const std::string& text) {
        return *std::find_if(blockItems.begin(), blockItems.end(), [&](auto* i) { return i->text == text; });
    };
    EXPECT_EQ(named("Retrigger With Phase=0")->rightText, "");
    m.params[45].setValue(0.7f);
    named("Retrigger With Phase=0")->doAction();
    EXPECT_EQ(m.params[45].getValue(), 1.f);
    m.doDCBlock = false;
    named("Apply DC Blocker")->doAction();
    EXPECT_TRUE(m.doDCBlock.load());
}

TEST_F(VCOPanelTest, PanelsWithoutAModuleAddNoMenuBlock) {
    qztest::BuiltPlugin built;
    vco::ui::VCOWidget<ot_window> panel(nullptr);
    rack::ui::Menu menu;
    panel.appendModuleSpecificMenu(&menu);
    EXPECT_TRUE(menu.children.empty());
    auto* selector = panel.getFirstDescendantOfType<vco::ui::WavetableSelector<ot_window>>();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->getPresetName(), "WaveTable Name");
    EXPECT_FALSE(selector->isDirty());
    EXPECT_EQ(selector->box.pos.y, 9.35f * widgets::pixelsPerMillimetre);
}
