// Grendl's panel: the screens draw the published frame, the menus set the options and requests.
#include "plugin.hpp"
#include "shapes/Grendl.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>
#include <zazivi/testing/Tasks.hpp>

#include <gtest/gtest.h>

using zazivi::testing::PanelFixture;
using zazivi::testing::Pixel;
using zazivi::testing::PluginFixture;

namespace {

class GrendlPanel : public ::testing::Test {
  protected:
    zazivi::testing::ThreadlessTasks threadless;
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    PanelFixture p{plugin.model("Grendl")};
    Grendl& g() { return p.as<Grendl>(); }
};

}  // namespace

TEST_F(GrendlPanel, MainScreenDrawsTheShape) {
    p.run(4096);
    p.step();
    auto picture = p.draw();
    rack::math::Rect screen(rack::math::Vec(12.f, 72.f), rack::math::Vec(244.f, 70.f));
    EXPECT_GT(picture.count(screen, [](Pixel px) { return px.brightness() > 150.f; }), 80);
}

TEST_F(GrendlPanel, MenusSetOptionsAndPostRequests) {
    struct Case {
        const char* submenu;
        const char* item;
    };
    for (Case c :
         {Case{"Algorithm changes", "At end of cycle"}, Case{"Speed and Ratio change", "Immediately"},
          Case{"Reset", "Immediately"}, Case{"Idle output", "Last value"}, Case{"Algorithm", "XFADE"}}) {
        rack::ui::Menu* sub = p.openSubmenu(p.openContextMenu(), c.submenu);
        ASSERT_NE(sub, nullptr) << c.submenu;
        ASSERT_TRUE(p.clickMenuItem(sub, c.item)) << c.item;
    }
    ASSERT_TRUE(p.clickMenuItem(p.openContextMenu(), "Hide traces when operator level at 0"));
    ASSERT_TRUE(p.clickMenuItem(p.openContextMenu(), "New random loops on reset"));
    ASSERT_TRUE(p.clickMenuItem(p.openContextMenu(), "Save preset as..."));
    ASSERT_TRUE(p.clickMenuItem(p.openContextMenu(), "Restore factory presets"));
    EXPECT_TRUE(g().algorithmAtCycleEnd.load());
    EXPECT_FALSE(g().speedRatioAtCycleEnd.load());
    EXPECT_FALSE(g().resetOnPulse.load());
    EXPECT_EQ(g().idleOutput.load(), 0);
    EXPECT_EQ(g().algorithm.load(), shapes::ALGO_XFADE);
    EXPECT_TRUE(g().hideZeroLevelTraces.load());
    EXPECT_FALSE(g().newLoopOnReset.load());
    EXPECT_EQ(g().dialogRequest.load(), 2);
    EXPECT_EQ(g().restoreRequest.load(), 1);
}

TEST_F(GrendlPanel, ButtonTooltipsNameTheAlgorithmAndTheOperatorParameter) {
    EXPECT_EQ(g().paramQuantities[Grendl::NEXT_ALGORITHM_PARAM]->getDisplayValueString(), "SCALE");
    EXPECT_EQ(g().paramQuantities[Grendl::PREV_ALGORITHM_PARAM]->getDisplayValueString(), "GATE");
    auto* q = g().paramQuantities[Grendl::SHAPE_PARAM];
    EXPECT_EQ(q->getLabel(), "A attack");
    g().waves[0] = shapes::WAVE_STEPPED_RANDOM;
    q->setDisplayValueString("10");
    EXPECT_NEAR(g().params[Grendl::SHAPE_PARAM].getValue(), 0.5f, 1e-6);
    EXPECT_EQ(q->getDisplayValueString(), "10");
    EXPECT_EQ(q->getUnit(), " steps");
    g().waves[0] = shapes::WAVE_FLAT;
    EXPECT_EQ(q->getLabel(), "A param");
}
