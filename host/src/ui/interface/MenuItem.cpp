#include "rack/ui/MenuItem.hpp"

#include "MeasureContext.hpp"
#include "rack/context.hpp"
#include "rack/ui/MenuOverlay.hpp"
#include "rack/widget/EventState.hpp"
#include "rack/window/Window.hpp"

namespace rack::ui {

namespace {
// Room between the text and the right text.
constexpr float kRightTextGap = 10.f;
}  // namespace

void MenuItem::step() {
    NVGcontext* vg = zazivi::ui::measureContext();
    float width = bndLabelWidth(vg, -1, text.c_str());
    if (!rightText.empty()) width += kRightTextGap + bndLabelWidth(vg, -1, rightText.c_str());
    box.size.x = width;
    Widget::step();
}

void MenuItem::draw(const DrawArgs& args) {
    BNDwidgetState state = BND_DEFAULT;
    auto* parentMenu = dynamic_cast<Menu*>(parent);
    widget::EventState* events = contextGet()->event;
    if (parentMenu && parentMenu->activeEntry == this)
        state = BND_ACTIVE;
    else if (events && events->hoveredWidget == this)
        state = BND_HOVER;
    if (disabled)
        bndMenuLabel(args.vg, 0.0, 0.0, box.size.x, box.size.y, -1, text.c_str());
    else
        bndMenuItem(args.vg, 0.0, 0.0, box.size.x, box.size.y, state, -1, text.c_str());
    if (!rightText.empty()) {
        float x = box.size.x - bndLabelWidth(args.vg, -1, rightText.c_str());
        const BNDtheme* theme = bndGetTheme();
        NVGcolor color = (state == BND_DEFAULT || disabled) ? theme->menuTheme.textColor
                                                            : theme->menuTheme.textSelectedColor;
        bndIconLabelValue(args.vg, x, 0.0, box.size.x, box.size.y, -1, color, BND_LEFT, BND_LABEL_FONT_SIZE,
                          rightText.c_str(), nullptr);
    }
}

void MenuItem::onEnter(const EnterEvent&) {
    auto* parentMenu = dynamic_cast<Menu*>(parent);
    if (!parentMenu) return;
    parentMenu->activeEntry = nullptr;
    Menu* child = disabled ? nullptr : createChildMenu();
    if (child) {
        parentMenu->activeEntry = this;
        child->box.pos = parent->box.pos.plus(box.getTopRight());
    }
    parentMenu->setChildMenu(child);
}

void MenuItem::onDragDrop(const DragDropEvent& e) {
    if (e.origin != this || disabled) return;
    // Ctrl-click runs the action and keeps the menu open.
    int mods = contextGet()->window ? contextGet()->window->getMods() : 0;
    doAction((mods & RACK_MOD_MASK) == RACK_MOD_CTRL);
}

void MenuItem::doAction(bool consume) {
    if (disabled) return;
    widget::EventContext c;
    ActionEvent e;
    e.context = &c;
    if (consume) e.consume(this);
    // The overlay is looked up first: the action may replace this item's menu.
    MenuOverlay* overlay = getAncestorOfType<MenuOverlay>();
    onAction(e);
    if (!c.target && overlay) overlay->requestDelete();
}

}  // namespace rack::ui
