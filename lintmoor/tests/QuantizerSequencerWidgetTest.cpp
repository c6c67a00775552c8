#include "QuantizerSequencerWidget.hpp"
#include "PanelTestSupport.hpp"

#include <gtest/gtest.h>

using lintmoor::testing::isWhite;
using lintmoor::testing::loadPlugin;
using lintmoor::testing::patchInput;
using zazivi::testing::PanelFixture;
using zazivi::testing::Picture;

namespace {

using Seq8 = QuantizerSequencer<8>;
using Widget8 = QuantizerSequencerWidget<8>;

class QuantizerSequencerWidgetTest : public ::testing::Test {
  protected:
    zazivi::testing::PluginFixture plugin = loadPlugin();
    PanelFixture f{plugin.model("QuantizerSequencer")};

    Seq8& seq() { return f.as<Seq8>(); }
    KeyboardOverlay<8>& overlay() { return *f.panelAs<Widget8>().overlay; }

    void setNotes(int step, std::initializer_list<int> pitchClasses) {
        for (int k = 0; k < 12; ++k) seq().params[Seq8::noteParam(step, k)].setValue(0.f);
        for (int k : pitchClasses) seq().params[Seq8::noteParam(step, k)].setValue(1.f);
    }

    float keyBrightness(const Picture& p, int step, int pitchClass) {
        const rack::math::Rect& key = overlay().keyRects[step * 12 + pitchClass];
        return p.atPanel(key.pos.plus(rack::math::Vec(2.f, key.size.y / 2.f))).brightness();
    }

    // Centre of the dot the overlay draws on a white key.
    rack::math::Vec whiteKeyDot(int step, int pitchClass) {
        const rack::math::Rect& key = overlay().keyRects[step * 12 + pitchClass];
        const float r = 0.18f * std::min(key.size.x, key.size.y);
        return rack::math::Vec(key.pos.x + key.size.x - 2.2f * r, key.pos.y + key.size.y / 2.f);
    }

    void update() {
        f.run(1);
        f.step();
    }
};

}  // namespace

TEST_F(QuantizerSequencerWidgetTest, KeysFollowTheGeometry) {
    // Step 1's C key: box (5.8, 65) mm, 9.5 x 7 mm; its C# key sits over the C-D border.
    const rack::math::Rect c = overlay().keyRects[0];
    EXPECT_NEAR(c.pos.x, 5.8f * 2.952756f, 1e-3);
    EXPECT_NEAR(c.pos.y, 65.f * 2.952756f, 1e-3);
    EXPECT_NEAR(c.size.x, 9.5f * 2.952756f, 1e-3);
    const rack::math::Rect cSharp = overlay().keyRects[1];
    EXPECT_NEAR(cSharp.pos.y + cSharp.size.y / 2.f, 65.f * 2.952756f, 1e-3);
    const rack::math::Rect b = overlay().keyRects[7 * 12 + 11];
    EXPECT_NEAR(b.pos.x, (5.8f + 11.5f * 7.f) * 2.952756f, 1e-3);
    EXPECT_NEAR(b.pos.y, 23.f * 2.952756f, 1e-3);
    EXPECT_EQ(f.panel().getParams().size(), 97u);
}

TEST_F(QuantizerSequencerWidgetTest, StepsBeyondTheLengthAreVeiled) {
    seq().params[Seq8::LENGTH_PARAM].setValue(5.f);
    update();
    Picture p = f.draw();
    EXPECT_GT(keyBrightness(p, 4, 0), 150.f);
    for (int s = 5; s < 8; ++s) EXPECT_LT(keyBrightness(p, s, 0), 90.f) << s;

    patchInput(f, Seq8::LENGTH_INPUT, 10.f);
    seq().params[Seq8::LENGTH_PARAM].setValue(8.f);
    update();
    p = f.draw();
    for (int s = 5; s < 8; ++s) EXPECT_GT(keyBrightness(p, s, 0), 150.f) << s;
}

TEST_F(QuantizerSequencerWidgetTest, DotMarksTheSoundingNote) {
    setNotes(0, {0, 2, 4});
    patchInput(f, Seq8::CV_INPUT, 0.25f);  // D#: quantized down to D
    update();
    EXPECT_FLOAT_EQ(seq().held[0], 2.f / 12.f);
    Picture p = f.draw();
    EXPECT_TRUE(isWhite(p.atPanel(whiteKeyDot(0, 2))));
    EXPECT_FALSE(isWhite(p.atPanel(whiteKeyDot(0, 4))));

    setNotes(0, {0, 4});  // D disabled: the output and the dot move to E
    update();
    p = f.draw();
    EXPECT_FALSE(isWhite(p.atPanel(whiteKeyDot(0, 2))));
    EXPECT_TRUE(isWhite(p.atPanel(whiteKeyDot(0, 4))));

    setNotes(0, {});  // an empty step passes the input through and shows no dot
    update();
    p = f.draw();
    const rack::math::Rect column(overlay().keyRects[11].pos,
                                  rack::math::Vec(overlay().keyRects[0].size.x,
                                                  overlay().keyRects[0].pos.y + overlay().keyRects[0].size.y -
                                                      overlay().keyRects[11].pos.y));
    EXPECT_EQ(p.count(column, isWhite), 0);
}

TEST_F(QuantizerSequencerWidgetTest, ChordFromTheStepMenuReplacesItsNotes) {
    rack::ui::Menu* menu = f.openContextMenu();
    ASSERT_NE(menu, nullptr);
    rack::ui::Menu* step = f.openSubmenu(menu, "Step 2");
    ASSERT_NE(step, nullptr);
    rack::ui::Menu* root = f.openSubmenu(step, "C");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(f.menuTexts(root).front(), "Chords");
    ASSERT_TRUE(f.clickMenuItem(root, "Major"));  // the first "Major" is the chord
    EXPECT_EQ(lintmoor::noteList(seq().maskOfStep(1)), "C E G");
    EXPECT_EQ(lintmoor::noteList(seq().maskOfStep(0)), "C D E F G A B");

    menu = f.openContextMenu();
    rack::ui::MenuItem* item = f.menuItem(menu, "Step 2");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->rightText.rfind("C E G", 0), 0u) << item->rightText;
}

TEST_F(QuantizerSequencerWidgetTest, CopyPasteAndCopyToAllSteps) {
    noteClipboard = 0;
    noteClipboardFull = false;
    setNotes(2, {1, 5, 8});

    rack::ui::Menu* menu = f.openContextMenu();
    rack::ui::Menu* step1 = f.openSubmenu(menu, "Step 1");
    rack::ui::MenuItem* paste = f.menuItem(step1, "Paste notes");
    ASSERT_NE(paste, nullptr);
    EXPECT_TRUE(paste->disabled);
    ASSERT_TRUE(f.clickMenuItem(f.openSubmenu(menu, "Step 3"), "Copy notes"));
    EXPECT_TRUE(noteClipboardFull);

    menu = f.openContextMenu();
    step1 = f.openSubmenu(menu, "Step 1");
    paste = f.menuItem(step1, "Paste notes");
    EXPECT_FALSE(paste->disabled);
    EXPECT_EQ(paste->rightText, "C# F G#");
    ASSERT_TRUE(f.clickMenuItem(step1, "Paste notes"));
    EXPECT_EQ(seq().maskOfStep(0), seq().maskOfStep(2));

    setNotes(3, {0});
    menu = f.openContextMenu();
    ASSERT_TRUE(f.clickMenuItem(f.openSubmenu(menu, "Step 4"), "Copy to all steps"));
    for (int s = 0; s < 8; ++s) EXPECT_EQ(lintmoor::noteList(seq().maskOfStep(s)), "C") << s;

    menu = f.openContextMenu();
    ASSERT_TRUE(f.clickMenuItem(f.openSubmenu(menu, "All steps"), "Clear"));
    for (int s = 0; s < 8; ++s) EXPECT_EQ(seq().maskOfStep(s), 0) << s;
}

TEST_F(QuantizerSequencerWidgetTest, BrowserPanelBuildsWithoutAModule) {
    rack::app::ModuleWidget* preview = plugin.model("QuantizerSequencer16")->createModuleWidget(nullptr);
    ASSERT_NE(preview, nullptr);
    auto* panel = dynamic_cast<QuantizerSequencerWidget<16>*>(preview);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParams().size(), 16u * 12u + 1u);
    EXPECT_EQ(panel->overlay->module, nullptr);
    rack::ui::Menu menu;
    panel->appendContextMenu(&menu);
    EXPECT_TRUE(menu.children.empty());
    plugin.model("QuantizerSequencer16")->destroyModuleWidget(preview);
}
