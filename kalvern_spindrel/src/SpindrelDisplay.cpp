#include "SpindrelDisplay.hpp"

SpindrelDisplay::SpindrelDisplay(rack::math::Vec position, rack::math::Vec size) {
    box.pos = position;
    box.size = size;
}

void SpindrelDisplay::setContent(rack::widget::Widget* widget) {
    content = widget;
    addChild(widget);
}

void SpindrelDisplay::draw(const DrawArgs&) {}

void SpindrelDisplay::drawLayer(const DrawArgs& args, int layer) {
    if (layer != 1 || !content) return;
    nvgGlobalTint(args.vg, nvgRGBAf(1.f, 1.f, 1.f, 1.f));
    drawChild(content, args);
}
