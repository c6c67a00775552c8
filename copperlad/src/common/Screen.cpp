#include "common/Screen.hpp"

#include "common/Finite.hpp"
#include "common/TableIndex.hpp"

#include <cmath>

namespace shapeui {

using copperlad::clampFinite;
using copperlad::finiteOr0;

namespace {

constexpr float kBackgroundR = 12.f / 255.f;
constexpr float kBackgroundG = 14.f / 255.f;
constexpr float kBackgroundB = 16.f / 255.f;

struct Boost {
    float amount = 0.525f;
    std::array<float, 256> curve{};
    float maxSaturation = 1.65625f;  // 1 + 1.25 * amount

    Boost() {
        const float exponent = 1.525f;  // 1 + amount
        for (int i = 0; i < 256; ++i) {
            float t = i * 0.003921569f;
            float fi = static_cast<float>(i);
            if (fi < 25.499998f) {
                curve[i] = 25.5f * std::pow(10.f * t, exponent);
            } else if (fi > 254.99998f) {
                curve[i] = 255.f;
            } else {
                float u = 1.f + (0.1f - t) * 1.1111112f;
                curve[i] = 255.f * (0.1f + 0.9f * (1.f - std::pow(u, exponent)));
            }
        }
    }
};

// Built once, on the first call; every call is on the drawing thread.
const Boost& boost() {
    static const Boost table;
    return table;
}

struct NvgPen {
    NVGcontext* vg;
    void moveTo(float x, float y) { nvgMoveTo(vg, x, y); }
    void lineTo(float x, float y) { nvgLineTo(vg, x, y); }
};

float luminance(float r, float g, float b) {
    float y = 0.7152f * g;
    y += 0.2126f * r;
    y += 0.0722f * b;
    return y;
}

}  // namespace

const std::array<float, 256>& luminanceCurve() {
    return boost().curve;
}

void Screen::draw(const DrawArgs& args) {
    nvgBeginPath(args.vg);
    nvgRoundedRect(args.vg, 0.f, 0.f, box.size.x, box.size.y, radius * kPxPerMm);
    nvgFillColor(args.vg, screenColor(nvgRGB(12, 14, 16)));
    nvgFill(args.vg);
}

void Screen::drawLayer(const DrawArgs& args, int layer) {
    if (layer == 1) {
        nvgScissor(args.vg, 0.f, 0.f, box.size.x, box.size.y);
        drawScreen(args.vg);
        nvgResetScissor(args.vg);
    }
    rack::widget::Widget::drawLayer(args, layer);
}

NVGcolor screenColor(NVGcolor color) {
    const Boost& b = boost();
    float r = color.r, g = color.g, bl = color.b;
    if (color.a < 1.f) {
        // The one fused operation of the mapping: compositing over the background.
        r = std::fma(r - kBackgroundR, color.a, kBackgroundR);
        g = std::fma(g - kBackgroundG, color.a, kBackgroundG);
        bl = std::fma(bl - kBackgroundB, color.a, kBackgroundB);
    }
    auto quantise = [](float c) { return static_cast<int>(std::lround(std::clamp(c, 0.f, 1.f) * 255.f)); };
    int qr = quantise(r), qg = quantise(g), qb = quantise(bl);
    if (b.amount == 0.f) return nvgRGB(qr, qg, qb);

    float R = static_cast<float>(qr), G = static_cast<float>(qg), B = static_cast<float>(qb);
    float y = luminance(R, G, B);
    if (y > 0.f) {
        int k = copperlad::tableIndex(y, 254);
        float target = b.curve[k] + (b.curve[k + 1] - b.curve[k]) * (y - static_cast<float>(k));
        float gain = std::min(target / y, 255.f / std::max({R, G, B}));
        R *= gain;
        G *= gain;
        B *= gain;
        y = luminance(R, G, B);
    }
    float s = b.maxSaturation;
    for (float c : {R, G, B}) {
        if (c > y + 0.001f)
            s = std::min(s, (255.f - y) / (c - y));
        else if (c < y - 0.001f)
            s = std::min(s, y / (y - c));
    }
    s = std::max(s, 1.f);
    auto out = [&](float c) {
        float o = y + (c - y) * s;
        if (o < -0.5f) return 0;
        if (o > 254.5f) return 255;
        return static_cast<int>(o + 0.5f);
    };
    return nvgRGB(out(R), out(G), out(B));
}

void fontSize(NVGcontext* vg, float size) {
    nvgFontSize(vg, size <= 12.f ? size * 0.6666667f : size);
}

std::shared_ptr<rack::window::Font> loadFont() {
    if (!APP || !APP->window) return nullptr;
    return APP->window->loadFont(rack::asset::system("res/fonts/ShareTechMono-Regular.ttf"));
}

void drawGrid(NVGcontext* vg, float x, float y, float w, float h) {
    NVGcolor color = screenColor(nvgRGB(29, 34, 39));
    for (int i = 0; i <= 4; ++i) {
        float ly = y + i * h / 4.f;
        nvgBeginPath(vg);
        nvgMoveTo(vg, x, ly);
        nvgLineTo(vg, x + w, ly);
        nvgStrokeWidth(vg, i == 2 ? 0.7381890f : 0.3543307f);
        nvgStrokeColor(vg, color);
        nvgStroke(vg);
    }
}

void drawTrace(NVGcontext* vg, const float* values, int count, float x, float y, float w, float h,
               const TraceStyle& style) {
    if (count <= 1) return;
    nvgBeginPath(vg);
    NvgPen pen{vg};
    tracePath(pen, values, count, x, y, w, h, style);
    nvgLineJoin(vg, NVG_ROUND);
    nvgStrokeWidth(vg, style.width * kPxPerMm);
    nvgStrokeColor(vg, screenColor(style.color));
    nvgStroke(vg);
}

float traceAt(const float* values, int count, float position, bool wrap) {
    // fminf gives 1 for a NaN position, so it reads as the end of the table.
    float p = std::fmax(std::fmin(position, 1.f), 0.f);
    if (wrap) {
        float q = count * p;
        int i = copperlad::tableIndex(q, count - 1);
        int j = (i + 1) % count;
        return values[i] + (values[j] - values[i]) * (q - static_cast<float>(i));
    }
    float q = (count - 1) * p;
    int i = copperlad::tableIndex(q, count - 2);
    return values[i] + (values[i + 1] - values[i]) * (q - static_cast<float>(i));
}

void drawPlayhead(NVGcontext* vg, float x, float y, float w, float h, float phase, float value) {
    float p = clampFinite(phase, 0.f, 1.f, 0.f);
    float v = finiteOr0(value);
    float px = x + w * p;
    nvgBeginPath(vg);
    nvgMoveTo(vg, px, y);
    nvgLineTo(vg, px, y + h);
    nvgStrokeWidth(vg, 0.4429134f);
    nvgStrokeColor(vg, screenColor(nvgRGBA(230, 232, 235, 153)));
    nvgStroke(vg);
    nvgBeginPath(vg);
    nvgCircle(vg, px, y + h / 2.f - std::clamp(v, -1.f, 1.f) * h / 2.f, 2.0669291f);
    nvgFillColor(vg, screenColor(nvgRGB(255, 255, 255)));
    nvgFill(vg);
}

}  // namespace shapeui
