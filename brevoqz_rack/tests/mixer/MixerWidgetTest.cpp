// The Mixer panels: controls by variant, the display's switches and meter, the meter-channel menu
// and the preview.
#include <gtest/gtest.h>

#include <algorithm>

#include <zazivi/testing/PanelFixture.hpp>

#include "mixer/MixerWidget.h"
#include "GalleryPanel.h"
#include "UtilityTestSupport.h"
#include "widgets/DepthEditors.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"

using namespace vlk::brevoqz_rack;
using mixer::Mixer;
using zazivi::testing::descendantsOfType;
using zazivi::testing::PanelFixture;

namespace {
struct MixerWidgetTest : ::testing::Test, utiltest::UtilityWorld {};

bool contains(const std::vector<std::string>& texts, const std::string& what) {
    for (const auto& t : texts)
        if (t.find(what) != std::string::npos) return true;
    return false;
}
}  // namespace

TEST_F(MixerWidgetTest, KnobAndFaderPanelsBindTheirOverlaysToTheDepths) {
    PanelFixture knobs(plugin.model("BrevoQZMixer"));
    auto& k = knobs.panelAs<mixer::ui::MixerWidget<true>>();
    PanelFixture faders(plugin.model("BrevoQZMixerSlider"));
    auto& s = faders.panelAs<mixer::ui::MixerWidget<false>>();
    for (int p = 0; p < 8; ++p) {
        for (int m = 0; m < 4; ++m) {
            EXPECT_NE(dynamic_cast<widgets::ModRingKnob*>(k.modOverlays[4 * p + m]), nullptr);
            auto* bar = dynamic_cast<widgets::VerticalSliderModulator*>(s.modOverlays[4 * p + m]);
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->paramId, 20 + 4 * p + m);
        }
    }
    EXPECT_EQ(descendantsOfType<widgets::PlotAreaSwitch>(k).size(), 12u);
    EXPECT_EQ(descendantsOfType<mixer::ui::VUWidget>(k).size(), 1u);
}

TEST_F(MixerWidgetTest, TheMeterChannelMenuAppearsWithPolyphonyAndSetsTheChannel) {
    PanelFixture f(plugin.model("BrevoQZMixer"));
    f.run(16);
    rack::ui::Menu mono;
    f.panelAs<mixer::ui::MixerWidget<true>>().appendModuleSpecificMenu(&mono);
    EXPECT_TRUE(mono.children.empty());
    f.setInput(0, 1.f, 3);
    f.run(16);
    rack::ui::Menu* menu = f.openContextMenu();
    ASSERT_TRUE(contains(f.menuTexts(menu), "Meter Channel"));
    rack::ui::Menu* sub = f.openSubmenu(menu, "Meter Channel");
    ASSERT_NE(sub, nullptr);
    auto items = descendantsOfType<rack::ui::MenuItem>(*sub);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->text, "Channel 1");
    EXPECT_EQ(items[0]->rightText, "\u2714");
    EXPECT_EQ(items[2]->rightText, "");
    EXPECT_TRUE(f.clickMenuItem(sub, "Channel 3"));
    EXPECT_EQ(f.as<Mixer>().vuChannel.load(), 2);
}

TEST_F(MixerWidgetTest, TheMeterFillsAtSixVoltsAndIgnoresNegativeOutput) {
    PanelFixture f(plugin.model("BrevoQZMixer"));
    auto* vu = f.find<mixer::ui::VUWidget>();
    ASSERT_NE(vu, nullptr);
    auto& m = f.as<Mixer>();
    auto litWidth = [&] {
        auto picture = f.draw();
        const rack::math::Rect box = f.boxOf(vu);
        int lit = 0;
        for (float x = box.pos.x + 1; x < box.pos.x + box.size.x - 1; x += 1.f)
            if (picture.atPanel(rack::math::Vec(x, box.pos.y + box.size.y / 4)).brightness() > 120) ++lit;
        return lit / (box.size.x - 2);
    };
    f.setInput(0, -8.f);
    f.run(64);
    EXPECT_EQ(m.vuLevel[0], 0.f);
    EXPECT_LT(litWidth(), 0.15f);  // ticks only
    // The 24 ticks darken part of a lit bar.
    m.vuLevel[0] = 7.f;
    EXPECT_GT(litWidth(), 0.7f);
    m.vuLevel[0] = 3.f;
    EXPECT_GT(litWidth(), 0.3f);
    EXPECT_LT(litWidth(), 0.5f);
}

TEST_F(MixerWidgetTest, ThePreviewShowsTheNameAndNoSwitches) {
    qztest::BuiltPlugin built;
    mixer::ui::MixerWidget<true> panel(nullptr);
    EXPECT_TRUE(descendantsOfType<widgets::PlotAreaSwitch>(panel).empty());
    EXPECT_TRUE(descendantsOfType<mixer::ui::VUWidget>(panel).empty());
    auto lcds = descendantsOfType<widgets::LCDBackground>(panel);
    ASSERT_EQ(lcds.size(), 1u);
    EXPECT_EQ(lcds[0]->noModuleText, "Mixer");
}

TEST_F(MixerWidgetTest, TheFaderPanelCaptionsEachFader) {
    PanelFixture faders(plugin.model("BrevoQZMixerSlider"));
    std::vector<std::string> captions;
    for (auto* l : descendantsOfType<widgets::Label>(faders.panel())) captions.push_back(l->text);
    for (const char* c : {"1", "2", "3", "N", "1x2", "2x3", "COL", "GAIN"})
        EXPECT_NE(std::find(captions.begin(), captions.end(), c), captions.end()) << c;
}
