#include "rack/app/LightWidget.hpp"

#include "rack/color.hpp"
#include "rack/settings.hpp"

namespace rack::app {

void LightWidget::draw(const DrawArgs& args) {
    drawBackground(args);
    Widget::draw(args);
}

void LightWidget::drawLayer(const DrawArgs& args, int layer) {
    if (layer == 1) {
        drawLight(args);
        drawHalo(args);
    }
    Widget::drawLayer(args, layer);
}

void LightWidget::drawBackground(const DrawArgs& args) {
    float radius = std::fmin(box.size.x, box.size.y) / 2.f;
    if (radius <= 0.f || (bgColor.a <= 0.f && borderColor.a <= 0.f)) return;
    nvgBeginPath(args.vg);
    nvgCircle(args.vg, box.size.x / 2.f, box.size.y / 2.f, radius);
    if (bgColor.a > 0.f) {
        nvgFillColor(args.vg, bgColor);
        nvgFill(args.vg);
    }
    if (borderColor.a > 0.f) {
        nvgStrokeWidth(args.vg, 0.5f);
        nvgStrokeColor(args.vg, borderColor);
        nvgStroke(args.vg);
    }
}

void LightWidget::drawLight(const DrawArgs& args) {
    float radius = std::fmin(box.size.x, box.size.y) / 2.f;
    if (radius <= 0.f || color.a <= 0.f) return;
    nvgBeginPath(args.vg);
    nvgCircle(args.vg, box.size.x / 2.f, box.size.y / 2.f, radius);
    nvgFillColor(args.vg, color);
    nvgFill(args.vg);
}

void LightWidget::drawHalo(const DrawArgs& args) {
    if (settings::haloBrightness <= 0.f || color.a <= 0.f) return;
    float radius = std::fmin(box.size.x, box.size.y) / 2.f;
    if (radius <= 0.f) return;
    // The glow reaches a few radii out, never more than 15 px past the lamp.
    float oradius = radius + std::fmin(radius * 4.f, 15.f);
    math::Vec c = box.size.div(2);
    NVGcolor icol = color::mult(color, settings::haloBrightness);
    NVGcolor ocol = nvgRGBAf(0, 0, 0, 0);
    nvgBeginPath(args.vg);
    nvgRect(args.vg, c.x - oradius, c.y - oradius, 2 * oradius, 2 * oradius);
    nvgFillPaint(args.vg, nvgRadialGradient(args.vg, c.x, c.y, radius, oradius, icol, ocol));
    nvgGlobalCompositeBlendFunc(args.vg, NVG_ONE_MINUS_DST_COLOR, NVG_ONE);
    nvgFill(args.vg);
    nvgGlobalCompositeOperation(args.vg, NVG_SOURCE_OVER);
}

}  // namespace rack::app
