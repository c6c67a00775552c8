// The effect panels' preset strip, Reverb 1's four-position "SHAPE" selector and the re-initialise
// request, driven through the panel fixture as a user would.
#include <gtest/gtest.h>

#include <algorithm>

#include <zazivi/ContextScope.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include "FXTestSupport.h"
#include "fx/ui/FXWidget.h"

using namespace vlk::brevoqz_rack;
using fx::FX;
using zazivi::testing::PanelFixture;

namespace {

struct FXPresetSelectorTest : ::testing::Test {
    fxtest::FXWorld world;
};

template <int N>
fx::ui::FXPresetSelector<N>& selectorOf(PanelFixture& f) {
    return *f.panelAs<fx::ui::FXWidget<N>>().presetSelector;
}

/** Presses the strip at x (selector coordinates) through the host's events. */
template <int N>
void pressStrip(PanelFixture& f, float x) {
    auto& s = selectorOf<N>(f);
    f.click(f.boxOf(&s).pos.plus(rack::math::Vec(x, s.box.size.y / 2)));
}

}  // namespace

TEST_F(FXPresetSelectorTest, JogsWrapBothWaysWithOneUndoStepEach) {
    PanelFixture f(world.model(2));
    auto& m = f.as<FX<2>>();
    auto& s = selectorOf<2>(f);
    const int n = static_cast<int>(m.presets.size());
    ASSERT_GE(n, 2);
    ASSERT_EQ(s.currentIndex, 0);
    ASSERT_EQ(s.currentPreset, &m.presets[0]);

    pressStrip<2>(f, 2.f);  // left arrow from the first: the last
    EXPECT_EQ(m.loadedPreset.load(), n - 1);
    EXPECT_EQ(s.currentIndex, n - 1);
    EXPECT_EQ(s.currentPreset, &m.presets[static_cast<size_t>(n - 1)]);
    pressStrip<2>(f, s.box.size.x - 2.f);  // right arrow from the last: the first
    EXPECT_EQ(m.loadedPreset.load(), 0);
    EXPECT_EQ(f.history().actions.size(), 2u);
    f.step();
    EXPECT_EQ(s.getPresetName(), m.presets[0].presetName);

    f.undo();
    f.step();
    EXPECT_EQ(m.loadedPreset.load(), n - 1);
    EXPECT_EQ(s.getPresetName(), m.presets[static_cast<size_t>(n - 1)].presetName);
    f.redo();
    f.step();
    EXPECT_EQ(s.getPresetName(), m.presets[0].presetName);
}

TEST_F(FXPresetSelectorTest, TheMenuListsThePresetsUnmarkedAndAppliesOne) {
    PanelFixture f(world.model(2));
    auto& m = f.as<FX<2>>();
    pressStrip<2>(f, 75.f);
    ASSERT_TRUE(f.menuOpen());
    const auto texts = f.menuTexts(f.menu());
    ASSERT_EQ(texts.size(), m.presets.size() + 1);
    EXPECT_NE(texts[0].find("Reverb 1 Presets"), std::string::npos);
    EXPECT_EQ(texts[1], m.presets[0].presetName);
    EXPECT_TRUE(f.clickMenuItem(f.menu(), m.presets[1].presetName));
    EXPECT_EQ(m.loadedPreset.load(), 1);
    ASSERT_EQ(f.history().actions.size(), 1u);
    auto* action = dynamic_cast<FX<2>::PresetChangeAction*>(f.history().actions[0]);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->presetIndex, 1);
}

TEST_F(FXPresetSelectorTest, TheStarAppearsWhenAKnobOrASwitchLeavesThePreset) {
    PanelFixture f(world.model(2));
    auto& m = f.as<FX<2>>();
    auto& s = selectorOf<2>(f);
    const float start = m.params[0].getValue();

    m.params[0].setValue(start + 0.000005f);  // within the tolerance
    f.step(16);
    EXPECT_FALSE(m.presetIsDirty.load());

    m.params[0].setValue(start + 0.01f);
    f.step(8);
    EXPECT_TRUE(m.presetIsDirty.load());
    EXPECT_EQ(s.getPresetName(), m.presets[0].presetName + "*");
    m.params[0].setValue(start);  // moving back keeps the mark until a preset is applied
    f.step(16);
    EXPECT_TRUE(m.presetIsDirty.load());
    s.applyPreset(0);
    EXPECT_FALSE(m.presetIsDirty.load());

    // "Enable Low Cut" follows the preset's flag of parameter 5.
    const bool lowCut = !m.presets[0].paramDeactivated[5];
    EXPECT_EQ(m.params[60].getValue(), lowCut ? 1.f : 0.f);
    m.params[60].setValue(lowCut ? 0.f : 1.f);
    f.step(8);
    EXPECT_TRUE(m.presetIsDirty.load());
}

TEST_F(FXPresetSelectorTest, TheReferenceFollowsTheLoadedPresetAfterUndoAndOutsideChanges) {
    PanelFixture f(world.model(9));
    auto& m = f.as<FX<9>>();
    auto& s = selectorOf<9>(f);
    ASSERT_GE(m.presets.size(), 3u);
    s.applyPreset(2);
    f.undo();  // back to preset 0's values and name
    f.step(16);
    EXPECT_EQ(s.currentIndex, 0);
    EXPECT_EQ(s.currentPreset, &m.presets[0]);
    EXPECT_FALSE(m.presetIsDirty.load()) << "compared with the preset undone";

    // A restored state naming preset 1 (the parameters stay as they are): the name and the
    // reference follow it.
    m.loadedPreset = 1;
    f.step();
    EXPECT_EQ(s.currentIndex, 1);
    EXPECT_EQ(s.currentPreset, &m.presets[1]);
    EXPECT_EQ(s.getPresetName().rfind(m.presets[1].presetName, 0), 0u);

    // Nothing loaded: the name stays, nothing is compared.
    m.loadedPreset = -1;
    m.presetIsDirty = false;
    m.params[0].setValue(m.params[0].getValue() > 0.5f ? 0.1f : 0.9f);
    f.step(16);
    EXPECT_EQ(s.currentIndex, 1);
    EXPECT_EQ(s.currentPreset, nullptr);
    EXPECT_FALSE(m.presetIsDirty.load());
}

TEST_F(FXPresetSelectorTest, WithoutAModuleTheStripIsEmptyAndRedrawsOnce) {
    fx::ui::FXWidget<2> panel(nullptr);
    auto& s = *panel.presetSelector;
    EXPECT_FALSE(s.hasPresets());
    EXPECT_EQ(s.getPresetName(), "");
    EXPECT_TRUE(s.isDirty());
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(s.isDirty());
    s.onPresetJog(1);
    s.applyPreset(3);
    EXPECT_EQ(s.currentIndex, 3);
    s.onShowMenu();  // opens nothing, touches nothing
}

TEST_F(FXPresetSelectorTest, ShapeKeepsItsRangeAndSelectsBySocket) {
    using Lights = widgets::ThereAreFourLights<4>;
    PanelFixture f(world.model(2));
    auto& m = f.as<FX<2>>();
    auto* q = m.paramQuantities[1];
    EXPECT_EQ(q->minValue, 0.f);
    EXPECT_EQ(q->maxValue, 1.f);
    EXPECT_FALSE(q->snapEnabled);
    // The first preset's position is both the default and the value, as the module set them.
    EXPECT_EQ(q->defaultValue, fx::presetPosition(m.fxStorage->p[1], m.presets[0].paramValues[1]));
    EXPECT_EQ(q->getValue(), q->defaultValue);
    auto* lights = f.panelAs<fx::ui::FXWidget<2>>().getFirstDescendantOfType<Lights>();
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(f.param(1), lights);

    const rack::math::Vec origin = f.boxOf(lights).pos;
    struct Case {
        float x, y, value;
    };
    // Bands are inclusive at both ends; x is not looked at.
    for (Case c : {Case{6.f, 9.891732f, 0.995f}, Case{0.f, 17.5f, 0.665f}, Case{12.f, 29.f, 0.335f},
                   Case{6.f, 44.43897f, 0.005f}}) {
        q->setValue(0.5f);
        f.click(origin.plus(rack::math::Vec(c.x, c.y)));
        EXPECT_FLOAT_EQ(q->getValue(), c.value) << c.y;
    }
    q->setValue(0.5f);
    f.click(origin.plus(rack::math::Vec(6.f, 10.f)));  // between the top two sockets
    EXPECT_EQ(q->getValue(), 0.5f);

    for (auto [v, k] : {std::pair{0.5f, 2}, {0.f, 0}, {1.f, 3}, {0.335f, 1}, {-7.f, 0}, {NAN, 0}, {1e30f, 3}})
        EXPECT_EQ(Lights::positionOf(v), k) << v;

    auto* menu = f.openParamMenu(1);
    ASSERT_NE(menu, nullptr);
    const auto texts = f.menuTexts(menu);
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[6], "Initialize [Double-click]");
    ASSERT_TRUE(f.clickMenuItem(menu, texts[1]));
    EXPECT_FLOAT_EQ(q->getValue(), 0.005f);
    f.step();
    q->setValue(0.665f);
    menu = f.openParamMenu(1);
    ASSERT_NE(menu, nullptr);
    const auto marked = f.menuTexts(menu);
    ASSERT_EQ(marked.size(), 7u);
    EXPECT_NE(marked[3].find("\u2714"), std::string::npos);  // the same rule as the lights
    EXPECT_EQ(marked[2].find("\u2714"), std::string::npos);
}

TEST_F(FXPresetSelectorTest, ShapeDrawsItsSockets) {
    PanelFixture f(world.model(2));
    auto* lights = f.find<widgets::ThereAreFourLights<4>>();
    ASSERT_NE(lights, nullptr);
    const auto picture = f.drawWidget(lights, 2.f);
    EXPECT_GT(picture.width(), 0);
    // A new halo brightness redraws both layers on the next frame.
    const float saved = rack::settings::haloBrightness;
    lights->bdw->dirty = lights->bdwLight->dirty = false;
    rack::settings::haloBrightness = saved > 0.5f ? 0.f : 1.f;
    f.step();
    EXPECT_TRUE(lights->bdw->dirty);
    EXPECT_TRUE(lights->bdwLight->dirty);
    rack::settings::haloBrightness = saved;
}

TEST_F(FXPresetSelectorTest, ReinitialiseIsARequestAndAltDigitsChangeNothing) {
    PanelFixture f(world.model(2));
    auto& m = f.as<FX<2>>();
    ASSERT_TRUE(f.clickMenuItem(f.openContextMenu(), "Re-Initialize Effect"));
    EXPECT_TRUE(m.reinitRequested.load());
    EXPECT_TRUE(f.history().actions.empty());
    f.run(1);
    EXPECT_FALSE(m.reinitRequested.load());

    std::vector<float> before;
    for (auto& p : m.params) before.push_back(p.getValue());
    f.hover(f.centerOf(&f.panel()));
    for (int key = GLFW_KEY_1; key <= GLFW_KEY_4; ++key) f.key(key, GLFW_MOD_ALT);
    f.step();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(m.params[i].getValue(), before[i]) << i;
}

TEST_F(FXPresetSelectorTest, ArrowAreasIncludeTheirEdgesForAnyButton) {
    PanelFixture f(world.model(2));
    auto& m = f.as<FX<2>>();
    auto& s = selectorOf<2>(f);
    const int n = static_cast<int>(m.presets.size());
    ASSERT_FLOAT_EQ(s.leftJogSize.x, s.box.size.y);
    ASSERT_FLOAT_EQ(s.rightJogPos.x, s.box.size.x - s.box.size.y);
    const rack::math::Vec origin = f.boxOf(&s).pos;

    f.click(origin.plus(rack::math::Vec(13.28f, 0.f)), GLFW_MOUSE_BUTTON_RIGHT);  // left area's edge
    EXPECT_EQ(m.loadedPreset.load(), n - 1);
    EXPECT_FALSE(f.menuOpen());
    f.click(origin.plus(rack::math::Vec(136.72f, s.box.size.y - 0.5f)), GLFW_MOUSE_BUTTON_MIDDLE);
    EXPECT_EQ(m.loadedPreset.load(), 0);
    f.click(origin.plus(rack::math::Vec(13.4f, 5.f)));  // just past the arrow: the name area
    EXPECT_TRUE(f.menuOpen());
    EXPECT_EQ(m.loadedPreset.load(), 0);
}

TEST_F(FXPresetSelectorTest, AReleaseRedrawsAndTheQuestionIsAskedEveryFrame) {
    struct Counting : widgets::GenericPresetJogSelector<rack::widget::Widget> {
        int questions = 0, jogs = 0, menus = 0;
        void onPresetJog(int) override { ++jogs; }
        void onShowMenu() override { ++menus; }
        std::string getPresetName() override { return ""; }
        bool isDirty() override {
            ++questions;
            return false;
        }
    } s;
    s.step();  // no drawing child yet: still asked
    EXPECT_EQ(s.questions, 1);
    s.box.size = rack::math::Vec(20.f, 13.f);  // narrower than two squares: they overlap
    s.setup();
    rack::widget::EventContext context;
    rack::widget::Widget::ButtonEvent e;
    e.context = &context;
    e.pos = rack::math::Vec(10.f, 6.f);
    e.action = GLFW_RELEASE;
    s.bdw->dirty = false;
    s.onButton(e);
    EXPECT_TRUE(s.bdw->dirty);
    EXPECT_EQ(context.target, &s);
    EXPECT_EQ(s.jogs + s.menus, 0);
    e.action = GLFW_PRESS;
    s.onButton(e);  // in both squares: the left one wins
    EXPECT_EQ(s.jogs, 1);
    s.step();
    EXPECT_EQ(s.questions, 2);
}

TEST_F(FXPresetSelectorTest, ListsOfOneAndOfNoPreset) {
    {
        fxtest::DataFolder data{R"(<type i="2"><snapshot name="Lone" type="2" p0="-3.0" /></type>)"};
        PanelFixture f(world.model(2));
        auto& m = f.as<FX<2>>();
        auto& s = selectorOf<2>(f);
        ASSERT_EQ(m.presets.size(), 1u);
        s.onPresetJog(1);
        s.onPresetJog(-1);
        EXPECT_EQ(s.currentIndex, 0);
        EXPECT_EQ(f.history().actions.size(), 2u);
        f.step();
        EXPECT_EQ(s.getPresetName(), "Lone");
        const auto texts = f.menuTexts(f.openContextMenu());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Presets [\u25B8]"), texts.end());
    }
    {
        fxtest::DataFolder data{""};
        PanelFixture f(world.model(2));
        auto& m = f.as<FX<2>>();
        auto& s = selectorOf<2>(f);
        ASSERT_TRUE(m.presets.empty());
        EXPECT_FALSE(s.hasPresets());
        EXPECT_EQ(s.getPresetName(), "");
        s.onPresetJog(1);
        EXPECT_TRUE(f.history().actions.empty());
        // The panel's part of the context menu begins with a separator.
        const auto texts = f.menuTexts(f.openContextMenu());
        const auto reinit = std::find(texts.begin(), texts.end(), "Re-Initialize Effect");
        ASSERT_NE(reinit, texts.end());
        EXPECT_EQ(std::find(texts.begin(), reinit, "Presets [\u25B8]"), reinit);
        s.onShowMenu();  // only its title
        ASSERT_TRUE(f.menuOpen());
        EXPECT_EQ(f.menuTexts(f.menu()).size(), 1u);
    }
}

TEST_F(FXPresetSelectorTest, NothingLoadedShowsTheFirstNameAndJogsFromIt) {
    PanelFixture f(world.model(9));
    auto& m = f.as<FX<9>>();
    m.loadedPreset = -1;  // as a state that names no preset leaves it
    fx::ui::FXWidget<9> panel(&m);
    auto& s = *panel.presetSelector;
    EXPECT_EQ(s.currentPreset, nullptr);
    EXPECT_EQ(s.currentIndex, 0);
    EXPECT_EQ(s.getPresetName(), m.presets[0].presetName);
    m.params[0].setValue(m.params[0].getValue() > 0.5f ? 0.1f : 0.9f);
    for (int i = 0; i < 16; ++i) s.isDirty();
    EXPECT_FALSE(m.presetIsDirty.load());
    zazivi::ContextScope scope(&f.context());
    s.onPresetJog(1);
    EXPECT_EQ(m.loadedPreset.load(), 1);
}
