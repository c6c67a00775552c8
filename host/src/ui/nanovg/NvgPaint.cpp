// Colours and paints of the drawing API, and how a paint becomes a Cairo source.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "NvgContext.hpp"

namespace {

// NaN goes to 0, so that no NaN reaches the integer pixel conversions.
float clamp01(float v) {
    return !(v > 0.f) ? 0.f : (v > 1.f ? 1.f : v);
}

float hue(float h, float m1, float m2) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (h < 1.0f / 6.0f) return m1 + (m2 - m1) * h * 6.0f;
    if (h < 3.0f / 6.0f) return m2;
    if (h < 4.0f / 6.0f) return m1 + (m2 - m1) * (2.0f / 3.0f - h) * 6.0f;
    return m1;
}

NVGpaint colorPaint(NVGcolor c) {
    NVGpaint p;
    std::memset(&p, 0, sizeof(p));
    nvgTransformIdentity(p.xform);
    p.innerColor = c;
    p.outerColor = c;
    p.kind = NVG_PAINT_COLOR;
    return p;
}

/** Signed distance from a rounded rectangle centred on the origin. */
float roundedRectDistance(float px, float py, float ex, float ey, float r) {
    float ex2 = ex - r, ey2 = ey - r;
    float dx = std::fabs(px) - ex2, dy = std::fabs(py) - ey2;
    float outside = std::hypot(std::fmax(dx, 0.f), std::fmax(dy, 0.f));
    return std::fmin(std::fmax(dx, dy), 0.f) + outside - r;
}

void addStop(cairo_pattern_t* p, double offset, NVGcolor c) {
    cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a);
}

}  // namespace

extern "C" {

NVGcolor nvgRGB(unsigned char r, unsigned char g, unsigned char b) {
    return nvgRGBA(r, g, b, 255);
}
NVGcolor nvgRGBf(float r, float g, float b) {
    return nvgRGBAf(r, g, b, 1.f);
}
NVGcolor nvgRGBA(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    return nvgRGBAf(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
}
NVGcolor nvgRGBAf(float r, float g, float b, float a) {
    NVGcolor c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}
NVGcolor nvgTransRGBA(NVGcolor c, unsigned char a) {
    c.a = a / 255.f;
    return c;
}
NVGcolor nvgTransRGBAf(NVGcolor c, float a) {
    c.a = a;
    return c;
}
NVGcolor nvgLerpRGBA(NVGcolor c0, NVGcolor c1, float u) {
    u = clamp01(u);
    NVGcolor c;
    for (int i = 0; i < 4; i++) c.rgba[i] = c0.rgba[i] * (1 - u) + c1.rgba[i] * u;
    return c;
}
NVGcolor nvgHSL(float h, float s, float l) {
    return nvgHSLA(h, s, l, 255);
}
NVGcolor nvgHSLA(float h, float s, float l, unsigned char a) {
    h = std::fmod(h, 1.0f);
    if (h < 0.0f) h += 1.0f;
    s = clamp01(s);
    l = clamp01(l);
    float m2 = l <= 0.5f ? (l * (1 + s)) : (l + s - l * s);
    float m1 = 2 * l - m2;
    NVGcolor c;
    c.r = clamp01(hue(h + 1.0f / 3.0f, m1, m2));
    c.g = clamp01(hue(h, m1, m2));
    c.b = clamp01(hue(h - 1.0f / 3.0f, m1, m2));
    c.a = a / 255.0f;
    return c;
}

void nvgStrokeColor(NVGcontext* ctx, NVGcolor color) {
    ctx->state().stroke = colorPaint(color);
}
// A paint is fixed to the transform in force when it is set: later transforms move the shapes
// drawn with it, not the paint.
void nvgStrokePaint(NVGcontext* ctx, NVGpaint paint) {
    nvgTransformMultiply(paint.xform, ctx->state().xform);
    ctx->state().stroke = paint;
}
void nvgFillColor(NVGcontext* ctx, NVGcolor color) {
    ctx->state().fill = colorPaint(color);
}
void nvgFillPaint(NVGcontext* ctx, NVGpaint paint) {
    nvgTransformMultiply(paint.xform, ctx->state().xform);
    ctx->state().fill = paint;
}

// A linear paint's frame maps the unit x axis onto the segment from start to end.
NVGpaint nvgLinearGradient(NVGcontext*, float sx, float sy, float ex, float ey, NVGcolor icol,
                           NVGcolor ocol) {
    NVGpaint p = colorPaint(icol);
    p.outerColor = ocol;
    p.kind = NVG_PAINT_LINEAR;
    float dx = ex - sx, dy = ey - sy;
    if (std::hypot(dx, dy) < 1e-4f) {
        dx = 1e-4f;
        dy = 0.f;
    }
    p.xform[0] = dx;
    p.xform[1] = dy;
    p.xform[2] = -dy;
    p.xform[3] = dx;
    p.xform[4] = sx;
    p.xform[5] = sy;
    return p;
}

NVGpaint nvgRadialGradient(NVGcontext*, float cx, float cy, float inr, float outr, NVGcolor icol,
                           NVGcolor ocol) {
    NVGpaint p = colorPaint(icol);
    p.outerColor = ocol;
    p.kind = NVG_PAINT_RADIAL;
    p.xform[4] = cx;
    p.xform[5] = cy;
    float r = (inr + outr) * 0.5f;
    p.radius = r;
    p.extent[0] = p.extent[1] = r;
    p.feather = std::fmax(1.f, outr - inr);
    return p;
}

NVGpaint nvgBoxGradient(NVGcontext*, float x, float y, float w, float h, float r, float f, NVGcolor icol,
                        NVGcolor ocol) {
    NVGpaint p = colorPaint(icol);
    p.outerColor = ocol;
    p.kind = NVG_PAINT_BOX;
    p.xform[4] = x + w * 0.5f;
    p.xform[5] = y + h * 0.5f;
    p.extent[0] = w * 0.5f;
    p.extent[1] = h * 0.5f;
    p.radius = r;
    p.feather = std::fmax(1.f, f);
    return p;
}

NVGpaint nvgImagePattern(NVGcontext*, float cx, float cy, float w, float h, float angle, int image,
                         float alpha) {
    NVGpaint p = colorPaint(nvgRGBAf(1, 1, 1, alpha));
    p.kind = NVG_PAINT_IMAGE;
    nvgTransformRotate(p.xform, angle);
    p.xform[4] = cx;
    p.xform[5] = cy;
    p.extent[0] = w;
    p.extent[1] = h;
    p.image = image;
    return p;
}

}  // extern "C"

void NVGcontext::setSource(const NVGpaint& paint, const float* deviceToUser) {
    const zazivi::ui::NvgState& s = state();
    NVGcolor inner = zazivi::ui::applyAlphaTint(s, paint.innerColor);
    NVGcolor outer = zazivi::ui::applyAlphaTint(s, paint.outerColor);
    // Pattern space -> user space: the paint's own frame (already in device space), then device
    // space back to Cairo's user space.
    float xf[6];
    std::memcpy(xf, paint.xform, sizeof(xf));
    nvgTransformMultiply(xf, deviceToUser);
    cairo_pattern_t* pattern = nullptr;
    switch (paint.kind) {
        case NVG_PAINT_LINEAR:
            pattern = cairo_pattern_create_linear(0, 0, 1, 0);
            addStop(pattern, 0, inner);
            addStop(pattern, 1, outer);
            break;
        case NVG_PAINT_RADIAL: {
            double inr = std::fmax(0.f, paint.radius - paint.feather * 0.5f);
            double outr = paint.radius + paint.feather * 0.5f;
            pattern = cairo_pattern_create_radial(0, 0, inr, 0, 0, outr);
            addStop(pattern, 0, inner);
            addStop(pattern, 1, outer);
            break;
        }
        case NVG_PAINT_BOX: {
            // Cairo has no rounded-box gradient: rasterise it over the paint's reach into an image.
            float margin = paint.feather;
            // Sizes are bounded before they become integers: a huge or NaN box must not overflow.
            auto side = [margin](float extent) {
                float v = std::ceil(2.f * (extent + margin)) + 2.f;
                return v >= 2.f ? static_cast<int>(std::fmin(v, 4096.f)) : 2;
            };
            int w = side(paint.extent[0]);
            int h = side(paint.extent[1]);
            cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            unsigned char* data = cairo_image_surface_get_data(img);
            int stride = cairo_image_surface_get_stride(img);
            float ox = w * 0.5f, oy = h * 0.5f;
            for (int j = 0; j < h; j++) {
                auto* row = reinterpret_cast<uint32_t*>(data + j * stride);
                for (int i = 0; i < w; i++) {
                    float d = roundedRectDistance(i + 0.5f - ox, j + 0.5f - oy, paint.extent[0],
                                                  paint.extent[1], paint.radius);
                    float t = clamp01((d + paint.feather * 0.5f) / paint.feather);
                    NVGcolor c = nvgLerpRGBA(inner, outer, t);
                    auto ch = [&](float v) { return static_cast<uint32_t>(clamp01(v) * c.a * 255.f + 0.5f); };
                    row[i] = (static_cast<uint32_t>(clamp01(c.a) * 255.f + 0.5f) << 24) | (ch(c.r) << 16) |
                             (ch(c.g) << 8) | ch(c.b);
                }
            }
            cairo_surface_mark_dirty(img);
            pattern = cairo_pattern_create_for_surface(img);
            cairo_surface_destroy(img);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            float shift[6] = {1, 0, 0, 1, -ox, -oy};
            nvgTransformMultiply(shift, xf);
            std::memcpy(xf, shift, sizeof(xf));
            break;
        }
        case NVG_PAINT_IMAGE: {
            auto it = images.find(paint.image);
            if (it == images.end()) {
                cairo_set_source_rgba(cr, 0, 0, 0, 0);
                return;
            }
            cairo_surface_t* img = it->second;
            int iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
            pattern = cairo_pattern_create_for_surface(img);
            float scale[6] = {paint.extent[0] / std::max(iw, 1), 0, 0,
                              paint.extent[1] / std::max(ih, 1), 0, 0};
            nvgTransformMultiply(scale, xf);
            std::memcpy(xf, scale, sizeof(xf));
            if (drawingLog) drawingLog->images.push_back({iw, ih, zazivi::ui::averageScale(xf)});
            break;
        }
        default:
            cairo_set_source_rgba(cr, inner.r, inner.g, inner.b, inner.a);
            return;
    }
    if (paint.kind != NVG_PAINT_IMAGE && paint.kind != NVG_PAINT_BOX)
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // A paint without area or with NaN in it paints nothing; Cairo would otherwise take the broken
    // pattern as an error of the whole context and draw nothing more.
    bool usable = zazivi::ui::isDrawableTransform(xf);
    if (usable) {
        float inv[6];
        nvgTransformInverse(inv, xf);
        cairo_matrix_t m = zazivi::ui::toCairoMatrix(inv);
        cairo_pattern_set_matrix(pattern, &m);
    }
    if (usable && cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS)
        cairo_set_source(cr, pattern);
    else
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_pattern_destroy(pattern);
}
