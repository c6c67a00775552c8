#include "rack/ui/Menu.hpp"

#include "rack/ui/MenuEntry.hpp"

namespace rack::ui {

Menu::Menu() {
    box.size = math::Vec(0, 0);
}

Menu::~Menu() {
    setChildMenu(nullptr);
}

void Menu::setChildMenu(Menu* menu) {
    if (childMenu) {
        if (childMenu->parent) childMenu->parent->removeChild(childMenu);
        delete childMenu;
        childMenu = nullptr;
    }
    if (menu) {
        childMenu = menu;
        menu->parentMenu = this;
        if (parent) parent->addChild(menu);
    }
}

void Menu::step() {
    Widget::step();
    float width = 0.f, y = 0.f;
    for (Widget* child : children) {
        if (!child->visible) continue;
        child->box.pos = math::Vec(0, y);
        y += child->box.size.y;
        width = std::fmax(width, child->box.size.x);
    }
    for (Widget* child : children) child->box.size.x = width;
    box.size = math::Vec(width, y);
    // Keep the whole menu inside the overlay.
    if (parent && std::isfinite(parent->box.size.x) && parent->box.size.x > 0.f)
        box = box.nudge(parent->box.zeroPos());
}

void Menu::draw(const DrawArgs& args) {
    bndMenuBackground(args.vg, 0.0, 0.0, box.size.x, box.size.y, cornerFlags);
    Widget::draw(args);
}

void Menu::onHoverScroll(const HoverScrollEvent& e) {
    // A menu taller than the interface scrolls.
    if (!parent || box.size.y <= parent->box.size.y) {
        OpaqueWidget::onHoverScroll(e);
        return;
    }
    box.pos.y = math::clamp(box.pos.y + e.scrollDelta.y, parent->box.size.y - box.size.y, 0.f);
    e.consume(this);
}

bool Menu::isUndoEntry(const widget::Widget* entry) const {
    if (undoModuleId < 0) return false;
    size_t index = 0;
    for (const widget::Widget* child : children) {
        if (child == entry) return index >= firstUndoEntry;
        ++index;
    }
    return false;
}

}  // namespace rack::ui
