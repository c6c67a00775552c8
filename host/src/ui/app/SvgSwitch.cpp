#include "rack/app/SvgSwitch.hpp"

#include <cmath>

namespace rack::app {

SvgSwitch::SvgSwitch() {
    fb = new widget::FramebufferWidget;
    addChild(fb);
    shadow = new CircularShadow;
    fb->addChild(shadow);
    shadow->box.size = math::Vec();
    sw = new widget::SvgWidget;
    fb->addChild(sw);
}

void SvgSwitch::addFrame(std::shared_ptr<window::Svg> svg) {
    frames.push_back(svg);
    if (frames.size() == 1) {
        sw->setSvg(svg);
        box.size = sw->box.size;
        fb->box.size = sw->box.size;
        shadow->box.size = sw->box.size;
        shadow->box.pos = math::Vec(0, sw->box.size.y * 0.1f);
        fb->setDirty();
    }
}

void SvgSwitch::showFrame(size_t index) {
    if (frames.empty()) return;
    index = std::min(index, frames.size() - 1);
    if (sw->svg != frames[index]) {
        sw->setSvg(frames[index]);
        fb->setDirty();
    }
}

void SvgSwitch::onChange(const ChangeEvent& e) {
    engine::ParamQuantity* pq = getParamQuantity();
    if (!latch && pq && !frames.empty()) {
        float index = std::round(pq->getValue() - pq->getMinValue());
        showFrame(index > 0.f ? static_cast<size_t>(index) : 0);
    }
    Switch::onChange(e);
}

void SvgSwitch::onDragStart(const DragStartEvent& e) {
    Switch::onDragStart(e);
    if (latch && e.button == GLFW_MOUSE_BUTTON_LEFT) showFrame(1);
}

void SvgSwitch::onDragEnd(const DragEndEvent& e) {
    Switch::onDragEnd(e);
    if (latch && e.button == GLFW_MOUSE_BUTTON_LEFT) showFrame(0);
}

}  // namespace rack::app
