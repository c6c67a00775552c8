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
    fitHandleToArt();
    fb->setDirty();
}

void SvgSlider::setHandleSvg(std::shared_ptr<window::Svg> svg) {
    handle->setSvg(svg);
    handle->box.pos = maxHandlePos;
    fitHandleToArt();
    fb->setDirty();
}

void SvgSlider::fitHandleToArt() {
    if (handlePosSet_) return;
    const math::Vec room = box.size.minus(handle->box.size);
    if (horizontal) {
        minHandlePos = math::Vec(0.f, room.y / 2.f);
        maxHandlePos = math::Vec(room.x, room.y / 2.f);
    } else {
        minHandlePos = math::Vec(room.x / 2.f, room.y);
        maxHandlePos = math::Vec(room.x / 2.f, 0.f);
    }
    ChangeEvent e;
    onChange(e);
}

void SvgSlider::setHandlePos(math::Vec minPos, math::Vec maxPos) {
    handlePosSet_ = true;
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
