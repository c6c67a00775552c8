#include "rack/app/SvgScrew.hpp"

#include "rack/settings.hpp"

namespace rack::app {

SvgScrew::SvgScrew() {
    fb = new widget::FramebufferWidget;
    addChild(fb);
    sw = new widget::SvgWidget;
    fb->addChild(sw);
}

void SvgScrew::setSvg(std::shared_ptr<window::Svg> svg) {
    sw->setSvg(svg);
    fb->box.size = sw->box.size;
    box.size = sw->box.size;
    fb->setDirty();
}

void ThemedSvgScrew::setSvg(std::shared_ptr<window::Svg> light, std::shared_ptr<window::Svg> dark) {
    lightSvg = std::move(light);
    darkSvg = std::move(dark);
    SvgScrew::setSvg(settings::preferDarkPanels && darkSvg ? darkSvg : lightSvg);
}

void ThemedSvgScrew::step() {
    auto wanted = settings::preferDarkPanels && darkSvg ? darkSvg : lightSvg;
    if (wanted && sw->svg != wanted) SvgScrew::setSvg(wanted);
    SvgScrew::step();
}

}  // namespace rack::app
