#include "rack/app/Knob.hpp"

#include "rack/context.hpp"
#include "rack/window/Window.hpp"

namespace rack::app {

void Knob::initParamQuantity() {
    ParamWidget::initParamQuantity();
    if (engine::ParamQuantity* pq = getParamQuantity()) {
        if (snap) pq->snapEnabled = true;
    }
}

void Knob::onDragStart(const DragStartEvent& e) {
    if (e.button != GLFW_MOUSE_BUTTON_LEFT) return;
    if (engine::ParamQuantity* pq = getParamQuantity()) {
        oldValue_ = dragValue_ = pq->getValue();
    }
    distDragged_ = 0.f;
    e.consume(this);
}

void Knob::onDragEnd(const DragEndEvent& e) {
    if (e.button != GLFW_MOUSE_BUTTON_LEFT) return;
    if (engine::ParamQuantity* pq = getParamQuantity())
        pushParamChange(pq, oldValue_, pq->getValue(), "move knob");
    constexpr float kClickTravel = 16.f;
    if (distDragged_ < kClickTravel) {
        widget::EventContext context;
        ActionEvent action;
        action.context = &context;
        onAction(action);
    }
}

void Knob::onDragMove(const DragMoveEvent& e) {
    if (e.button != GLFW_MOUSE_BUTTON_LEFT) return;
    distDragged_ += std::hypot(e.mouseDelta.x, e.mouseDelta.y);
    engine::ParamQuantity* pq = getParamQuantity();
    if (!pq) return;
    float range = pq->isBounded() ? pq->getRange() : 2.f;
    float pixels = horizontal ? e.mouseDelta.x : -e.mouseDelta.y;
    float delta = KNOB_SENSITIVITY * pixels * speed * range;
    window::Window* w = contextGet()->window;
    int mods = w ? w->getMods() : 0;
    if ((mods & RACK_MOD_MASK) == RACK_MOD_CTRL) delta /= 16.f;
    // The drag keeps its own unsnapped value, so a snapping knob moves once enough travel added up.
    dragValue_ += delta;
    if (pq->isBounded()) dragValue_ = math::clampSafe(dragValue_, pq->getMinValue(), pq->getMaxValue());
    pq->setValue(dragValue_);
}

}  // namespace rack::app
