// Events travel to the topmost widget under the mouse; opaque widgets take them, transparent ones
// let them through; drags, double clicks, hover and selection follow the host's rules.
#include <gtest/gtest.h>

#include <rack.hpp>

using rack::math::Vec;
using rack::widget::EventState;
using rack::widget::Widget;

namespace {

struct Recorder : rack::widget::OpaqueWidget {
    std::vector<std::string>* log;
    std::string name;
    Recorder(std::vector<std::string>* l, std::string n, rack::math::Rect b) : log(l), name(std::move(n)) {
        box = b;
    }
    void note(const std::string& what) { log->push_back(name + ":" + what); }
    void onButton(const ButtonEvent& e) override {
        OpaqueWidget::onButton(e);
        if (e.getTarget() == this) note("button");
    }
    void onEnter(const EnterEvent&) override { note("enter"); }
    void onLeave(const LeaveEvent&) override { note("leave"); }
    void onDragStart(const DragStartEvent&) override { note("dragstart"); }
    void onDragMove(const DragMoveEvent& e) override {
        note("dragmove " + std::to_string(static_cast<int>(e.mouseDelta.y)));
    }
    void onDragEnd(const DragEndEvent&) override { note("dragend"); }
    void onDragDrop(const DragDropEvent& e) override {
        note(std::string("drop from ") + static_cast<Recorder*>(e.origin)->name);
    }
    void onDoubleClick(const DoubleClickEvent&) override { note("double"); }
    void onSelect(const SelectEvent&) override { note("select"); }
    void onDeselect(const DeselectEvent&) override { note("deselect"); }
    void onSelectKey(const SelectKeyEvent& e) override {
        note("key " + std::to_string(e.key));
        e.consume(this);
    }
};

struct Tree {
    std::vector<std::string> log;
    Widget root;
    EventState events;
    Recorder* back;
    Recorder* front;
    Tree() {
        root.box.size = Vec(100, 100);
        back = new Recorder(&log, "back", rack::math::Rect(0, 0, 100, 100));
        front = new Recorder(&log, "front", rack::math::Rect(10, 10, 20, 20));
        root.addChild(back);
        back->addChild(front);
        events.rootWidget = &root;
    }
};

}  // namespace

TEST(EventState, TopmostOpaqueWidgetTakesTheClickAndTransparentOnesPassIt) {
    Tree t;
    EXPECT_TRUE(t.events.handleButton(Vec(15, 15), GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0));
    EXPECT_EQ(t.log, (std::vector<std::string>{"front:button", "front:dragstart", "front:select"}));
    t.log.clear();
    t.events.handleButton(Vec(15, 15), GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    EXPECT_EQ(t.log, (std::vector<std::string>{"front:button", "front:drop from front", "front:dragend"}));

    // A transparent cover over the front widget does not hide it.
    auto* cover = new rack::widget::TransparentWidget;
    cover->box = rack::math::Rect(0, 0, 100, 100);
    t.root.addChild(cover);
    t.log.clear();
    t.events.handleButton(Vec(50, 50), GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0, 10.0);
    EXPECT_EQ(t.log.front(), "back:button");
    // An invisible widget takes nothing.
    t.front->hide();
    t.log.clear();
    t.events.handleButton(Vec(15, 15), GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0, 20.0);
    EXPECT_EQ(t.log.front(), "back:button");
}

TEST(EventState, HoverEntersAndLeavesAndDragsMoveTheDraggedWidget) {
    Tree t;
    t.events.handleHover(Vec(15, 15), Vec());
    t.events.handleHover(Vec(50, 50), Vec());
    EXPECT_EQ(t.log, (std::vector<std::string>{"front:enter", "front:leave", "back:enter"}));
    t.log.clear();
    t.events.handleButton(Vec(15, 15), GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    t.events.handleHover(Vec(15, 5), Vec(0, -10));
    // While dragging, the hovered widget does not change.
    EXPECT_EQ(t.events.hoveredWidget, t.back);
    t.events.handleButton(Vec(60, 60), GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    std::vector<std::string> expected = {"front:button",       "front:dragstart", "front:select",
                                         "front:dragmove -10", "back:button",     "back:drop from front",
                                         "front:dragend"};
    EXPECT_EQ(t.log, expected);
}

TEST(EventState, DoubleClicksNeedTwoQuickPressesOnOneWidget) {
    Tree t;
    auto press = [&](Vec pos, double time) {
        t.events.handleButton(pos, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0, time);
        t.events.handleButton(pos, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0, time);
    };
    press(Vec(15, 15), 1.0);
    press(Vec(15, 15), 1.2);
    press(Vec(15, 15), 2.0);  // too late after the last double click's pair
    press(Vec(50, 50), 2.1);  // another widget
    int doubles = static_cast<int>(std::count(t.log.begin(), t.log.end(), "front:double"));
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(std::count(t.log.begin(), t.log.end(), "back:double"), 0);
}

TEST(EventState, KeysGoToTheSelectedWidgetFirstAndForgottenWidgetsAreDropped) {
    Tree t;
    t.events.handleButton(Vec(15, 15), GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    t.events.handleButton(Vec(15, 15), GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
    t.log.clear();
    EXPECT_TRUE(t.events.handleKey(Vec(50, 50), GLFW_KEY_A, 0, GLFW_PRESS, 0));
    EXPECT_EQ(t.log, (std::vector<std::string>{"front:key 65"}));
    // Removing a widget clears every pointer the event state had to it.
    EventState* saved = rack::contextGet()->event;
    rack::contextGet()->event = &t.events;
    t.back->removeChild(t.front);
    EXPECT_EQ(t.events.selectedWidget, nullptr);
    EXPECT_EQ(t.events.draggedWidget, nullptr);
    delete t.front;
    rack::contextGet()->event = saved;
}
