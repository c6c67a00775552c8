// Aubrel's panel: the screen draws the cycle, and the menu sets the module's options.
#include "plugin.hpp"
#include "shapes/Aubrel.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <gtest/gtest.h>

using zazivi::testing::PanelFixture;
using zazivi::testing::Pixel;
using zazivi::testing::PluginFixture;

namespace {

class AubrelPanel : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    PanelFixture p{plugin.model("Aubrel")};
    Aubrel& a() { return p.as<Aubrel>(); }
};

}  // namespace

TEST_F(AubrelPanel, ScreenDrawsTheCycleOnceAFrameArrived) {
    p.run(4096);
    p.step();
    auto picture = p.draw();
    rack::math::Rect screen(rack::mm2px(rack::math::Vec(4.f, 25.f)),
                            rack::mm2px(rack::math::Vec(68.f, 30.f)));
    EXPECT_GT(picture.count(screen, [](Pixel px) { return px.brightness() > 150.f; }), 80);
}

TEST_F(AubrelPanel, MenuSetsTheOptions) {
    rack::ui::Menu* menu = p.openContextMenu();
    struct Case {
        const char* submenu;
        const char* item;
    };
    for (Case c : {Case{"CV and feedback", "Sample once per cycle"}, Case{"Shape changes", "At end of cycle"},
                   Case{"Speed changes", "Immediately"}, Case{"Reset", "Immediately"},
                   Case{"Idle output", "First value"}, Case{"Output range", "0-10 V"}}) {
        rack::ui::Menu* sub = p.openSubmenu(menu, c.submenu);
        ASSERT_NE(sub, nullptr) << c.submenu;
        ASSERT_TRUE(p.clickMenuItem(sub, c.item)) << c.item;
        menu = p.openContextMenu();
    }
    ASSERT_TRUE(p.clickMenuItem(menu, "One-shot on Reset"));
    EXPECT_TRUE(a().cvPerCycle.load());
    EXPECT_TRUE(a().shapeAtCycleEnd.load());
    EXPECT_FALSE(a().speedAtCycleEnd.load());
    EXPECT_FALSE(a().resetOnPulse.load());
    EXPECT_EQ(a().idleOutput.load(), 1);
    EXPECT_EQ(a().settings.range.load(), shapes::RANGE_UNIPOLAR_10);
    EXPECT_TRUE(a().oneShot.load());
}

// The shape and variation rows end in their CV jack and trimpot near the right edge.
TEST_F(AubrelPanel, RightColumnStandsWhereItsTableSays) {
    auto near = [&](rack::widget::Widget* w, float xMM, float yMM) {
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(p.centerOf(w).x, rack::mm2px(xMM), 1e-3f);
        EXPECT_NEAR(p.centerOf(w).y, rack::mm2px(yMM), 1e-3f);
    };
    near(p.input(Aubrel::SHAPE_INPUT), 105.64f, 31.6f);
    near(p.input(Aubrel::VARIATION_INPUT), 96.468f, 51.3f);
    near(p.param(Aubrel::VARIATION_AMOUNT_PARAM), 107.343f, 51.3f);
}
