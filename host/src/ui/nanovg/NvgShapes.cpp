// Path building and the fill and stroke calls of the drawing API.
#include <cmath>

#include "NvgContext.hpp"

namespace {

const float kIdentity[6] = {1, 0, 0, 1, 0, 0};

// Control distance of a cubic Bezier quarter circle.
constexpr float kKappa = 0.5522847493f;

cairo_line_cap_t toCairoCap(int cap) {
    switch (cap) {
        case NVG_ROUND:
            return CAIRO_LINE_CAP_ROUND;
        case NVG_SQUARE:
            return CAIRO_LINE_CAP_SQUARE;
        default:
            return CAIRO_LINE_CAP_BUTT;
    }
}

cairo_line_join_t toCairoJoin(int join) {
    switch (join) {
        case NVG_ROUND:
            return CAIRO_LINE_JOIN_ROUND;
        case NVG_BEVEL:
            return CAIRO_LINE_JOIN_BEVEL;
        default:
            return CAIRO_LINE_JOIN_MITER;
    }
}

void drawPath(NVGcontext* ctx, bool fill) {
    if (ctx->path.empty()) return;
    const auto& s = ctx->state();
    cairo_t* cr = ctx->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    ctx->applyScissor();
    cairo_set_operator(cr, s.compositeOp);
    cairo_set_antialias(cr, s.antiAlias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    const NVGpaint& paint = fill ? s.fill : s.stroke;
    ctx->path.emit(cr, fill);
    if (fill) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        if (paint.kind == NVG_PAINT_IMAGE) {
            // An image pattern's alpha is a constant mask over the filled shape.
            cairo_clip(cr);
            ctx->setSource(paint, kIdentity);
            cairo_paint_with_alpha(cr, paint.innerColor.a * s.alpha * s.tint.a);
        } else {
            ctx->setSource(paint, kIdentity);
            cairo_fill(cr);
        }
    } else {
        float width = s.strokeWidth * zazivi::ui::averageScale(s.xform);
        width = std::fmin(std::fmax(width, 0.f), 200.f);
        if (width > 0.f) {
            cairo_set_line_width(cr, width);
            cairo_set_line_cap(cr, toCairoCap(s.lineCap));
            cairo_set_line_join(cr, toCairoJoin(s.lineJoin));
            cairo_set_miter_limit(cr, s.miterLimit);
            ctx->setSource(paint, kIdentity);
            cairo_stroke(cr);
        }
    }
    cairo_new_path(cr);
    cairo_restore(cr);
}

}  // namespace

extern "C" {

void nvgBeginPath(NVGcontext* ctx) {
    ctx->path.clear();
}

void nvgMoveTo(NVGcontext* ctx, float x, float y) {
    ctx->path.moveTo(ctx->state().xform, x, y);
}

void nvgLineTo(NVGcontext* ctx, float x, float y) {
    ctx->path.lineTo(ctx->state().xform, x, y);
}

void nvgBezierTo(NVGcontext* ctx, float c1x, float c1y, float c2x, float c2y, float x, float y) {
    ctx->path.bezierTo(ctx->state().xform, c1x, c1y, c2x, c2y, x, y);
}

void nvgQuadTo(NVGcontext* ctx, float cx, float cy, float x, float y) {
    // The last point is kept in device space; bring it back to the local frame.
    float inv[6], x0, y0;
    nvgTransformInverse(inv, ctx->state().xform);
    nvgTransformPoint(&x0, &y0, inv, ctx->path.lastX(), ctx->path.lastY());
    nvgBezierTo(ctx, x0 + 2.f / 3.f * (cx - x0), y0 + 2.f / 3.f * (cy - y0), x + 2.f / 3.f * (cx - x),
                y + 2.f / 3.f * (cy - y), x, y);
}

void nvgClosePath(NVGcontext* ctx) {
    ctx->path.close();
}

void nvgPathWinding(NVGcontext* ctx, int dir) {
    ctx->path.winding(dir);
}

void nvgArc(NVGcontext* ctx, float cx, float cy, float r, float a0, float a1, int dir) {
    const float twoPi = 2.f * static_cast<float>(M_PI);
    float da = a1 - a0;
    if (dir == NVG_CW) {
        if (std::fabs(da) >= twoPi) {
            da = twoPi;
        } else {
            while (da < 0.f) da += twoPi;
        }
    } else {
        if (std::fabs(da) >= twoPi) {
            da = -twoPi;
        } else {
            while (da > 0.f) da -= twoPi;
        }
    }
    // At most a quarter turn per cubic segment keeps the curve within a fraction of a pixel.
    int ndivs =
        std::max(1, std::min(5, static_cast<int>(std::fabs(da) / (static_cast<float>(M_PI) * 0.5f) + 0.5f)));
    float hda = (da / static_cast<float>(ndivs)) / 2.f;
    float kappa = std::fabs(4.f / 3.f * (1.f - std::cos(hda)) / std::sin(hda));
    if (dir == NVG_CCW) kappa = -kappa;
    if (!std::isfinite(kappa)) kappa = 0.f;
    float px = 0, py = 0, ptanx = 0, ptany = 0;
    for (int i = 0; i <= ndivs; i++) {
        float a = a0 + da * (static_cast<float>(i) / static_cast<float>(ndivs));
        float dx = std::cos(a), dy = std::sin(a);
        float x = cx + dx * r, y = cy + dy * r;
        float tanx = -dy * r * kappa, tany = dx * r * kappa;
        if (i == 0) {
            if (ctx->path.hasCurrentPoint())
                nvgLineTo(ctx, x, y);
            else
                nvgMoveTo(ctx, x, y);
        } else {
            nvgBezierTo(ctx, px + ptanx, py + ptany, x - tanx, y - tany, x, y);
        }
        px = x;
        py = y;
        ptanx = tanx;
        ptany = tany;
    }
}

void nvgArcTo(NVGcontext* ctx, float x1, float y1, float x2, float y2, float radius) {
    if (!ctx->path.hasCurrentPoint()) return;
    float inv[6], x0, y0;
    nvgTransformInverse(inv, ctx->state().xform);
    nvgTransformPoint(&x0, &y0, inv, ctx->path.lastX(), ctx->path.lastY());
    float d0x = x0 - x1, d0y = y0 - y1, d1x = x2 - x1, d1y = y2 - y1;
    float l0 = std::hypot(d0x, d0y), l1 = std::hypot(d1x, d1y);
    if (l0 < 1e-4f || l1 < 1e-4f || radius < 1e-4f) {
        nvgLineTo(ctx, x1, y1);
        return;
    }
    d0x /= l0;
    d0y /= l0;
    d1x /= l1;
    d1y /= l1;
    float a = std::acos(std::fmax(-1.f, std::fmin(1.f, d0x * d1x + d0y * d1y)));
    float d = radius / std::tan(a / 2.f);
    if (!std::isfinite(d) || d > 10000.f) {
        nvgLineTo(ctx, x1, y1);
        return;
    }
    float cross = d1x * d0y - d0x * d1y;
    float cx, cy, a0, a1;
    int dir;
    if (cross > 0.f) {
        cx = x1 + d0x * d + d0y * radius;
        cy = y1 + d0y * d + -d0x * radius;
        a0 = std::atan2(d0x, -d0y);
        a1 = std::atan2(-d1x, d1y);
        dir = NVG_CW;
    } else {
        cx = x1 + d0x * d + -d0y * radius;
        cy = y1 + d0y * d + d0x * radius;
        a0 = std::atan2(-d0x, d0y);
        a1 = std::atan2(d1x, -d1y);
        dir = NVG_CCW;
    }
    nvgArc(ctx, cx, cy, radius, a0, a1, dir);
}

void nvgRect(NVGcontext* ctx, float x, float y, float w, float h) {
    nvgMoveTo(ctx, x, y);
    nvgLineTo(ctx, x, y + h);
    nvgLineTo(ctx, x + w, y + h);
    nvgLineTo(ctx, x + w, y);
    nvgClosePath(ctx);
}

void nvgRoundedRect(NVGcontext* ctx, float x, float y, float w, float h, float r) {
    nvgRoundedRectVarying(ctx, x, y, w, h, r, r, r, r);
}

void nvgRoundedRectVarying(NVGcontext* ctx, float x, float y, float w, float h, float rtl, float rtr,
                           float rbr, float rbl) {
    if (rtl < 0.1f && rtr < 0.1f && rbr < 0.1f && rbl < 0.1f) {
        nvgRect(ctx, x, y, w, h);
        return;
    }
    float halfw = std::fabs(w) * 0.5f, halfh = std::fabs(h) * 0.5f;
    float sw = w < 0 ? -1.f : 1.f, sh = h < 0 ? -1.f : 1.f;
    auto rx = [&](float r) { return std::fmin(r, halfw) * sw; };
    auto ry = [&](float r) { return std::fmin(r, halfh) * sh; };
    float rxBL = rx(rbl), ryBL = ry(rbl), rxBR = rx(rbr), ryBR = ry(rbr);
    float rxTR = rx(rtr), ryTR = ry(rtr), rxTL = rx(rtl), ryTL = ry(rtl);
    const float k = 1.f - kKappa;
    nvgMoveTo(ctx, x, y + ryTL);
    nvgLineTo(ctx, x, y + h - ryBL);
    nvgBezierTo(ctx, x, y + h - ryBL * k, x + rxBL * k, y + h, x + rxBL, y + h);
    nvgLineTo(ctx, x + w - rxBR, y + h);
    nvgBezierTo(ctx, x + w - rxBR * k, y + h, x + w, y + h - ryBR * k, x + w, y + h - ryBR);
    nvgLineTo(ctx, x + w, y + ryTR);
    nvgBezierTo(ctx, x + w, y + ryTR * k, x + w - rxTR * k, y, x + w - rxTR, y);
    nvgLineTo(ctx, x + rxTL, y);
    nvgBezierTo(ctx, x + rxTL * k, y, x, y + ryTL * k, x, y + ryTL);
    nvgClosePath(ctx);
}

void nvgEllipse(NVGcontext* ctx, float cx, float cy, float rx, float ry) {
    nvgMoveTo(ctx, cx - rx, cy);
    nvgBezierTo(ctx, cx - rx, cy + ry * kKappa, cx - rx * kKappa, cy + ry, cx, cy + ry);
    nvgBezierTo(ctx, cx + rx * kKappa, cy + ry, cx + rx, cy + ry * kKappa, cx + rx, cy);
    nvgBezierTo(ctx, cx + rx, cy - ry * kKappa, cx + rx * kKappa, cy - ry, cx, cy - ry);
    nvgBezierTo(ctx, cx - rx * kKappa, cy - ry, cx - rx, cy - ry * kKappa, cx - rx, cy);
    nvgClosePath(ctx);
}

void nvgCircle(NVGcontext* ctx, float cx, float cy, float r) {
    nvgEllipse(ctx, cx, cy, r, r);
}

void nvgFill(NVGcontext* ctx) {
    drawPath(ctx, true);
}

void nvgStroke(NVGcontext* ctx) {
    drawPath(ctx, false);
}

}  // extern "C"
