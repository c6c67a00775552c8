#pragma once
// Ready-made menus and menu items.
#include <functional>
#include <string>
#include <vector>

#include "rack/ui/Menu.hpp"
#include "rack/ui/MenuItem.hpp"
#include "rack/ui/MenuLabel.hpp"
#include "rack/ui/MenuOverlay.hpp"
#include "rack/ui/MenuSeparator.hpp"

#define CHECKMARK_STRING "✔"
#define CHECKMARK(_cond) ((_cond) ? CHECKMARK_STRING : "")
#define RIGHT_ARROW "▸"

namespace rack::ui {

/** Where menus open: the scene when there is one, else a root of the host's own. */
widget::Widget* menuRoot();
/** Mouse position in the menu root. */
math::Vec menuMousePos();

}  // namespace rack::ui

namespace rack {

/** A new menu at the mouse, in a new overlay on top of the interface. */
template <class TMenu = ui::Menu>
TMenu* createMenu() {
    TMenu* menu = new TMenu;
    menu->box.pos = ui::menuMousePos();
    auto* overlay = new ui::MenuOverlay;
    overlay->addChild(menu);
    widget::Widget* root = ui::menuRoot();
    overlay->box = root->box.zeroPos();
    root->addChild(overlay);
    return menu;
}

template <class TMenuLabel = ui::MenuLabel>
TMenuLabel* createMenuLabel(std::string text) {
    TMenuLabel* label = new TMenuLabel;
    label->text = std::move(text);
    return label;
}

template <class TMenuItem = ui::MenuItem>
TMenuItem* createMenuItem(std::string text, std::string rightText = "") {
    TMenuItem* item = new TMenuItem;
    item->text = std::move(text);
    item->rightText = std::move(rightText);
    return item;
}

/** An item that calls `action` when clicked. With `alwaysConsume` the menu stays open. */
template <class TMenuItem = ui::MenuItem>
ui::MenuItem* createMenuItem(std::string text, std::string rightText, std::function<void()> action,
                             bool disabled = false, bool alwaysConsume = false) {
    struct Item : TMenuItem {
        std::function<void()> action;
        bool alwaysConsume = false;
        void onAction(const widget::Widget::ActionEvent& e) override {
            // The action may rebuild the menu and so delete this item: run a copy and touch no member
            // afterwards.
            bool consume = alwaysConsume;
            if (auto run = action) run();
            if (consume) e.consume(this);
        }
    };
    Item* item = createMenuItem<Item>(std::move(text), std::move(rightText));
    item->action = std::move(action);
    item->disabled = disabled;
    item->alwaysConsume = alwaysConsume;
    return item;
}

/** An item with a check mark while `checked()` holds. */
template <class TMenuItem = ui::MenuItem>
ui::MenuItem* createCheckMenuItem(std::string text, std::string rightText, std::function<bool()> checked,
                                  std::function<void()> action, bool disabled = false,
                                  bool alwaysConsume = false) {
    struct Item : TMenuItem {
        std::string rightTextPrefix;
        std::function<bool()> checked;
        std::function<void()> action;
        bool alwaysConsume = false;
        void step() override {
            this->rightText = this->rightTextPrefix;
            if (checked && checked()) {
                if (!this->rightTextPrefix.empty()) this->rightText += "  ";
                this->rightText += CHECKMARK_STRING;
            }
            TMenuItem::step();
        }
        void onAction(const widget::Widget::ActionEvent& e) override {
            // The action may rebuild the menu and so delete this item: run a copy and touch no member
            // afterwards.
            bool consume = alwaysConsume;
            if (auto run = action) run();
            if (consume) e.consume(this);
        }
    };
    Item* item = createMenuItem<Item>(std::move(text));
    item->rightTextPrefix = std::move(rightText);
    item->checked = std::move(checked);
    item->action = std::move(action);
    item->disabled = disabled;
    item->alwaysConsume = alwaysConsume;
    item->step();
    return item;
}

/** An item that toggles a boolean through a getter and a setter, showing a check mark when on. */
template <class TMenuItem = ui::MenuItem>
ui::MenuItem* createBoolMenuItem(std::string text, std::string rightText, std::function<bool()> getter,
                                 std::function<void(bool)> setter, bool disabled = false,
                                 bool alwaysConsume = false) {
    return createCheckMenuItem<TMenuItem>(
        std::move(text), std::move(rightText), getter, [getter, setter]() { setter(!getter()); }, disabled,
        alwaysConsume);
}

/** An item that toggles a boolean variable. */
template <typename T>
ui::MenuItem* createBoolPtrMenuItem(std::string text, std::string rightText, T* ptr) {
    return createBoolMenuItem(
        std::move(text), std::move(rightText), [=]() { return ptr ? bool(*ptr) : false; },
        [=](bool value) {
            if (ptr) *ptr = value;
        });
}

/** An item that opens a submenu filled by `createMenu` each time it opens. */
template <class TMenuItem = ui::MenuItem>
ui::MenuItem* createSubmenuItem(std::string text, std::string rightText,
                                std::function<void(ui::Menu* menu)> createMenu, bool disabled = false) {
    struct Item : TMenuItem {
        std::function<void(ui::Menu* menu)> createMenu;
        ui::Menu* createChildMenu() override {
            ui::Menu* menu = new ui::Menu;
            if (createMenu) createMenu(menu);
            return menu;
        }
    };
    Item* item = createMenuItem<Item>(std::move(text));
    item->rightText = rightText.empty() ? std::string(RIGHT_ARROW) : rightText + "  " RIGHT_ARROW;
    item->createMenu = std::move(createMenu);
    item->disabled = disabled;
    return item;
}

/** An item whose submenu picks one of `labels`; the current one (getter) is checked and its label
 * shown as the right text. */
template <class TMenuItem = ui::MenuItem>
ui::MenuItem* createIndexSubmenuItem(std::string text, std::vector<std::string> labels,
                                     std::function<size_t()> getter, std::function<void(size_t val)> setter,
                                     bool disabled = false, bool alwaysConsume = false) {
    struct Item : TMenuItem {
        std::function<size_t()> getter;
        std::function<void(size_t)> setter;
        std::vector<std::string> labels;
        bool alwaysConsume = false;
        void step() override {
            size_t current = getter ? getter() : 0;
            std::string label = current < labels.size() ? labels[current] : "";
            this->rightText = label.empty() ? std::string(RIGHT_ARROW) : label + "  " RIGHT_ARROW;
            TMenuItem::step();
        }
        ui::Menu* createChildMenu() override {
            ui::Menu* menu = new ui::Menu;
            auto get = getter;
            auto set = setter;
            for (size_t i = 0; i < labels.size(); i++) {
                menu->addChild(createCheckMenuItem(
                    labels[i], "", [get, i]() { return get && get() == i; },
                    [set, i]() {
                        if (set) set(i);
                    },
                    false, alwaysConsume));
            }
            return menu;
        }
    };
    Item* item = createMenuItem<Item>(std::move(text));
    item->labels = std::move(labels);
    item->getter = std::move(getter);
    item->setter = std::move(setter);
    item->disabled = disabled;
    item->alwaysConsume = alwaysConsume;
    item->step();
    return item;
}

/** An index submenu over an integer or enum variable. */
template <typename T>
ui::MenuItem* createIndexPtrSubmenuItem(std::string text, std::vector<std::string> labels, T* ptr) {
    return createIndexSubmenuItem(
        std::move(text), std::move(labels), [=]() { return ptr ? static_cast<size_t>(*ptr) : 0; },
        [=](size_t index) {
            if (ptr) *ptr = static_cast<T>(index);
        });
}

}  // namespace rack
