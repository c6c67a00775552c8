// The panel base: name refresh, keyboard selection, style coupling and the panel menus.
#include <gtest/gtest.h>

#include <zazivi/testing/PanelFixture.hpp>

#include "framework/CalculatedName.h"
#include "GalleryPanel.h"

using namespace vlk::brevoqz_rack::widgets;
using qztest::GalleryPanel;
using vlk::brevoqz_rack::style::QZStyle;
using zazivi::testing::PanelFixture;

namespace st = vlk::brevoqz_rack::style;

namespace {

/** A name that says how often it was computed. */
struct CountingName : rack::engine::ParamQuantity, vlk::brevoqz_rack::modules::CalculatedName {
    int computed = 0;
    std::string getCalculatedName() override { return "Name " + std::to_string(++computed); }
};

void resetGlobals() {
    st::defaultGlobalStyle = QZStyle::MID;
    st::defaultGlobalDisplayRegionColor = QZStyle::ORANGE;
    st::defaultGlobalModulationColor = QZStyle::BLUE;
    st::defaultGlobalControlValueColor = QZStyle::ORANGE;
    st::controlValueColorDistinct = false;
    st::showShadows = true;
    st::showKnobValuesAtRest = true;
}

class QZModuleWidgetTest : public ::testing::Test {
  protected:
    QZModuleWidgetTest() { resetGlobals(); }
    ~QZModuleWidgetTest() override { resetGlobals(); }
    GalleryPanel& panel() { return f.panelAs<GalleryPanel>(); }
    qztest::TestQZModule& module() { return f.as<qztest::TestQZModule>(); }
    std::string settingsFile() { return root.readUserFile("BrevoQZRack/default-skin.json"); }

    qztest::HostRoot root;
    qztest::BuiltPlugin plugin;
    PanelFixture f{qztest::galleryModel()};
};

}  // namespace

TEST_F(QZModuleWidgetTest, ComputedNamesRefreshEveryFifthFrameAtMostOnceASecond) {
    auto* q = module().configParam<CountingName>(2, 0.f, 1.f, 0.f);
    panel().nameRefreshCountdown = 0;
    panel().lastNameRefreshTime = -100.0;
    f.step();
    EXPECT_EQ(q->name, "Name 1");
    f.step(59);  // just under a second of frames: checked, but too soon
    EXPECT_EQ(q->computed, 1);
    f.step(5);
    EXPECT_EQ(q->computed, 2);
    EXPECT_EQ(q->name, "Name 2");
}

TEST_F(QZModuleWidgetTest, AltDigitsSelectModulatorsAndStopThere) {
    const rack::math::Vec over = f.centerOf(panel().background);
    f.hover(over);
    f.key('2', GLFW_MOD_ALT);
    f.key('4', GLFW_MOD_ALT | GLFW_MOD_SHIFT);
    f.key('2');
    f.key('5', GLFW_MOD_ALT);
    EXPECT_EQ(panel().selected, (std::vector<int>{1, 3}));
}

TEST_F(QZModuleWidgetTest, TheContextMenuEndsWithTheStyleMenus) {
    rack::ui::Menu* menu = f.openContextMenu();
    ASSERT_NE(menu, nullptr);
    auto texts = f.menuTexts(menu);
    ASSERT_GE(texts.size(), 4u);
    std::vector<std::string> tail(texts.end() - 4, texts.end());
    EXPECT_NE(tail[0].find("Use Global Style"), std::string::npos);
    EXPECT_NE(tail[0].find("✔"), std::string::npos);
    EXPECT_NE(tail[1].find("Skin"), std::string::npos);
    EXPECT_NE(tail[2].find("Colors"), std::string::npos);
    EXPECT_NE(tail[3].find("Value Displays"), std::string::npos);
    rack::ui::Menu* knobValues = f.openSubmenu(f.openSubmenu(menu, "Colors"), "Knob and Slider Values");
    ASSERT_NE(knobValues, nullptr);
    auto values = f.menuTexts(knobValues);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NE(values[0].find("Same as Display Region"), std::string::npos);
}

TEST_F(QZModuleWidgetTest, ACoupledSkinChoiceChangesTheGlobalAndItsFile) {
    rack::ui::Menu* skins = f.openSubmenu(f.openContextMenu(), "Skin");
    ASSERT_TRUE(f.clickMenuItem(skins, "Light"));
    EXPECT_EQ(QZStyle::getGlobalStyle(), QZStyle::LIGHT);
    EXPECT_NE(settingsFile().find("10003"), std::string::npos);
    EXPECT_EQ(panel().background->style()->skinAssetDir(), "res/qz/light");
}

TEST_F(QZModuleWidgetTest, AnUncoupledModuleKeepsItsOwnStyleUntilRecoupled) {
    st::defaultGlobalModulationColor = QZStyle::RED;
    panel().resetStyleCouplingToModule();  // copies the globals into the module
    ASSERT_TRUE(f.clickMenuItem(f.openContextMenu(), "Use Global Style"));
    EXPECT_FALSE(module().isCoupledToGlobalStyle);
    EXPECT_EQ(panel().knob->style()->activeModulationColor, &module().localModulationColor);
    EXPECT_EQ(module().localModulationColor, QZStyle::RED);

    QZStyle::setGlobalStyle(QZStyle::DARK);  // later global changes do not reach the module
    const std::string before = settingsFile();
    ASSERT_TRUE(f.clickMenuItem(f.openSubmenu(f.openContextMenu(), "Skin"), "Light"));
    EXPECT_EQ(module().localStyle, QZStyle::LIGHT);
    EXPECT_EQ(QZStyle::getGlobalStyle(), QZStyle::DARK);
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(panel().background->style()->skinAssetDir(), "res/qz/light");

    ASSERT_TRUE(
        f.clickMenuItem(f.openSubmenu(f.openSubmenu(f.openContextMenu(), "Colors"), "Modulations"), "Aqua"));
    EXPECT_EQ(module().localModulationColor, QZStyle::AQUA);
    EXPECT_EQ(QZStyle::getGlobalModulationColor(), QZStyle::RED);

    ASSERT_TRUE(f.clickMenuItem(f.openContextMenu(), "Use Global Style"));
    EXPECT_EQ(module().localStyle, QZStyle::DARK);
    EXPECT_EQ(module().localModulationColor, QZStyle::RED);
    EXPECT_EQ(panel().knob->style()->activeStyle, &st::defaultGlobalStyle);
}

TEST_F(QZModuleWidgetTest, DistinctValueColoursOfferTheNineColours) {
    ASSERT_TRUE(
        f.clickMenuItem(f.openSubmenu(f.openSubmenu(f.openContextMenu(), "Colors"), "Knob and Slider Values"),
                        "Same as Display Region"));
    EXPECT_TRUE(QZStyle::getControlValueColorDistinct());
    rack::ui::Menu* values =
        f.openSubmenu(f.openSubmenu(f.openContextMenu(), "Colors"), "Knob and Slider Values");
    EXPECT_EQ(f.menuTexts(values).size(), 11u);
    ASSERT_TRUE(f.clickMenuItem(values, "Pink"));
    EXPECT_EQ(QZStyle::getGlobalControlValueColor(), QZStyle::PINK);
}

TEST_F(QZModuleWidgetTest, ShadowsAndValueDisplaysToggleTheGlobalSwitches) {
    ASSERT_TRUE(f.clickMenuItem(f.openSubmenu(f.openContextMenu(), "Colors"), "Show Knob Shadows"));
    EXPECT_FALSE(QZStyle::getShowShadows());
    ASSERT_TRUE(f.clickMenuItem(f.openSubmenu(f.openContextMenu(), "Value Displays"), "Knob Value Rings"));
    EXPECT_FALSE(QZStyle::getShowKnobValuesAtRest());
}

TEST_F(QZModuleWidgetTest, AStyleChangeMarksEveryFramebufferDirty) {
    panel().knob->fb->dirty = false;
    panel().clockLabel->dirty = false;
    QZStyle::notifyStyleListeners();
    EXPECT_TRUE(panel().knob->fb->dirty);
    EXPECT_TRUE(panel().clockLabel->dirty);
}

TEST_F(QZModuleWidgetTest, ClockAndSelectionMenus) {
    ASSERT_TRUE(f.clickMenuItem(f.openContextMenu(), "Clock in BPM CV"));
    EXPECT_EQ(module().clockProc.clockStyle.load(), decltype(module().clockProc)::BPM_CV);

    rack::ui::Menu menu;
    module().params[1].setValue(1.4f);
    QZModuleWidget::addSelectionMenu(&menu, module().paramQuantities[1], {{"A", -1}, {"B", 1}, {"C", 2}});
    ASSERT_EQ(menu.children.size(), 3u);
    auto* b = dynamic_cast<rack::ui::MenuItem*>(*std::next(menu.children.begin()));
    EXPECT_EQ(b->rightText, "✔");
    rack::ui::Menu switches;
    QZModuleWidget::addSelectionMenu(&switches, module().paramQuantities[1]);  // not a switch
    EXPECT_TRUE(switches.children.empty());
    auto* showMod = module().paramQuantities[qztest::TestQZModule::N_PARAMS];
    QZModuleWidget::addSelectionMenu(&switches, showMod);
    ASSERT_EQ(switches.children.size(), 2u);
    EXPECT_EQ(dynamic_cast<rack::ui::MenuItem*>(switches.children.back())->text, "On");
}

TEST_F(QZModuleWidgetTest, TheFaceplateLeavesThePanelSize) {
    EXPECT_EQ(panel().box.size, rack::math::Vec(GalleryPanel::width, GalleryPanel::height));
}
