#include "rack/app/SvgKnob.hpp"

namespace rack::app {

SvgKnob::SvgKnob() {
    fb = new widget::FramebufferWidget;
    addChild(fb);
    shadow = new CircularShadow;
    fb->addChild(shadow);
    shadow->box.size = math::Vec();
    tw = new widget::TransformWidget;
    fb->addChild(tw);
    sw = new widget::SvgWidget;
    tw->addChild(sw);
}

void SvgKnob::setSvg(std::shared_ptr<window::Svg> svg) {
    if (svg == sw->svg) return;
    sw->setSvg(svg);
    tw->box.size = sw->box.size;
    fb->box.size = sw->box.size;
    box.size = sw->box.size;
    shadow->box.size = sw->box.size;
    // The light falls from above: the shadow sits a little lower.
    shadow->box.pos = math::Vec(0, sw->box.size.y * 0.1f);
    fb->setDirty();
}

void SvgKnob::onChange(const ChangeEvent& e) {
    if (engine::ParamQuantity* pq = getParamQuantity()) {
        float value = pq->getValue();
        float angle;
        if (pq->isBounded())
            angle = math::rescale(value, pq->getMinValue(), pq->getMaxValue(), minAngle, maxAngle);
        else
            angle = math::rescale(value, -1.f, 1.f, minAngle, maxAngle);
        angle = std::fmod(angle, 2.f * static_cast<float>(M_PI));
        tw->identity();
        math::Vec center = sw->box.getCenter();
        tw->translate(center);
        tw->rotate(angle);
        tw->translate(center.neg());
        fb->setDirty();
    }
    Knob::onChange(e);
}

}  // namespace rack::app
