#include "rack/app/SvgSlider.hpp"

namespace rack::app {

SvgSlider::SvgSlider() {
    fb = new widget::FramebufferWidget;
    addChild(fb);
    background = new widget::SvgWidget;
    fb->addChild(background);
    handle = new widget::SvgWidget;
    fb->addChild(handle);
    speed = 2.f;
}

void SvgSlider::setBackgroundSvg(std::shared_ptr<window::Svg> svg) {
    background->setSvg(svg);
    fb->box.size = background->box.size;
    box.size = background->box.size;
    fb->setDirty();
}

void SvgSlider::setHandleSvg(std::shared_ptr<window::Svg> svg) {
    handle->setSvg(svg);
    handle->box.pos = maxHandlePos;
    fb->setDirty();
}

void SvgSlider::setHandlePos(math::Vec minPos, math::Vec maxPos) {
    minHandlePos = minPos;
    maxHandlePos = maxPos;
    ChangeEvent e;
    onChange(e);
}

void SvgSlider::setHandlePosCentered(math::Vec minPos, math::Vec maxPos) {
    setHandlePos(minPos.minus(handle->box.size.div(2)), maxPos.minus(handle->box.size.div(2)));
}

void SvgSlider::onChange(const ChangeEvent& e) {
    if (engine::ParamQuantity* pq = getParamQuantity()) {
        float v = pq->getScaledValue();
        handle->box.pos = minHandlePos.crossfade(maxHandlePos, v);
        fb->setDirty();
    }
    SliderKnob::onChange(e);
}

}  // namespace rack::app
