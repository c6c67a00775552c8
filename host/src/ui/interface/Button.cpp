#include "rack/ui/Button.hpp"

#include <blendish.h>

#include "rack/context.hpp"
#include "rack/widget/EventState.hpp"

namespace rack::ui {

namespace {
BNDwidgetState buttonState(widget::Widget* w) {
    widget::EventState* events = contextGet()->event;
    if (events && events->draggedWidget == w) return BND_ACTIVE;
    if (events && events->hoveredWidget == w) return BND_HOVER;
    return BND_DEFAULT;
}
}  // namespace

Button::Button() {
    box.size.y = BND_WIDGET_HEIGHT;
}

void Button::draw(const DrawArgs& args) {
    bndToolButton(args.vg, 0.0, 0.0, box.size.x, box.size.y, BND_CORNER_NONE, buttonState(this), -1,
                  text.c_str());
}

void Button::onDragStart(const DragStartEvent& e) {
    if (e.button != GLFW_MOUSE_BUTTON_LEFT) return;
    if (quantity) quantity->setMax();
}

void Button::onDragEnd(const DragEndEvent& e) {
    if (e.button != GLFW_MOUSE_BUTTON_LEFT) return;
    if (quantity) quantity->setMin();
}

void Button::onDragDrop(const DragDropEvent& e) {
    if (e.origin != this || e.button != GLFW_MOUSE_BUTTON_LEFT) return;
    widget::EventContext c;
    ActionEvent a;
    a.context = &c;
    onAction(a);
}

void ChoiceButton::draw(const DrawArgs& args) {
    bndChoiceButton(args.vg, 0.0, 0.0, box.size.x, box.size.y, BND_CORNER_NONE, buttonState(this), -1,
                    text.c_str());
}

}  // namespace rack::ui
