#include "rack/app/CircularShadow.hpp"

namespace rack::app {

void CircularShadow::drawLayer(const DrawArgs& args, int layer) {
    if (layer != -1 || opacity <= 0.f || box.size.x <= 0.f) return;
    math::Vec c = box.size.div(2);
    float r = box.size.x / 2.f;
    NVGcolor inner = nvgRGBAf(0, 0, 0, opacity);
    NVGcolor outer = nvgRGBAf(0, 0, 0, 0);
    nvgBeginPath(args.vg);
    nvgRect(args.vg, -blurRadius, -blurRadius, box.size.x + 2 * blurRadius, box.size.y + 2 * blurRadius);
    nvgFillPaint(args.vg, nvgRadialGradient(args.vg, c.x, c.y, r - blurRadius, r + blurRadius, inner, outer));
    nvgFill(args.vg);
}

}  // namespace rack::app
