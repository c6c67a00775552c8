// The panel side end to end on a test panel: drawing, dragging with undo, menus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <DevaZazivi/FileDialogs.hpp>
#include <zazivi/HostClock.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include "TestPanel.hpp"

using rack::math::Rect;
using rack::math::Vec;
using zazivi::testing::PanelFixture;
using zazivi::testing::Picture;
using zazivi::testing::Pixel;
using zazivi::uitest::TestModule;
using zazivi::uitest::TestModuleWidget;

namespace {

bool isWhite(Pixel p) {
    return p.r >= 245 && p.g >= 245 && p.b >= 245 && p.a == 255;
}

/** Where the knob's white pointer is, relative to the knob centre (mean of its white pixels). */
Vec pointerOffset(const Picture& picture, float zoom) {
    Vec c(TestModuleWidget::kKnobX, TestModuleWidget::kKnobY);
    Vec sum;
    int n = 0;
    for (int y = static_cast<int>((c.y - 16) * zoom); y < (c.y + 16) * zoom; y++) {
        for (int x = static_cast<int>((c.x - 16) * zoom); x < (c.x + 16) * zoom; x++) {
            if (!isWhite(picture.at(x, y))) continue;
            sum = sum.plus(Vec((x + 0.5f) / zoom, (y + 0.5f) / zoom));
            n++;
        }
    }
    return n ? sum.div(static_cast<float>(n)).minus(c) : Vec(NAN, NAN);
}

class TestPanelFixture : public ::testing::Test {
  protected:
    PanelFixture f{zazivi::uitest::testModel()};
    TestModule& module() { return f.as<TestModule>(); }
    float cutoff() { return module().params[TestModule::CUTOFF_PARAM].getValue(); }
};

}  // namespace

TEST_F(TestPanelFixture, FaceplatePortAndDisplayAppearInThePicture) {
    Picture p = f.draw(2.f);
    ASSERT_EQ(p.width(), 300);
    ASSERT_EQ(p.height(), 760);
    EXPECT_EQ(p.atPanel(Vec(75, 20)), (Pixel{0x20, 0x40, 0xc0, 255}));  // title band of the art
    EXPECT_EQ(p.atPanel(Vec(75, 60)), (Pixel{0xe0, 0xe0, 0xe0, 255}));
    EXPECT_LT(p.atPanel(Vec(75, 330)).brightness(), 40.f);  // the jack's hole
    // The display's own drawing on the light layer: its line and its dot.
    EXPECT_EQ(p.atPanel(Vec(75, 250)), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(p.atPanel(Vec(40, 235)), (Pixel{255, 0, 255, 255}));
    EXPECT_EQ(p.atPanel(Vec(120, 270)), (Pixel{0, 0, 0, 255}));  // screen background
}

TEST_F(TestPanelFixture, KnobPointerFollowsTheValue) {
    struct Case {
        float value;
        float minX, maxX, minY, maxY;  // where the pointer may be, relative to the centre
    };
    // Three quarters of a turn: straight up at the middle, down-left at 0, down-right at 1.
    const Case cases[] = {
        {0.5f, -1.f, 1.f, -12.f, -3.f},
        {0.f, -12.f, -3.f, 1.f, 12.f},
        {1.f, 3.f, 12.f, 1.f, 12.f},
    };
    for (const Case& c : cases) {
        module().params[TestModule::CUTOFF_PARAM].setValue(c.value);
        f.step();
        Vec off = pointerOffset(f.draw(2.f), 2.f);
        SCOPED_TRACE(c.value);
        EXPECT_GE(off.x, c.minX);
        EXPECT_LE(off.x, c.maxX);
        EXPECT_GE(off.y, c.minY);
        EXPECT_LE(off.y, c.maxY);
    }
}

TEST_F(TestPanelFixture, AWidgetDrawsAloneInItsOwnFrame) {
    rack::app::LedDisplay* display = f.find<rack::app::LedDisplay>();
    ASSERT_NE(display, nullptr);
    Picture p = f.drawWidget(display);
    EXPECT_EQ(p.width(), 110);
    EXPECT_EQ(p.atPanel(Vec(55, 30)), (Pixel{0, 255, 0, 255}));
    EXPECT_GT(p.count(Rect(0, 0, 110, 60), [](Pixel px) { return px == Pixel{255, 0, 255, 255}; }), 50);
}

TEST_F(TestPanelFixture, LightShowsTheModuleLight) {
    Vec lamp(110, 180);
    EXPECT_LT(f.draw().atPanel(lamp).r, 80);
    module().lights[TestModule::ACTIVE_LIGHT].setBrightness(1.f);
    f.step();
    Pixel lit = f.draw().atPanel(lamp);
    EXPECT_GT(lit.r, 200);
    EXPECT_LT(lit.g, 90);
}

TEST_F(TestPanelFixture, DraggingTheKnobChangesItAndUndoRestoresIt) {
    Vec knob(TestModuleWidget::kKnobX, TestModuleWidget::kKnobY);
    f.drag(knob, Vec(0, -100));  // up raises: 100 px of the ~667 px full range
    EXPECT_NEAR(cutoff(), 0.65f, 1e-4f);
    ASSERT_TRUE(f.history().canUndo());
    EXPECT_EQ(f.history().getUndoName(), "move knob");
    f.undo();
    EXPECT_FLOAT_EQ(cutoff(), 0.5f);
    f.redo();
    EXPECT_NEAR(cutoff(), 0.65f, 1e-4f);

    // Ctrl drags 16 times finer; the value stops at the end of the range.
    f.drag(knob, Vec(0, -160), 10, RACK_MOD_CTRL);
    EXPECT_NEAR(cutoff(), 0.65f + 0.015f, 1e-4f);
    f.drag(knob, Vec(0, -2000));
    EXPECT_FLOAT_EQ(cutoff(), 1.f);
    // The pointer turned with it.
    EXPECT_GT(pointerOffset(f.draw(2.f), 2.f).x, 3.f);
}

TEST_F(TestPanelFixture, DoubleClickResetsTheKnobWithUndo) {
    module().params[TestModule::CUTOFF_PARAM].setValue(0.9f);
    f.step();
    f.doubleClick(Vec(TestModuleWidget::kKnobX, TestModuleWidget::kKnobY));
    EXPECT_FLOAT_EQ(cutoff(), 0.5f);
    f.undo();
    EXPECT_FLOAT_EQ(cutoff(), 0.9f);
}

TEST_F(TestPanelFixture, SwitchStepsOnClickAndItsArtFollows) {
    auto* sw = f.param(TestModule::MODE_SWITCH_PARAM);
    ASSERT_NE(sw, nullptr);
    Rect box = f.boxOf(sw);
    Vec top(box.getCenter().x, box.pos.y + 4);
    EXPECT_LT(f.draw().atPanel(top).brightness(), 100.f);  // lever down
    f.click(sw);
    EXPECT_FLOAT_EQ(module().params[TestModule::MODE_SWITCH_PARAM].getValue(), 1.f);
    EXPECT_GT(f.draw().atPanel(top).brightness(), 180.f);  // lever up
    f.click(sw);                                           // wraps around
    EXPECT_FLOAT_EQ(module().params[TestModule::MODE_SWITCH_PARAM].getValue(), 0.f);
    f.undo();
    EXPECT_FLOAT_EQ(module().params[TestModule::MODE_SWITCH_PARAM].getValue(), 1.f);
}

TEST_F(TestPanelFixture, ContextMenuItemsRunAndClose) {
    rack::ui::Menu* menu = f.openContextMenu();
    ASSERT_NE(menu, nullptr);
    auto texts = f.menuTexts(menu);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Test Panel");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Invert"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Unavailable (disabled)"), texts.end());

    ASSERT_TRUE(f.clickMenuItem(menu, "Invert"));
    EXPECT_TRUE(module().invert);
    EXPECT_FALSE(f.menuOpen());

    // A checked item shows its mark.
    menu = f.openContextMenu();
    auto again = f.menuTexts(menu);
    EXPECT_NE(std::find(again.begin(), again.end(), "Invert [✔]"), again.end());

    // Submenus open on hover; their items run like any other.
    rack::ui::Menu* modes = f.openSubmenu(menu, "Mode");
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(f.menuTexts(modes), (std::vector<std::string>{"A [✔]", "B", "C"}));
    ASSERT_TRUE(f.clickMenuItem(modes, "C"));
    EXPECT_EQ(module().mode, 2);
    EXPECT_FALSE(f.menuOpen());

    // A disabled item does nothing and the menu stays.
    menu = f.openContextMenu();
    f.clickMenuItem(menu, "Unavailable");
    EXPECT_TRUE(f.menuOpen());
    f.key(GLFW_KEY_ESCAPE);
    EXPECT_FALSE(f.menuOpen());
}

TEST_F(TestPanelFixture, ModuleMenuInitializeIsUndoable) {
    module().params[TestModule::CUTOFF_PARAM].setValue(0.1f);
    f.step();
    f.clickMenuItem(f.openContextMenu(), "Initialize");
    EXPECT_FLOAT_EQ(cutoff(), 0.5f);
    f.undo();
    EXPECT_FLOAT_EQ(cutoff(), 0.1f);
}

TEST_F(TestPanelFixture, ModuleMenuItemsAreUndoneThroughTheModulesFilter) {
    module().recording = 1;
    ASSERT_TRUE(f.clickMenuItem(f.openContextMenu(), "Invert"));
    ASSERT_TRUE(f.history().canUndo());
    EXPECT_EQ(f.history().getUndoName(), "Invert");

    // Submenu items count as the module's own too.
    rack::ui::Menu* modes = f.openSubmenu(f.openContextMenu(), "Mode");
    ASSERT_TRUE(f.clickMenuItem(modes, "C"));
    EXPECT_EQ(module().mode, 2);

    // Recorded since: undo must not bring the old recording back.
    module().recording = 7;
    f.undo();
    EXPECT_EQ(module().mode, 0);
    EXPECT_TRUE(module().invert);
    f.undo();
    EXPECT_FALSE(module().invert);
    EXPECT_EQ(module().recording, 7);
    EXPECT_FALSE(f.history().canUndo());
    f.redo();
    f.redo();
    EXPECT_TRUE(module().invert);
    EXPECT_EQ(module().mode, 2);
    EXPECT_EQ(module().recording, 7);
}

TEST_F(TestPanelFixture, HostItemsAndActionsWithTheirOwnUndoRecordOneStep) {
    module().params[TestModule::CUTOFF_PARAM].setValue(0.1f);
    f.clickMenuItem(f.openContextMenu(), "Initialize");
    f.undo();
    EXPECT_FLOAT_EQ(module().params[TestModule::CUTOFF_PARAM].getValue(), 0.1f);
    EXPECT_FALSE(f.history().canUndo());

    // A menu item whose action changes nothing leaves no step.
    rack::ui::Menu* modes = f.openSubmenu(f.openContextMenu(), "Mode");
    ASSERT_TRUE(f.clickMenuItem(modes, "A"));
    EXPECT_FALSE(f.history().canUndo());
}

TEST_F(TestPanelFixture, ParamMenuTypesAValueAndInitializes) {
    rack::ui::Menu* menu = f.openParamMenu(TestModule::CUTOFF_PARAM);
    ASSERT_NE(menu, nullptr);
    auto texts = f.menuTexts(menu);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_NE(texts[0].find("Cutoff"), std::string::npos);
    EXPECT_EQ(texts[1].rfind("<field: 50", 0), 0u) << texts[1];
    EXPECT_EQ(texts[2], "Initialize [Double-click]");

    // The field is selected with its text: typing replaces it, Enter sets the display value.
    f.type("25");
    f.key(GLFW_KEY_ENTER);
    EXPECT_NEAR(cutoff(), 0.25f, 1e-6f);
    EXPECT_FALSE(f.menuOpen());
    f.undo();
    EXPECT_FLOAT_EQ(cutoff(), 0.5f);

    module().params[TestModule::CUTOFF_PARAM].setValue(0.8f);
    f.clickMenuItem(f.openParamMenu(TestModule::CUTOFF_PARAM), "Initialize");
    EXPECT_FLOAT_EQ(cutoff(), 0.5f);
}

TEST_F(TestPanelFixture, TypingSendsCharactersNotBytes) {
    rack::ui::Menu* menu = f.openParamMenu(TestModule::CUTOFF_PARAM);
    ASSERT_NE(menu, nullptr);
    f.type("2\xC2\xB0 \xC3\xA9");  // "2° é"
    auto texts = f.menuTexts(menu);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], "<field: 2\xC2\xB0 \xC3\xA9>");
}

TEST_F(TestPanelFixture, HoveringAParameterShowsItsTooltip) {
    auto tooltipText = [&]() -> std::string {
        for (rack::widget::Widget* w : f.context().scene->children)
            if (auto* t = dynamic_cast<rack::ui::Tooltip*>(w)) return t->text;
        return "<none>";
    };
    f.hover(Vec(TestModuleWidget::kKnobX, TestModuleWidget::kKnobY));
    f.step();
    EXPECT_EQ(tooltipText(), "Cutoff: 50 %");
    f.hover(Vec(140, 60));
    EXPECT_EQ(tooltipText(), "<none>");
}

TEST_F(TestPanelFixture, RackFindsThePanelAndHandsOutCableColoursInTurn) {
    rack::app::RackWidget* rack = f.context().scene->rack;
    EXPECT_EQ(rack->getModule(module().id), &f.panel());
    EXPECT_EQ(rack->getModule(module().id + 1000), nullptr);
    const auto& colors = rack::settings::cableColors;
    ASSERT_GE(colors.size(), 2u);
    for (size_t i = 0; i < colors.size() + 1; i++)
        EXPECT_TRUE(rack::color::isEqual(rack->getNextCableColor(), colors[i % colors.size()])) << i;
}

TEST_F(TestPanelFixture, PanelTimeMovesOnlyWithFrames) {
    double start = rack::system::getTime();
    f.step(30);
    EXPECT_NEAR(rack::system::getTime() - start, 0.5, 1e-9);
    f.hover(Vec(1, 1));
    EXPECT_NEAR(rack::system::getTime() - start, 0.5, 1e-9);
}

TEST(HostClock, SteadyAgainOnceTheFixtureIsGone) {
    { PanelFixture f{zazivi::uitest::testModel()}; }
    EXPECT_FALSE(zazivi::clock::isManual());
    double a = rack::system::getTime();
    EXPECT_GT(a, 1.0);  // the steady clock counts from boot, not from 0
}

TEST_F(TestPanelFixture, ItsModuleRunsOnTheHarnessThatIsTheHosts) {
    EXPECT_EQ(APP->engine, &f.harness().engine());
    EXPECT_EQ(APP->scene, f.harness().context().scene) << "the harness keeps the panel's interface side";
    f.setInput(TestModule::IN_INPUT, 2.5f);
    EXPECT_TRUE(module().inputs[TestModule::IN_INPUT].isConnected());
    EXPECT_FLOAT_EQ(module().inputs[TestModule::IN_INPUT].getVoltage(), 2.5f);
    f.disconnectInput(TestModule::IN_INPUT);
    EXPECT_FALSE(module().inputs[TestModule::IN_INPUT].isConnected());
    f.run(3);
    EXPECT_EQ(f.harness().frame(), 3);

    rack::engine::Module& left = f.addModule(zazivi::uitest::testModel(), -1);
    EXPECT_EQ(module().leftExpander.module, &left);
    EXPECT_EQ(left.rightExpander.module, &module());
}

TEST_F(TestPanelFixture, NeighboursPanelsJoinTheRackBesideItsOwn) {
    rack::engine::Module& right = f.addModule(zazivi::uitest::testModel(), 1, true);
    rack::engine::Module& farLeft = f.addModule(zazivi::uitest::testModel(), -2, true);
    rack::app::RackWidget* rack = f.context().scene->rack;
    ASSERT_EQ(rack->getModules().size(), 3u);
    const float width = f.panel().box.size.x;
    EXPECT_EQ(rack->getModule(right.id)->box.pos.x, width) << "touching on the right";
    EXPECT_EQ(rack->getModule(farLeft.id)->box.pos.x, -RACK_GRID_WIDTH - width) << "a free slot apart";
    EXPECT_EQ(f.panel().box.pos.x, 0.f);
    EXPECT_EQ(module().rightExpander.module, &right);
    EXPECT_EQ(module().leftExpander.module, nullptr);
    EXPECT_THROW(f.addModule(zazivi::uitest::testModel(), 1), std::runtime_error) << "a taken slot";
}

TEST_F(TestPanelFixture, StepAnswersTheFileDialogsOpenedMeanwhile) {
    DevaZazivi::FileDialogHost::clearAnswers();
    std::vector<std::string> answers;
    auto record = [&](char* path) {
        answers.push_back(path ? path : "<cancelled>");
        std::free(path);
    };
    DevaZazivi::FileDialogHost::queueAnswer("sdc:/a.wav");
    DevaZazivi::FileDialogHost::queueAnswer(nullptr);
    async_dialog_filebrowser(false, ".wav", nullptr, "Open", record);
    async_osdialog_file(OSDIALOG_OPEN, nullptr, nullptr, nullptr, record);
    EXPECT_TRUE(answers.empty()) << "a dialog answers only when the interface steps";
    f.step();
    EXPECT_EQ(answers, (std::vector<std::string>{"sdc:/a.wav", "<cancelled>"}));
    async_dialog_filebrowser(false, ".wav", nullptr, "Open", record);
    f.step();
    EXPECT_EQ(answers.back(), "<cancelled>") << "with no answer queued a dialog is cancelled";
}
