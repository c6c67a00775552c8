// Mimoran's panel and MimoranChick's: the screens draw, the menus show and set the settings, their
// actions post requests, and undoing a menu change keeps the sequence recorded since.
#include "plugin.hpp"
#include "recorders/Mimoran.hpp"
#include "recorders/MimoranChick.hpp"
#include "recorders/MimoranWidgets.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

using recorders::Mimoran;
using recorders::MimoranChick;
using recorders::MimoranSnapshot;
using zazivi::testing::PanelFixture;
using zazivi::testing::Pixel;
using zazivi::testing::PluginFixture;

namespace {

class MimoranPanel : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    PanelFixture p{plugin.model("Mimoran")};
    Mimoran& m() { return p.as<Mimoran>(); }

    void SetUp() override {
        m().fileThread.stop();
        p.run(48000 / 4 + 64);
    }
    void load(const char* text) {
        json_error_t error;
        json_t* data = json_loads(text, 0, &error);
        m().dataFromJson(data);
        json_decref(data);
        p.run(64);
    }
    /** The context menu; a right-click while a menu is open only closes that one. */
    rack::ui::Menu* contextMenu() {
        // A click beside an open menu closes it first.
        if (p.menuOpen()) p.click(rack::math::Vec(p.panel().box.size.x - 4.f, p.panel().box.size.y - 40.f));
        p.step();
        return p.openContextMenu();
    }
    bool disabled(rack::ui::Menu* menu, const std::string& text) {
        rack::ui::MenuItem* item = p.menuItem(menu, text);
        EXPECT_NE(item, nullptr) << text;
        return item && item->disabled;
    }
};

}  // namespace

TEST_F(MimoranPanel, ScreenDrawsTheStepsAsBars) {
    load(R"({"values": [0, 1, 2, 3, 4, 3, 2, 1]})");
    m().params[Mimoran::SELECT_PARAM].setValue(4.f / 7.f);  // the white edit step is the highest
    p.run(64);
    p.step();
    auto picture = p.draw();
    rack::math::Rect plot(rack::mm2px(rack::math::Vec(3.5f, 28.5f)),
                          rack::mm2px(rack::math::Vec(74.f, 19.f)));
    // Blue bars, and the white edit step.
    EXPECT_GT(picture.count(plot, [](Pixel px) { return px.b > 180 && px.r < 150; }), 200);
    EXPECT_GT(picture.count(plot, [](Pixel px) { return px.brightness() > 200; }), 20);
}

TEST_F(MimoranPanel, ActionsAreDisabledUntilThereIsSomethingToDo) {
    rack::ui::Menu* menu = contextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(disabled(menu, "Undo"));
    EXPECT_FALSE(disabled(menu, "Save sequence as..."));
    EXPECT_TRUE(disabled(menu, "Undo loop trim"));
    EXPECT_TRUE(disabled(menu, "Rebuild without grid"));
    ASSERT_TRUE(p.clickMenuItem(menu, "Save sequence as..."));
    EXPECT_TRUE(m().saveAsRequested.load());

    load(R"({"values": []})");
    menu = contextMenu();
    EXPECT_TRUE(disabled(menu, "Save sequence as..."));

    // While recording every action is disabled.
    load(R"({"values": [1, 2], "logTimes": [0, 0.125, 0.25], "logValues": [1, 2, 1]})");
    menu = contextMenu();
    EXPECT_FALSE(disabled(menu, "Undo loop trim"));
    EXPECT_FALSE(disabled(menu, "Rebuild without grid"));
    m().params[Mimoran::RECORD_PARAM].setValue(1.f);
    p.run(64);
    menu = contextMenu();

    for (const char* item : {"Undo", "Save sequence as...", "Undo loop trim", "Rebuild without grid"})
        EXPECT_TRUE(disabled(menu, item)) << item;
}

TEST_F(MimoranPanel, SettingsMenusMapTheirChoices) {
    rack::ui::Menu* range = p.openSubmenu(contextMenu(), "Range");
    ASSERT_NE(range, nullptr);
    ASSERT_TRUE(p.clickMenuItem(range, "+-10 V"));
    EXPECT_EQ(m().editRange.load(), 3);
    m().editRange = 1;
    range = p.openSubmenu(contextMenu(), "Range");
    EXPECT_EQ(p.menuItem(range, "0-10 V")->rightText, "✔");

    rack::ui::Menu* unpatched = p.openSubmenu(contextMenu(), "When Trigger unpatched");
    ASSERT_TRUE(p.clickMenuItem(unpatched, "Use internal clock"));
    EXPECT_FALSE(m().detect.load());

    m().stepsPerBar = 5;
    rack::ui::Menu* perBar = p.openSubmenu(contextMenu(), "Steps per bar");
    EXPECT_EQ(p.menuItem(perBar, "1")->rightText, "✔");
    ASSERT_TRUE(p.clickMenuItem(perBar, "12"));
    EXPECT_EQ(m().stepsPerBar.load(), 12);

    ASSERT_TRUE(p.clickMenuItem(contextMenu(), "Detect loops"));
    EXPECT_FALSE(m().detectLoops.load());
    rack::ui::Menu* threshold = p.openSubmenu(contextMenu(), "Detect threshold");
    ASSERT_TRUE(p.clickMenuItem(threshold, "2 semitones"));
    EXPECT_EQ(m().threshold.load(), 4);
    const std::string tree = p.menuTree(contextMenu());
    for (const char* text : {"RECORD", "PLAY", "EDIT", "OUT", "DISPLAY", "Quantize output", "Quantizer root",
                             "Idle output", "Color-blind mode", "Rescale display on note changes"})
        EXPECT_NE(tree.find(text), std::string::npos) << text;
}

TEST_F(MimoranPanel, UndoingAMenuChangeKeepsANewerSequence) {
    load(R"({"values": [1, 2, 3]})");
    rack::ui::Menu* mode = p.openSubmenu(contextMenu(), "Edit mode");
    ASSERT_TRUE(p.clickMenuItem(mode, "Matching"));
    EXPECT_EQ(m().editMode.load(), 2);
    load(R"({"values": [4, 5, 6, 7, 8]})");
    p.undo();
    p.run(64);
    EXPECT_EQ(m().editMode.load(), 1);
    EXPECT_EQ(m().current.sequence.length, 5);
}

TEST_F(MimoranPanel, BrowserPreviewShowsTheDemonstrationAndNoMenu) {
    auto* screen = recorders::createMimoranDisplay(rack::math::Vec(0, 0), nullptr);
    screen->box.size = rack::mm2px(rack::math::Vec(78.f, 39.f));
    p.panel().addChild(screen);
    p.step();
    auto picture = p.drawWidget(screen);
    EXPECT_EQ(screen->snapshot.sequence.length, 16);
    rack::math::Rect plot(rack::mm2px(rack::math::Vec(2.f, 11.5f)), rack::mm2px(rack::math::Vec(74.f, 19.f)));
    EXPECT_GT(picture.count(plot, [](Pixel px) { return px.b > 180 && px.r < 150; }), 200);
}

TEST(MimoranChickPanel, MenuSetsTheEditRange) {
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    PanelFixture p{plugin.model("MimoranChick")};
    auto& x = p.as<MimoranChick>();
    x.editRange = 3;
    rack::ui::Menu* range = p.openSubmenu(p.openContextMenu(), "Edit knob range");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(p.menuItem(range, "+-2 V")->rightText, "✔");
    ASSERT_TRUE(p.clickMenuItem(range, "+-10 V"));
    EXPECT_EQ(x.editRange.load(), 7);
    p.step();
    auto picture = p.draw();
    EXPECT_GT(picture.width(), 0);
}

TEST_F(MimoranPanel, StepsBoundToExpanderChannelsTakeTheirColours) {
    load(R"({"values": [1, 2, 3, 4, 5, 4, 3, 2, 1, 2, 3, 4, 5, 4, 3, 2]})");
    p.addModule(plugin.model("MimoranChick"), 1);
    auto& second = p.addModule(plugin.model("MimoranChick"), 2);
    // The second expander's channels 1..4 on steps 9..12: a bracket with its number beneath.
    for (int c = 0; c < 8; ++c) second.params[MimoranChick::CHANNEL_PARAM + c].setValue(c < 4 ? 1.f : 0.f);
    p.run(48000 / 4);
    MimoranSnapshot s;
    ASSERT_TRUE(m().readSnapshot(s));
    EXPECT_EQ(s.slotRows, 2);
    EXPECT_EQ(s.slotSteps[8], 8);
    EXPECT_EQ(s.slotSteps[11], 11);
    p.step();
    auto picture = p.draw();
    if (const char* out = std::getenv("MIMORAN_SCREEN_PNG")) picture.writePng(out);
    rack::math::Rect plot(rack::mm2px(rack::math::Vec(3.5f, 28.5f)),
                          rack::mm2px(rack::math::Vec(74.f, 24.f)));
    // Channel 1's pink and channel 4's green both show.
    EXPECT_GT(picture.count(plot, [](Pixel px) { return px.r > 200 && px.g < 170 && px.b < 170; }), 20);
    EXPECT_GT(picture.count(plot, [](Pixel px) { return px.g > 200 && px.r < 200 && px.b < 190; }), 20);
}
