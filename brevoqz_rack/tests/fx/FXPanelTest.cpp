// The effect panels: every type's item list laid out with its depth editors and the fixed bottom
// section, the preset selector, the captions that follow the module and the context menu.
#include <gtest/gtest.h>

#include <algorithm>

#include <zazivi/testing/PanelFixture.hpp>

#include "FXTestSupport.h"
#include "fx/ui/FXWidget.h"
#include "widgets/PanelDecorations.h"

using namespace vlk::brevoqz_rack;
using fx::FX;
using zazivi::testing::descendantsOfType;
using zazivi::testing::PanelFixture;

namespace {

struct FXPanelTest : ::testing::Test {
    fxtest::FXWorld world;
    static bool has(const std::vector<std::string>& texts, const std::string& what) {
        return std::find(texts.begin(), texts.end(), what) != texts.end();
    }
};

template <int N>
void checkPanel(fxtest::FXWorld& world, size_t items) {
    SCOPED_TRACE(N);
    const auto layout = fx::FXConfig<N>::getLayout();
    EXPECT_EQ(layout.size(), items);
    PanelFixture f(world.model(N));
    auto& panel = f.panelAs<fx::ui::FXWidget<N>>();
    EXPECT_EQ(panel.box.size.x, 180.f);
    EXPECT_EQ(panel.box.size.y, 380.f);
    for (const auto& item : layout) {
        if (item.type > layout::LayoutItem::KNOB16) continue;
        ASSERT_NE(panel.modulatableKnobs[static_cast<size_t>(item.id)], nullptr) << item.label;
        auto* ring =
            dynamic_cast<rack::app::ParamWidget*>(panel.modOverlays[static_cast<size_t>(4 * item.id + 3)]);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->paramId, 12 + 4 * item.id + 3);
    }
    // The modulation toggles follow the type's own parameters; the jacks are the stereo pairs.
    EXPECT_NE(f.param(FX<N>::NUM_PARAMS), nullptr);
    EXPECT_NE(f.param(FX<N>::NUM_PARAMS + 3), nullptr);
    for (int id : {0, 1, 5, 6, 7, 8}) EXPECT_NE(f.input(id), nullptr) << id;
    EXPECT_NE(f.output(0), nullptr);
    EXPECT_NE(f.output(1), nullptr);
    ASSERT_NE(panel.presetSelector, nullptr);
    EXPECT_EQ(panel.presetSelector->currentIndex, std::max(0, f.as<FX<N>>().loadedPreset.load()));
}

}  // namespace

TEST_F(FXPanelTest, EveryTypeLaysOutItsItemsAndTheBottomSection) {
    checkPanel<2>(world, 16);
    checkPanel<3>(world, 17);
    checkPanel<4>(world, 13);
    checkPanel<5>(world, 16);
    checkPanel<9>(world, 16);
    checkPanel<11>(world, 13);
    checkPanel<12>(world, 16);
    checkPanel<15>(world, 17);
    checkPanel<19>(world, 7);
    checkPanel<20>(world, 16);
    checkPanel<21>(world, 18);
    checkPanel<28>(world, 15);
    // Types whose own items bind further inputs or outputs.
    EXPECT_EQ(fx::FXConfig<fxt_freqshift>::getLayout().size(), 9u);
    EXPECT_EQ(fx::FXConfig<fxt_vocoder>::getLayout().size(), 18u);
    EXPECT_EQ(fx::FXConfig<fxt_ringmod>::getLayout().size(), 18u);
    EXPECT_EQ(fx::FXConfig<fxt_resonator>::getLayout().size(), 19u);
    EXPECT_EQ(fx::FXConfig<fxt_kest>::getLayout().size(), 7u);
    EXPECT_EQ(fx::FXConfig<fxt_fogwen>::getLayout().size(), 18u);
    EXPECT_EQ(fx::FXConfig<fxt_bramblor>::getLayout().size(), 17u);
    EXPECT_EQ(fx::FXConfig<fxt_spring_reverb>::getLayout().size(), 12u);
    for (int type : {7, 10, 13, 17, 18, 22, 24, 27}) {
        PanelFixture f(world.model(type));
        EXPECT_NE(f.param(60), nullptr) << type;
    }
}

TEST_F(FXPanelTest, TheMenuOffersPresetsModesAndTheClockOfClockedTypes) {
    PanelFixture f(world.model(9));
    auto& m = f.as<FX<9>>();
    ASSERT_GE(m.presets.size(), 2u);
    auto texts = f.menuTexts(f.openContextMenu());
    EXPECT_TRUE(has(texts, "Presets [\u25B8]"));
    EXPECT_TRUE(has(texts, "Re-Initialize Effect"));
    EXPECT_TRUE(has(texts, "Monophonic Stereo Processing [\u2714]"));
    EXPECT_TRUE(has(texts, "Clock in QuarterNotes [\u2714]"));

    auto* presets = f.openSubmenu(f.menu(), "Presets");
    ASSERT_NE(presets, nullptr);
    const std::string second = m.presets[1].presetName;
    EXPECT_TRUE(f.clickMenuItem(presets, second));
    EXPECT_EQ(m.loadedPreset.load(), 1);
    EXPECT_EQ(f.panelAs<fx::ui::FXWidget<9>>().presetSelector->currentIndex, 1);
    EXPECT_EQ(f.history().actions.size(), 1u);
    f.undo();
    EXPECT_EQ(m.loadedPreset.load(), 0);

    EXPECT_TRUE(f.clickMenuItem(f.openContextMenu(), "Polyphonic Stereo Processing"));
    EXPECT_TRUE(m.polyphonicMode.load());
    EXPECT_TRUE(f.clickMenuItem(f.openContextMenu(), "Clock in BPM CV"));
    EXPECT_EQ(m.clockProc.clockStyle.load(), decltype(m.clockProc)::BPM_CV);

    PanelFixture r(world.model(2));
    texts = r.menuTexts(r.openContextMenu());
    EXPECT_FALSE(has(texts, "Clock in QuarterNotes [\u2714]"));
    EXPECT_FALSE(has(texts, "Randomize Fogwen Mode/Quality"));
}

TEST_F(FXPanelTest, FogwensMenuItemAndCaptionsFollowItsEngine) {
    PanelFixture f(world.model(22));
    auto& m = f.as<FX<22>>();
    auto texts = f.menuTexts(f.openContextMenu());
    EXPECT_TRUE(has(texts, "Randomize Fogwen Mode/Quality"));
    EXPECT_TRUE(f.clickMenuItem(f.menu(), "Randomize Fogwen Mode/Quality"));
    EXPECT_EQ(m.params[61].getValue(), 1.f);
    EXPECT_TRUE(m.paramQuantities[0]->randomizeEnabled);
    texts = f.menuTexts(f.openContextMenu());
    EXPECT_TRUE(has(texts, "Randomize Fogwen Mode/Quality [\u2714]"));

    struct Case {
        int mode;
        const char *size, *density, *texture;
    };
    for (const Case& c : {Case{0, "SIZE", "DENSITY", "TEXTURE"}, Case{1, "SIZE", "DIFF", "FILTER"},
                          Case{3, "WARP", "SMEAR", "TEXTURE"}, Case{7, "SIZE", "ERROR", "ERROR"}}) {
        m.fxStorage->p[0].value.i = c.mode;
        EXPECT_EQ(fx::FXConfig<fxt_fogwen>::modeLabel(&m, 3), c.size) << c.mode;
        EXPECT_EQ(fx::FXConfig<fxt_fogwen>::modeLabel(&m, 5), c.density) << c.mode;
        EXPECT_EQ(fx::FXConfig<fxt_fogwen>::modeLabel(&m, 6), c.texture) << c.mode;
    }
    EXPECT_EQ(fx::FXConfig<fxt_fogwen>::modeLabel(nullptr, 3), "ERROR");
}

TEST_F(FXPanelTest, TheClockCaptionFollowsTheStyleAndTheSelectorMarksChanges) {
    PanelFixture f(world.model(3));
    auto& m = f.as<FX<3>>();
    m.clockProc.clockStyle = decltype(m.clockProc)::BPM_CV;
    f.step();
    std::vector<std::string> captions;
    for (auto* l : descendantsOfType<widgets::Label>(f.panel()))
        captions.push_back(l->hasDynamicText ? l->lastDynamicText : l->text);
    EXPECT_TRUE(has(captions, "BPM"));
    EXPECT_FALSE(has(captions, "CLOCK"));

    ASSERT_EQ(m.loadedPreset.load(), 0);
    EXPECT_FALSE(m.presetIsDirty.load());
    m.params[1].setValue(m.params[1].getValue() > 0.5f ? 0.1f : 0.9f);
    f.step(9);
    EXPECT_TRUE(m.presetIsDirty.load());
    EXPECT_EQ(f.panelAs<fx::ui::FXWidget<3>>().presetSelector->getPresetName(),
              m.presets[0].presetName + "*");
}

TEST_F(FXPanelTest, APanelWithoutAModuleShowsTheStaticCaptions) {
    fx::ui::FXWidget<3> panel(nullptr);
    for (auto* l : descendantsOfType<widgets::Label>(panel)) l->step();
    std::vector<std::string> captions;
    for (auto* l : descendantsOfType<widgets::Label>(panel)) captions.push_back(l->text);
    EXPECT_TRUE(has(captions, "CLOCK"));
    EXPECT_TRUE(has(captions, "MOD 4"));
    EXPECT_EQ(panel.presetSelector->currentPreset, nullptr);
    EXPECT_EQ(panel.presetSelector->getPresetName(), "");
}
