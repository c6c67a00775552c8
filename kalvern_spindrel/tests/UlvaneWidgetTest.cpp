#include "UlvaneWidget.hpp"

#include <gtest/gtest.h>
#include <zazivi/testing/PanelFixture.hpp>

#include <cstdlib>
#include <string>

#include "PanelTestSupport.hpp"
#include "SpindrelSkinned.hpp"

namespace {

using U = Kalvern_Spindrel_Ulvane;
using zazivi::testing::PanelFixture;
using zazivi::testing::Picture;
using zazivi::testing::Pixel;

class UlvaneWidgetTest : public ::testing::Test {
  protected:
    zazivi::testing::PluginFixture plugin = makeKalvernSpindrelPlugin();
    PanelFixture f{plugin.model("Kalvern_Spindrel_Ulvane")};
    U& ulvane() { return f.as<U>(); }

    std::string savedWidget() {
        json_t* data = ulvane().dataToJson();
        std::string s = zazivi::testing::dumpJson(json_object_get(data, "widget"));
        json_decref(data);
        return s;
    }
    int brightPixels(const Picture& picture, rack::math::Rect rect) {
        return picture.count(rect, [](Pixel p) { return p.brightness() > 200.f; });
    }
};

TEST_F(UlvaneWidgetTest, PartsSitWhereTheLayoutSays) {
    EXPECT_FLOAT_EQ(f.panel().box.size.x, 180.f);
    struct Case {
        rack::widget::Widget* widget;
        float x, y;
    };
    const Case cases[] = {
        {f.param(U::LENGTH_PARAM), 10.6363f, 71.13f},  {f.param(U::SYNC_PARAM), 6.80921f, 48.3748f},
        {f.param(U::INVERT_PARAM), 54.2021f, 117.48f}, {f.input(U::RANDOM_CV_INPUT), 54.35f, 51.801f},
        {f.output(U::EOC_OUTPUT), 54.35f, 36.8091f},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.widget, nullptr);
        EXPECT_NEAR(f.centerOf(c.widget).x, SpindrelPos(c.x, c.y).x, 0.5f);
        EXPECT_NEAR(f.centerOf(c.widget).y, SpindrelPos(c.x, c.y).y, 0.5f);
        EXPECT_GT(c.widget->box.size.x, 0.f) << "the art loaded";
    }
    EXPECT_EQ(f.param(U::UNUSED_PARAM), nullptr);
}

TEST_F(UlvaneWidgetTest, MenuSetsModesAndRandomizeFilter) {
    rack::ui::Menu* menu = f.openContextMenu();
    ASSERT_NE(menu, nullptr);
    const std::string tree = f.menuTree(menu);
    EXPECT_NE(tree.find("Beat Mode"), std::string::npos) << tree;
    EXPECT_NE(tree.find("EOC Mode"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Randomize Filter"), std::string::npos) << tree;
    EXPECT_NE(tree.find("Parameters that are randomized"), std::string::npos) << tree;

    rack::ui::Menu* beat = f.openSubmenu(menu, "Beat Mode");
    ASSERT_NE(beat, nullptr);
    ASSERT_TRUE(f.clickMenuItem(beat, "Hold"));
    EXPECT_EQ(ulvane().beatMode.index, 2);

    for (int round = 0; round < 2; ++round) {
        rack::ui::Menu* top = f.openContextMenu();
        rack::ui::Menu* filter = f.openSubmenu(top, "Randomize Filter");
        ASSERT_NE(filter, nullptr);
        ASSERT_TRUE(f.clickMenuItem(filter, "Hits"));
        EXPECT_EQ(ulvane().randomizationMask, round == 0 ? 255u - 4u : 255u);
    }
}

TEST_F(UlvaneWidgetTest, ThemeStateRoundTripsThroughThePanel) {
    EXPECT_EQ(savedWidget(), R"({"follow_rack":true,"theme":"Dark"})");
    json_t* saved = json_loads(R"({"widget": {"theme": "Light", "follow_rack": false}})", 0, nullptr);
    ulvane().dataFromJson(saved);
    json_decref(saved);
    f.draw();
    EXPECT_EQ(savedWidget(), R"({"follow_rack":false,"theme":"Light"})");
}

TEST_F(UlvaneWidgetTest, DisplayDrawsTheRhythm) {
    const rack::math::Rect display(SpindrelPos(14.48f, 15.1036f), SpindrelPos(32.f, 32.f));
    f.param(U::HITS_PARAM)->getParamQuantity()->setValue(0.f);
    f.step();
    const int none = brightPixels(f.draw(), display);
    f.param(U::HITS_PARAM)->getParamQuantity()->setValue(1.f);
    f.step();
    const Picture picture = f.draw(2.f);
    if (const char* out = std::getenv("KALVERN_PANEL_PNG"))
        picture.writePng(std::string(out) + "/ulvane.png");
    const int all = brightPixels(f.draw(), display);
    EXPECT_GT(all, none + 100) << "thirty-two large beads instead of small ones";
}

TEST(UlvaneWidget, PanelOutlivingItsModuleDropsItsPointers) {
    zazivi::testing::PluginFixture plugin = makeKalvernSpindrelPlugin();
    rack::plugin::Model* model = plugin.model("Kalvern_Spindrel_Ulvane");
    rack::engine::Module* module = model->createModule();
    rack::app::ModuleWidget* panel = model->createModuleWidget(module);
    auto* ulvanePanel = dynamic_cast<Kalvern_Spindrel_UlvaneWidget*>(panel);
    ASSERT_NE(ulvanePanel, nullptr);
    EXPECT_EQ(ulvanePanel->display->module, module);
    delete module;
    EXPECT_EQ(ulvanePanel->module, nullptr);
    EXPECT_EQ(ulvanePanel->display->module, nullptr);
    EXPECT_EQ(ulvanePanel->beatWidget.mode, nullptr);
    panel->step();
    EXPECT_EQ(ulvanePanel->display->unbuffered->data, U::getDisplayData(nullptr));
    rack::ui::Menu menu;
    ulvanePanel->appendContextMenu(&menu);
    EXPECT_EQ(menu.children.size(), 1u) << "only the separator";
    model->destroyModuleWidget(panel);
}

}  // namespace
