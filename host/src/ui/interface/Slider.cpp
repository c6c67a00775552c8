#include "rack/ui/Slider.hpp"

#include <blendish.h>

#include "rack/context.hpp"
#include "rack/widget/EventState.hpp"

namespace rack::ui {

namespace {
// Fraction of the range per pixel of mouse movement.
constexpr float kSensitivity = 0.001f;
}  // namespace

Slider::Slider() {
    box.size.y = BND_WIDGET_HEIGHT;
}

void Slider::draw(const DrawArgs& args) {
    widget::EventState* events = contextGet()->event;
    BNDwidgetState state = BND_DEFAULT;
    if (events && events->hoveredWidget == this) state = BND_HOVER;
    if (events && events->draggedWidget == this) state = BND_ACTIVE;
    float progress = quantity ? quantity->getScaledValue() : 0.f;
    std::string text = quantity ? quantity->getString() : "";
    bndSlider(args.vg, 0.0, 0.0, box.size.x, box.size.y, BND_CORNER_NONE, state, progress, text.c_str(),
              nullptr);
}

void Slider::onDragStart(const DragStartEvent& e) {
    if (e.button != GLFW_MOUSE_BUTTON_LEFT) return;
    e.consume(this);
}

void Slider::onDragMove(const DragMoveEvent& e) {
    if (e.button != GLFW_MOUSE_BUTTON_LEFT || !quantity) return;
    float delta = kSensitivity * e.mouseDelta.x;
    quantity->moveScaledValue(delta);
}

void Slider::onDragEnd(const DragEndEvent&) {}

void Slider::onDoubleClick(const DoubleClickEvent& e) {
    if (quantity) quantity->reset();
    e.consume(this);
}

}  // namespace rack::ui
