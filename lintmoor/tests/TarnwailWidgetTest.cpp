#include "TarnwailWidget.hpp"
#include "PanelTestSupport.hpp"

#include <gtest/gtest.h>

using lintmoor::testing::loadPlugin;
using zazivi::testing::PanelFixture;

namespace {

class TarnwailWidgetTest : public ::testing::Test {
  protected:
    zazivi::testing::PluginFixture plugin = loadPlugin();
    PanelFixture f{plugin.model("Tarnwail")};

    Tarnwail& tw() { return f.as<Tarnwail>(); }
    WaveDisplay& display() { return *f.find<WaveDisplay>(); }

    std::string cell(int channel, bool* highlighted = nullptr) {
        bool h = false;
        std::string text = display().cellText(channel, &h);
        if (highlighted) *highlighted = h;
        return text;
    }
};

}  // namespace

TEST_F(TarnwailWidgetTest, CellsShowWavesSettingsAndRecording) {
    tw().waves[3] = 5;
    tw().waves[1] = 4;
    EXPECT_EQ(cell(1), "95%");
    EXPECT_EQ(cell(3), "SINE");

    tw().uiMode = Tarnwail::MODE_SETTINGS;
    tw().settingsChannel = 2;
    bool highlighted = false;
    EXPECT_EQ(cell(2, &highlighted), "SETTINGS");
    EXPECT_TRUE(highlighted);
    EXPECT_EQ(cell(0, &highlighted), "50%");
    EXPECT_FALSE(highlighted);

    tw().uiMode = Tarnwail::MODE_RECORDING;
    tw().recordCount = 0;
    EXPECT_EQ(cell(2), "REC 1");
    tw().recordCount = 1;
    EXPECT_EQ(cell(2), "REC 2");
}

TEST_F(TarnwailWidgetTest, SequencerCellShowsTheStep) {
    tw().sequenceLength[0] = 5;
    tw().sequencePosition[0] = 1;
    EXPECT_EQ(cell(0), "50%");
    tw().sequencerOn[0] = true;
    EXPECT_EQ(cell(0), "50% 2/5");
}

TEST_F(TarnwailWidgetTest, HighlightedCellIsDrawnInDarkBlue) {
    tw().uiMode = Tarnwail::MODE_SETTINGS;
    tw().settingsChannel = 1;
    f.step();
    const zazivi::testing::Picture p = f.draw();
    // A corner of each cell, clear of its text.
    const rack::math::Vec corner(1.5f, 3.f);
    const zazivi::testing::Pixel lit =
        p.atPanel(lintmoor::testing::mmPoint(5.25f + 15.f, 111.7f).plus(corner));
    const zazivi::testing::Pixel plain = p.atPanel(lintmoor::testing::mmPoint(5.25f, 111.7f).plus(corner));
    EXPECT_EQ(lit, (zazivi::testing::Pixel{16, 96, 216, 255}));
    EXPECT_EQ(plain, (zazivi::testing::Pixel{38, 38, 38, 255}));
}

TEST_F(TarnwailWidgetTest, ChannelMenuSetsWaveQuantizeAndSequencer) {
    rack::ui::Menu* menu = f.openContextMenu();
    ASSERT_NE(menu, nullptr);
    rack::ui::Menu* channel = f.openSubmenu(menu, "Channel 4");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(f.menuTexts(channel).size(), 4u);
    rack::ui::Menu* waves = f.openSubmenu(channel, "Waveform");
    ASSERT_NE(waves, nullptr);
    ASSERT_TRUE(f.clickMenuItem(waves, "NES noise, short"));
    EXPECT_EQ(tw().waves[3], 4);

    menu = f.openContextMenu();
    ASSERT_TRUE(f.clickMenuItem(f.openSubmenu(menu, "Channel 2"), "Quantize to semitones"));
    EXPECT_TRUE(tw().quantizeOn[1]);

    tw().sequenceLength[1] = 3;
    tw().sequencePosition[1] = 2;
    menu = f.openContextMenu();
    ASSERT_TRUE(f.clickMenuItem(f.openSubmenu(menu, "Channel 2"), "Sequencer"));
    EXPECT_TRUE(tw().sequencerOn[1]);
    f.run(1);  // the audio thread restarts the sequence on its next sample
    EXPECT_EQ(tw().sequencePosition[1], 0);
}

TEST_F(TarnwailWidgetTest, ClearSequenceShowsWhatItClears) {
    tw().sequenceLength[2] = 3;
    tw().sequencerOn[2] = true;
    rack::ui::Menu* menu = f.openContextMenu();
    rack::ui::Menu* channel = f.openSubmenu(menu, "Channel 3");
    rack::ui::MenuItem* clear = f.menuItem(channel, "Clear sequence");
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->rightText, "3 steps");
    ASSERT_TRUE(f.clickMenuItem(channel, "Clear sequence"));
    EXPECT_EQ(tw().sequenceLength[2], 0);
    f.run(64);  // the sequencer is still on, with nothing to play
    menu = f.openContextMenu();
    EXPECT_EQ(f.menuItem(f.openSubmenu(menu, "Channel 3"), "Clear sequence")->rightText, "0 steps");
}

TEST(TarnwailKnobsWidget, ChannelMenuHoldsOnlyQuantize) {
    auto plugin = loadPlugin();
    PanelFixture f(plugin.model("TarnwailKnobs"));
    rack::ui::Menu* menu = f.openContextMenu();
    rack::ui::Menu* channel = f.openSubmenu(menu, "Channel 1");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(f.menuTexts(channel), (std::vector<std::string>{f.menuTexts(channel).front()}));
    EXPECT_NE(f.menuItem(channel, "Quantize to semitones"), nullptr);
    EXPECT_NE(dynamic_cast<SmallSilverKnob*>(f.param(Tarnwail::WAVE_PARAM)), nullptr);
}

TEST(TarnwailBrowserPanel, ShowsDefaultWavesWithoutAModule) {
    auto plugin = loadPlugin();
    PanelFixture f(plugin.model("Tarnwail"));  // makes the host context current
    rack::app::ModuleWidget* preview = plugin.model("Tarnwail")->createModuleWidget(nullptr);
    ASSERT_NE(preview, nullptr);
    WaveDisplay* display = preview->getFirstDescendantOfType<WaveDisplay>();
    ASSERT_NE(display, nullptr);
    bool highlighted = true;
    EXPECT_EQ(display->cellText(0, &highlighted), "50%");
    EXPECT_FALSE(highlighted);
    EXPECT_EQ(display->cellText(2, &highlighted), "50%");
    EXPECT_EQ(display->cellText(3, &highlighted), "TRI");
    rack::ui::Menu menu;
    static_cast<TarnwailWidget*>(preview)->appendContextMenu(&menu);
    EXPECT_EQ(menu.children.size(), 1u);  // the separator alone
    plugin.model("Tarnwail")->destroyModuleWidget(preview);
}
