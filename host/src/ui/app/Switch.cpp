#include "rack/app/Switch.hpp"

namespace rack::app {

void Switch::initParamQuantity() {
    ParamWidget::initParamQuantity();
    if (engine::ParamQuantity* pq = getParamQuantity()) {
        pq->snapEnabled = true;
        if (momentary) {
            pq->resetEnabled = false;
            pq->randomizeEnabled = false;
        }
    }
}

void Switch::onDoubleClick(const DoubleClickEvent& e) {
    e.consume(this);
}

void Switch::onDragStart(const DragStartEvent& e) {
    if (e.button != GLFW_MOUSE_BUTTON_LEFT) return;
    e.consume(this);
    engine::ParamQuantity* pq = getParamQuantity();
    if (!pq) return;
    if (momentary) {
        pq->setValue(pq->getMaxValue());
        return;
    }
    float oldValue = pq->getValue();
    float newValue = oldValue + 1.f;
    if (newValue > pq->getMaxValue()) newValue = pq->getMinValue();
    pq->setValue(newValue);
    pushParamChange(pq, oldValue, pq->getValue(), "move switch");
}

void Switch::onDragEnd(const DragEndEvent& e) {
    if (e.button != GLFW_MOUSE_BUTTON_LEFT) return;
    engine::ParamQuantity* pq = getParamQuantity();
    if (pq && momentary) pq->setValue(pq->getMinValue());
}

}  // namespace rack::app
