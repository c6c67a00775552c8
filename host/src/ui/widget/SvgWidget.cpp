#include "rack/widget/SvgWidget.hpp"

namespace rack::widget {

void SvgWidget::wrap() {
    if (svg && svg->handle) box.size = svg->getSize();
}

void SvgWidget::setSvg(std::shared_ptr<window::Svg> s) {
    svg = std::move(s);
    wrap();
}

void SvgWidget::draw(const DrawArgs& args) {
    if (!svg) return;
    if (svg->handle) {
        svg->draw(args.vg);
        return;
    }
    // Missing art: an empty outlined box where the art would be, so the gap shows in pictures.
    nvgBeginPath(args.vg);
    nvgRect(args.vg, 0.5f, 0.5f, std::fmax(box.size.x - 1.f, 0.f), std::fmax(box.size.y - 1.f, 0.f));
    nvgStrokeColor(args.vg, nvgRGBA(128, 128, 128, 160));
    nvgStrokeWidth(args.vg, 1.f);
    nvgStroke(args.vg);
}

}  // namespace rack::widget
