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
#include "vco/VCOWidget.h"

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
    panel.characterMenu(&character);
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
