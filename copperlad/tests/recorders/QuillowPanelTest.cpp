// Quillow's panel: it draws its screen, and its menu items act and undo without touching the take.
#include "plugin.hpp"
#include "recorders/Quillow.hpp"

#include <zazivi/testing/ModuleFixture.hpp>
#include <zazivi/testing/PanelFixture.hpp>

#include <gtest/gtest.h>

using recorders::Quillow;
using zazivi::testing::PanelFixture;
using zazivi::testing::Pixel;
using zazivi::testing::PluginFixture;

namespace {

class QuillowPanel : public ::testing::Test {
  protected:
    PluginFixture plugin{&init, "Copperlad", COPPERLAD_SOURCE_DIR};
    PanelFixture p{plugin.model("Quillow")};
    Quillow& q() { return p.as<Quillow>(); }

    void recordFree(int samples, float knob) {
        q().params[Quillow::TIME_PARAM].setValue(0.f);
        q().params[Quillow::GESTURE_PARAM].setValue(knob);
        p.run(1);
        for (int i = 0; i < 2; ++i) {
            q().params[Quillow::RECORD_PARAM].setValue(1.f);
            p.run(1);
            q().params[Quillow::RECORD_PARAM].setValue(0.f);
            p.run(i == 0 ? samples : 1);
        }
    }
};

}  // namespace

TEST_F(QuillowPanel, ScreenShowsTheTakeTrace) {
    recordFree(48000, 0.9f);
    p.run(4096);
    p.step();
    auto picture = p.draw();
    // The screen's area holds bright trace pixels.
    rack::math::Rect screen(rack::mm2px(rack::math::Vec(3.5f, 24.f)),
                            rack::mm2px(rack::math::Vec(58.f, 34.f)));
    EXPECT_GT(picture.count(screen, [](Pixel px) { return px.brightness() > 150.f; }), 80);
}

TEST_F(QuillowPanel, MenuChangesAreUndoneWithoutLosingANewerTake) {
    recordFree(4800, 0.9f);
    rack::ui::Menu* knob = p.openSubmenu(p.openContextMenu(), "Knob range");
    ASSERT_NE(knob, nullptr);
    ASSERT_TRUE(p.clickMenuItem(knob, "0-10 V"));
    EXPECT_EQ(q().knobRange.load(), 1);

    recordFree(9600, 0.2f);  // a newer take
    p.undo();
    EXPECT_EQ(q().knobRange.load(), 0);
    p.run(200);
    EXPECT_EQ(q().engine.liveTake()->length, 200);

    rack::ui::Menu* reverse = p.openSubmenu(p.openContextMenu(), "Reverse button");
    q().reversed = true;
    ASSERT_TRUE(p.clickMenuItem(reverse, "Latch"));
    EXPECT_EQ(q().reverseButton.load(), 0);
    EXPECT_FALSE(q().reversed.load());

    ASSERT_TRUE(p.clickMenuItem(p.openContextMenu(), "Undo last take"));
    EXPECT_EQ(q().engine.undoRequests.load(), 1);

    q().fileAtCycleEnd = true;
    q().engine.swapState = recorders::SWAP_AT_CYCLE_END;
    rack::ui::Menu* changes = p.openSubmenu(p.openContextMenu(), "File changes");
    ASSERT_TRUE(p.clickMenuItem(changes, "Immediately"));
    EXPECT_FALSE(q().fileAtCycleEnd.load());
    EXPECT_EQ(q().engine.swapState.load(), recorders::SWAP_NOW);
}

// The Reverse button, its gate and the main output stand in the right column.
TEST_F(QuillowPanel, RightColumnStandsWhereItsTableSays) {
    auto near = [&](rack::widget::Widget* w, float xMM, float yMM) {
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(p.centerOf(w).x, rack::mm2px(xMM), 1e-3f);
        EXPECT_NEAR(p.centerOf(w).y, rack::mm2px(yMM), 1e-3f);
    };
    near(p.param(Quillow::REVERSE_PARAM), 97.48f, 82.605f);
    near(p.input(Quillow::REVERSE_INPUT), 97.48f, 92.605f);
    near(p.output(Quillow::END_OF_CYCLE_OUTPUT), 83.085f, 111.105f);
    near(p.output(Quillow::MAIN_OUTPUT), 96.95f, 111.105f);
}
