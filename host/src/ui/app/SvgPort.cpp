#include "rack/app/SvgPort.hpp"

#include "rack/settings.hpp"

namespace rack::app {

SvgPort::SvgPort() {
    fb = new widget::FramebufferWidget;
    addChild(fb);
    shadow = new CircularShadow;
    fb->addChild(shadow);
    shadow->blurRadius = 1.f;
    sw = new widget::SvgWidget;
    fb->addChild(sw);
}

void SvgPort::setSvg(std::shared_ptr<window::Svg> svg) {
    sw->setSvg(svg);
    fb->box.size = sw->box.size;
    box.size = sw->box.size;
    shadow->box.size = sw->box.size;
    shadow->box.pos = math::Vec(0, sw->box.size.y * 0.1f);
    fb->setDirty();
}

void ThemedSvgPort::setSvg(std::shared_ptr<window::Svg> light, std::shared_ptr<window::Svg> dark) {
    lightSvg = std::move(light);
    darkSvg = std::move(dark);
    SvgPort::setSvg(settings::preferDarkPanels && darkSvg ? darkSvg : lightSvg);
}

void ThemedSvgPort::step() {
    auto wanted = settings::preferDarkPanels && darkSvg ? darkSvg : lightSvg;
    if (wanted && sw->svg != wanted) SvgPort::setSvg(wanted);
    SvgPort::step();
}

}  // namespace rack::app
