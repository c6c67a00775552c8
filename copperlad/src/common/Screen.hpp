#pragma once
// The drawing kit every screen of the plug-in uses: a screen base, the one colour mapping all
// screen colours pass through, a font, a grid, value traces, a table reader and a playhead.
#include "common/Finite.hpp"

#include <rack.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace shapeui {

/** Pixels per millimetre (75 / 25.4). */
inline constexpr float kPxPerMm = 2.952756f;

/** A rounded dark box whose content is drawn on the light layer, clipped to the box. */
struct Screen : rack::app::LedDisplay {
    float radius = 0.f;  // corner radius, mm

    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;
    virtual void drawScreen(NVGcontext* vg) = 0;
};

struct TraceStyle {
    NVGcolor color;
    float width;       // mm
    float limit;       // values are clamped to +-limit; +-1 reaches the box's edges
    float dash;        // mm; 0 or less draws a solid trace
    float gap;         // mm
    float dashOffset;  // mm into the dash pattern
    bool wrap;         // the values are one cycle: a last segment returns to the first value
    bool leadIn;       // solid only: start with a vertical from the last value's level
    bool close;        // solid only: end with a vertical to the first value's level
};

/** The opaque colour a screen shows for `color`: composited over the screen background, then
 * pushed along a fixed S-curve of luminance with the hue kept and the saturation raised. */
NVGcolor screenColor(NVGcolor color);
/** The luminance curve, 0..255 in and out, shared by every colour mapping of the plug-in. */
const std::array<float, 256>& luminanceCurve();

void fontSize(NVGcontext* vg, float size);
std::shared_ptr<rack::window::Font> loadFont();
void drawGrid(NVGcontext* vg, float x, float y, float w, float h);
void drawTrace(NVGcontext* vg, const float* values, int count, float x, float y, float w, float h,
               const TraceStyle& style);
float traceAt(const float* values, int count, float position, bool wrap);
void drawPlayhead(NVGcontext* vg, float x, float y, float w, float h, float phase, float value);

/** The pen moves of a trace, separate from nanovg so the geometry can be checked: `pen` takes
 * moveTo(x, y) and lineTo(x, y). */
template <class Pen>
void tracePath(Pen& pen, const float* values, int count, float x, float y, float w, float h,
               const TraceStyle& style) {
    if (count <= 1) return;
    const int segments = style.wrap ? count : count - 1;
    const int points = segments + 1;
    auto level = [&](int index) {
        float v = values[index % count];
        v = copperlad::finiteOr0(v);
        v = std::clamp(v, -style.limit, style.limit);
        return y + h / 2.f - v * h / 2.f;
    };
    auto pointX = [&](int i) { return x + i * w / segments; };

    if (style.dash <= 0.f) {
        if (style.leadIn && !style.wrap) {
            pen.moveTo(x, level(count - 1));
            pen.lineTo(pointX(0), level(0));
        } else {
            pen.moveTo(pointX(0), level(0));
        }
        for (int i = 1; i < points; ++i) pen.lineTo(pointX(i), level(i));
        if (style.close && !style.wrap) pen.lineTo(pointX(count - 1), level(0));
        return;
    }

    const float dash = style.dash * kPxPerMm;
    const float gap = style.gap * kPxPerMm;
    const float period = dash + gap;
    const float phase = std::fmod(std::max(style.dashOffset * kPxPerMm, 0.f), period);
    bool down = dash > phase;
    float left = down ? dash - phase : period - phase;

    float px = pointX(0), py = level(0);
    pen.moveTo(px, py);
    for (int i = 1; i < points; ++i) {
        float qx = pointX(i), qy = level(i);
        float length = std::hypot(qx - px, qy - py);
        float used = 0.f;
        while (left < length - used) {
            used += left;
            float t = length > 0.f ? used / length : 0.f;
            float sx = px + (qx - px) * t, sy = py + (qy - py) * t;
            if (down)
                pen.lineTo(sx, sy);
            else
                pen.moveTo(sx, sy);
            down = !down;
            left = down ? dash : gap;
        }
        left -= length - used;
        if (down) pen.lineTo(qx, qy);
        px = qx;
        py = qy;
    }
}

}  // namespace shapeui
