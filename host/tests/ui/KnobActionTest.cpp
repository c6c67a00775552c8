// A knob pressed and released without moving is a click: it gets an action event. A drag is not.
#include <gtest/gtest.h>

#include <zazivi/testing/PanelFixture.hpp>

#include "TestPanel.hpp"

using rack::math::Vec;
using zazivi::testing::PanelFixture;

namespace {

struct CountingKnob : rack::app::Knob {
    int actions = 0;
    void onAction(const ActionEvent& e) override {
        (void)e;
        ++actions;
    }
};

}  // namespace

TEST(KnobActionTest, AClickIsAnActionAndADragIsNot) {
    PanelFixture f{zazivi::uitest::testModel()};
    auto* knob = new CountingKnob;
    knob->box.pos = Vec(10, 330);
    knob->box.size = Vec(20, 20);
    f.panel().addChild(knob);
    const Vec centre = f.centerOf(knob);

    f.click(centre);
    EXPECT_EQ(knob->actions, 1);
    f.click(centre, GLFW_MOUSE_BUTTON_RIGHT);  // the context menu, not a click on the value
    EXPECT_EQ(knob->actions, 1);
    f.drag(centre, Vec(0, -100));
    EXPECT_EQ(knob->actions, 1);
}
