#include "rack/ui/MenuOverlay.hpp"

namespace rack::ui {

void MenuOverlay::step() {
    if (parent) box = parent->box.zeroPos();
    Widget::step();
}

void MenuOverlay::draw(const DrawArgs& args) {
    if (bgColor.a > 0.f) {
        nvgBeginPath(args.vg);
        nvgRect(args.vg, 0, 0, box.size.x, box.size.y);
        nvgFillColor(args.vg, bgColor);
        nvgFill(args.vg);
    }
    Widget::draw(args);
}

void MenuOverlay::onButton(const ButtonEvent& e) {
    OpaqueWidget::onButton(e);
    if (e.getTarget() == this && e.action == GLFW_PRESS) {
        ActionEvent a;
        onAction(a);
    }
}

void MenuOverlay::onHoverKey(const HoverKeyEvent& e) {
    OpaqueWidget::onHoverKey(e);
    if (e.isConsumed()) return;
    if (e.action == GLFW_PRESS && e.key == GLFW_KEY_ESCAPE) {
        ActionEvent a;
        onAction(a);
        e.consume(this);
    }
}

void MenuOverlay::onAction(const ActionEvent&) {
    requestDelete();
}

}  // namespace rack::ui
