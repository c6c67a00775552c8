#include "MultaneWidget.hpp"

#include <gtest/gtest.h>
#include <zazivi/testing/PanelFixture.hpp>

#include <cstdlib>
#include <string>

#include "PanelTestSupport.hpp"

namespace {

using M = Kalvern_Spindrel_Multane;
using zazivi::testing::PanelFixture;
using zazivi::testing::Picture;
using zazivi::testing::Pixel;

bool isRingRed(Pixel p) {
    return p.r > 140 && p.g < 60 && p.b < 90;
}
// The grey of channels without a clock, away from the anti-aliased edges of white strokes.
bool isGrey(Pixel p) {
    return p.r >= 77 && p.r <= 83 && p.g >= 77 && p.g <= 83 && p.b >= 77 && p.b <= 83;
}

class MultaneWidgetTest : public ::testing::Test {
  protected:
    zazivi::testing::PluginFixture plugin = makeKalvernSpindrelPlugin();
    PanelFixture f{plugin.model("Kalvern_Spindrel_Multane")};
    M& multane() { return f.as<M>(); }
    rack::math::Rect display() const {
        return rack::math::Rect(SpindrelPos(18.7084f, 16.0718f), SpindrelPos(54.0231f, 54.0231f));
    }
};

TEST_F(MultaneWidgetTest, PartsSitWhereTheLayoutSays) {
    EXPECT_FLOAT_EQ(f.panel().box.size.x, 270.f);
    EXPECT_NEAR(f.centerOf(f.param(M::RANDOMIZE_PARAM)).x, SpindrelPos(72.4101f, 0.f).x, 0.5f);
    EXPECT_NEAR(f.centerOf(f.input(M::VARIATION_CV_INPUT)).y, SpindrelPos(0.f, 101.821f).y, 0.5f);
    EXPECT_NEAR(f.centerOf(f.output(M::BEAT_OUTPUT)).x, SpindrelPos(83.26f, 0.f).x, 0.5f);
}

TEST_F(MultaneWidgetTest, RandomizeButtonRecordsUndoThroughThePanelStep) {
    f.run(1);
    const MultaneChannelValues before = multane().channels[0].values();
    rack::app::ParamWidget* button = f.param(M::RANDOMIZE_PARAM);
    ASSERT_NE(button, nullptr);
    f.press(f.centerOf(button));
    f.run(10);
    f.release(f.centerOf(button));
    f.run(10);
    EXPECT_NE(multane().channels[0].values(), before);
    f.step();
    // The button's own parameter change may be recorded too; the randomize is the newest entry.
    ASSERT_TRUE(f.history().canUndo());
    EXPECT_EQ(f.history().getUndoName(), "randomize channel");
    f.undo();
    f.run(1);
    EXPECT_EQ(multane().channels[0].values(), before);
    EXPECT_EQ(multane().params[M::LENGTH_PARAM].getValue(), before.length);
}

TEST_F(MultaneWidgetTest, MenuEditsModesMaskAndMonoInputs) {
    rack::ui::Menu* menu = f.openContextMenu();
    ASSERT_NE(menu, nullptr);
    const std::string tree = f.menuTree(menu);
    for (const char* entry : {"Beat Mode", "EOC Mode", "Randomize Filter", "Mono Input Behavior",
                              "Make mono cables only control the first channel", "Variation"})
        EXPECT_NE(tree.find(entry), std::string::npos) << entry << "\n" << tree;

    rack::ui::Menu* mono = f.openSubmenu(menu, "Mono Input Behavior");
    ASSERT_NE(mono, nullptr);
    ASSERT_TRUE(f.clickMenuItem(mono, "Length"));
    EXPECT_TRUE(multane().firstChannelOnly[M::LENGTH_CV_INPUT]);
    json_t* data = multane().dataToJson();
    EXPECT_EQ(json_integer_value(json_object_get(data, "length_cv")), 1);
    json_decref(data);

    rack::ui::Menu* filter = f.openSubmenu(f.openContextMenu(), "Randomize Filter");
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(f.clickMenuItem(filter, "Invert"));
    EXPECT_EQ(multane().randomizationMask, 63u - 32u);

    rack::ui::Menu* eoc = f.openSubmenu(f.openContextMenu(), "EOC Mode");
    ASSERT_NE(eoc, nullptr);
    ASSERT_TRUE(f.clickMenuItem(eoc, "Last"));
    EXPECT_EQ(multane().eocMode.index, 2);
}

TEST_F(MultaneWidgetTest, RingColoursFollowTheClockChannels) {
    f.run(1);
    f.step();
    Picture unpatched = f.draw();
    if (const char* out = std::getenv("KALVERN_PANEL_PNG"))
        unpatched.writePng(std::string(out) + "/multane.png");
    EXPECT_GT(unpatched.count(display(), isRingRed), 0) << "the active channel keeps its colour";
    const int greyUnpatched = unpatched.count(display(), isGrey);
    EXPECT_GT(greyUnpatched, 300) << "channels without a clock are grey";

    f.setInput(M::CLOCK_INPUT, 0.f, 4);
    f.run(1);
    f.step();
    Picture patched = f.draw();
    EXPECT_GT(patched.count(display(), isRingRed), 0);
    EXPECT_LT(patched.count(display(), isGrey) * 10, greyUnpatched) << "every channel runs";
}

TEST(MultaneWidget, PanelOutlivingItsModuleDropsItsPointers) {
    zazivi::testing::PluginFixture plugin = makeKalvernSpindrelPlugin();
    rack::plugin::Model* model = plugin.model("Kalvern_Spindrel_Multane");
    rack::engine::Module* module = model->createModule();
    rack::app::ModuleWidget* panel = model->createModuleWidget(module);
    auto* multanePanel = dynamic_cast<Kalvern_Spindrel_MultaneWidget*>(panel);
    ASSERT_NE(multanePanel, nullptr);
    delete module;
    EXPECT_EQ(multanePanel->module, nullptr);
    EXPECT_EQ(multanePanel->display->module, nullptr);
    panel->step();
    EXPECT_EQ(multanePanel->display->unbuffered->data, M::examples) << "the preview shows";
    rack::ui::Menu menu;
    multanePanel->appendContextMenu(&menu);
    EXPECT_EQ(menu.children.size(), 1u) << "only the separator";
    model->destroyModuleWidget(panel);
}

}  // namespace
