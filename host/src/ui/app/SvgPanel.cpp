#include "rack/app/SvgPanel.hpp"

#include "rack/settings.hpp"

namespace rack::app {

void PanelBorder::draw(const DrawArgs& args) {
    nvgBeginPath(args.vg);
    nvgRect(args.vg, 0.5f, 0.5f, box.size.x - 1.f, box.size.y - 1.f);
    nvgStrokeColor(args.vg, nvgRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    nvgStrokeWidth(args.vg, 1.f);
    nvgStroke(args.vg);
}

SvgPanel::SvgPanel() {
    fb = new widget::FramebufferWidget;
    addChild(fb);
    sw = new widget::SvgWidget;
    fb->addChild(sw);
    panelBorder = new PanelBorder;
    fb->addChild(panelBorder);
}

void SvgPanel::step() {
    Widget::step();
}

void SvgPanel::setBackground(std::shared_ptr<window::Svg> s) {
    if (s == svg) return;
    svg = s;
    sw->setSvg(s);
    // Missing art leaves the panel at the size it had.
    if (s && s->handle) {
        fb->box.size = sw->box.size.round();
        box.size = fb->box.size;
    } else {
        sw->box.size = box.size;
        fb->box.size = box.size;
    }
    panelBorder->box.size = fb->box.size;
    fb->setDirty();
}

void ThemedSvgPanel::setBackground(std::shared_ptr<window::Svg> light, std::shared_ptr<window::Svg> dark) {
    lightSvg = std::move(light);
    darkSvg = std::move(dark);
    SvgPanel::setBackground(settings::preferDarkPanels && darkSvg ? darkSvg : lightSvg);
}

void ThemedSvgPanel::step() {
    auto wanted = settings::preferDarkPanels && darkSvg ? darkSvg : lightSvg;
    if (wanted && wanted != svg) SvgPanel::setBackground(wanted);
    SvgPanel::step();
}

}  // namespace rack::app
