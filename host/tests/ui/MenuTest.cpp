// Menus as widget trees: made by the helpers, laid out, clicked through the event path.
#include <gtest/gtest.h>

#include <functional>

#include <rack.hpp>
#include <zazivi/ContextScope.hpp>

#include "PanelPicture.hpp"

using rack::math::Vec;

namespace {

/** An interface of its own for menus: scene, events, history. */
struct MenuScene {
    rack::engine::Engine engine;
    rack::history::State history;
    rack::window::Window window;
    rack::widget::EventState events;
    rack::app::Scene* scene = new rack::app::Scene;
    rack::Context context{&engine, &history, scene, &events, &window};
    zazivi::ContextScope scope{&context};
    MenuScene() { events.rootWidget = scene; }
    ~MenuScene() { delete scene; }
    void clickAt(rack::widget::Widget* w) {
        Vec c = w->getAbsoluteOffset(w->box.size.div(2));
        events.handleHover(c, Vec());
        events.handleButton(c, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        events.handleButton(c, GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0);
        scene->step();
    }
    bool open(rack::ui::Menu* m) {
        return m->parent && !m->parent->requestedDelete && m->parent->parent == scene;
    }
};

}  // namespace

TEST(Menu, LaysEntriesOutTopToBottomAtTheWidestWidth) {
    MenuScene s;
    s.events.mousePos = Vec(30, 40);
    rack::ui::Menu* menu = rack::createMenu();
    menu->addChild(rack::createMenuLabel("Heading"));
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createMenuItem("A much longer item text", "Ctrl+X"));
    s.scene->step();
    EXPECT_EQ(menu->box.pos, Vec(30, 40));  // opens at the mouse
    ASSERT_EQ(menu->children.size(), 3u);
    float y = 0.f;
    for (rack::widget::Widget* child : menu->children) {
        EXPECT_EQ(child->box.pos.y, y);
        EXPECT_EQ(child->box.size.x, menu->box.size.x);
        y += child->box.size.y;
    }
    EXPECT_EQ(menu->box.size.y, y);
    EXPECT_EQ(zazivi::ui::menuTree(menu), "Heading\n----\nA much longer item text [Ctrl+X]\n");
}

TEST(Menu, ItemActionsRunAndCloseUnlessConsumed) {
    MenuScene s;
    int runs = 0;
    rack::ui::Menu* menu = rack::createMenu();
    auto* stay = rack::createMenuItem(
        "Stay", "", [&] { runs++; }, false, true);
    auto* go = rack::createMenuItem("Go", "", [&] { runs += 10; });
    menu->addChild(stay);
    menu->addChild(go);
    s.scene->step();
    s.clickAt(stay);
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(s.open(menu));
    s.clickAt(go);
    EXPECT_EQ(runs, 11);
    // The overlay went at the step after the click.
    EXPECT_TRUE(std::none_of(s.scene->children.begin(), s.scene->children.end(),
                             [](auto* w) { return dynamic_cast<rack::ui::MenuOverlay*>(w) != nullptr; }));
}

TEST(Menu, AnItemMayRebuildItsOwnMenuFromItsAction) {
    MenuScene s;
    rack::ui::Menu* menu = rack::createMenu();
    int rebuilds = 0;
    std::function<void()> rebuild = [&] {
        rebuilds++;
        // Deletes the item being clicked, with the action running.
        menu->clearChildren();
        menu->addChild(rack::createMenuItem("Again", "", rebuild, false, true));
    };
    menu->addChild(rack::createMenuItem("Refresh", "", rebuild, false, true));
    s.scene->step();
    s.clickAt(menu->children.front());
    s.clickAt(menu->children.front());
    EXPECT_EQ(rebuilds, 2);
    EXPECT_TRUE(s.open(menu));
    EXPECT_EQ(zazivi::ui::menuTree(menu), "Again\n");
}

TEST(Menu, ClickingOutsideClosesIt) {
    MenuScene s;
    s.events.mousePos = Vec(100, 100);
    rack::ui::Menu* menu = rack::createMenu();
    menu->addChild(rack::createMenuItem("Item"));
    s.scene->step();
    s.events.handleButton(Vec(5, 5), GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    s.scene->step();
    EXPECT_TRUE(s.scene->children.size() == 1u);  // only the rack view is left
}

TEST(Menu, SubmenusOpenOnHoverAndIndexItemsPick) {
    MenuScene s;
    int mode = 1;
    bool flag = false;
    rack::ui::Menu* menu = rack::createMenu();
    auto* modes = rack::createIndexPtrSubmenuItem("Mode", {"Slow", "Fast", "Wild"}, &mode);
    menu->addChild(modes);
    menu->addChild(rack::createBoolPtrMenuItem("Flag", "", &flag));
    menu->addChild(rack::createSubmenuItem(
        "More", "", [](rack::ui::Menu* sub) { sub->addChild(rack::createMenuLabel("inside")); }));
    s.scene->step();
    EXPECT_EQ(zazivi::ui::menuTree(menu),
              "Mode [Fast  ▸]\n  Slow\n  Fast [✔]\n  Wild\nFlag\nMore [▸]\n  inside\n");

    s.events.handleHover(modes->getAbsoluteOffset(Vec(5, 5)), Vec());
    s.scene->step();
    ASSERT_NE(menu->childMenu, nullptr);
    EXPECT_EQ(menu->activeEntry, modes);
    EXPECT_EQ(menu->childMenu->box.pos.x, menu->box.pos.x + menu->box.size.x);
    auto* wild = dynamic_cast<rack::ui::MenuItem*>(menu->childMenu->children.back());
    ASSERT_NE(wild, nullptr);
    s.clickAt(wild);
    EXPECT_EQ(mode, 2);

    rack::ui::Menu* again = rack::createMenu();
    auto* flagItem = rack::createBoolPtrMenuItem("Flag", "", &flag);
    again->addChild(flagItem);
    s.scene->step();
    s.clickAt(flagItem);
    EXPECT_TRUE(flag);
}

TEST(Menu, TextFieldEditsAndSlidersMoveTheirQuantity) {
    MenuScene s;
    rack::ui::TextField field;
    field.setText("hello");
    field.cursor = 1;
    field.selection = 4;
    field.insertText("EY");
    EXPECT_EQ(field.text, "hEYo");
    EXPECT_EQ(field.cursor, 3);
    // Text replaced from outside leaves the cursor past its end: reading the selection still works.
    field.selectAll();
    field.text = "x";
    EXPECT_EQ(field.getSelectedText(), "x");

    struct Q : rack::Quantity {
        float v = 0.5f;
        void setValue(float x) override { v = std::fmin(std::fmax(x, 0.f), 1.f); }
        float getValue() override { return v; }
        float getDefaultValue() override { return 0.25f; }
    } q;
    auto* slider = new rack::ui::Slider;
    slider->quantity = &q;
    slider->box = rack::math::Rect(0, 0, 200, 20);
    s.scene->addChild(slider);
    s.events.handleButton(Vec(50, 10), GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0, 1.0);
    s.events.handleHover(Vec(150, 10), Vec(100, 0));
    s.events.handleButton(Vec(150, 10), GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 0, 1.0);
    EXPECT_NEAR(q.v, 0.6f, 1e-6f);
    s.events.handleButton(Vec(150, 10), GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0, 1.1);
    EXPECT_FLOAT_EQ(q.v, 0.25f);  // double click resets
}
