#include "NvgContext.hpp"

#include <cmath>
#include <cstring>

using zazivi::ui::NvgState;

namespace zazivi::ui {

float averageScale(const float* t) {
    float sx = std::sqrt(t[0] * t[0] + t[2] * t[2]);
    float sy = std::sqrt(t[1] * t[1] + t[3] * t[3]);
    return (sx + sy) * 0.5f;
}

cairo_matrix_t toCairoMatrix(const float* t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t[0], t[1], t[2], t[3], t[4], t[5]);
    return m;
}

bool isDrawableTransform(const float* t) {
    cairo_matrix_t m = toCairoMatrix(t);
    return cairo_matrix_invert(&m) == CAIRO_STATUS_SUCCESS;
}

NVGcolor applyAlphaTint(const NvgState& s, NVGcolor c) {
    c.r *= s.tint.r;
    c.g *= s.tint.g;
    c.b *= s.tint.b;
    c.a *= s.tint.a * s.alpha;
    return c;
}

NVGcontext* createNvgContext(cairo_t* cr) {
    return new NVGcontext(cr);
}
void deleteNvgContext(NVGcontext* ctx) {
    delete ctx;
}
cairo_t* cairoOf(NVGcontext* ctx) {
    return ctx->cr;
}

float beginCairoDrawing(NVGcontext* ctx) {
    cairo_t* cr = ctx->cr;
    const NvgState& s = ctx->state();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    ctx->applyScissor();
    cairo_set_operator(cr, s.compositeOp);
    if (!isDrawableTransform(s.xform)) return 0.f;
    cairo_matrix_t m = toCairoMatrix(s.xform);
    cairo_set_matrix(cr, &m);
    return s.alpha * s.tint.a;
}

void endCairoDrawing(NVGcontext* ctx) {
    cairo_restore(ctx->cr);
}

namespace {

NvgState defaultState() {
    NvgState s;
    s.fill.kind = NVG_PAINT_COLOR;
    s.fill.innerColor = nvgRGBA(255, 255, 255, 255);
    s.fill.outerColor = s.fill.innerColor;
    nvgTransformIdentity(s.fill.xform);
    s.stroke.kind = NVG_PAINT_COLOR;
    s.stroke.innerColor = nvgRGBA(0, 0, 0, 255);
    s.stroke.outerColor = s.stroke.innerColor;
    nvgTransformIdentity(s.stroke.xform);
    return s;
}

}  // namespace
}  // namespace zazivi::ui

NVGcontext::NVGcontext(cairo_t* c) : cr(c) {
    states.push_back(zazivi::ui::defaultState());
}

NVGcontext::~NVGcontext() {
    for (auto& [id, surface] : images) cairo_surface_destroy(surface);
}

void NVGcontext::applyScissor() {
    const NvgState& s = state();
    if (s.scissorExtent[0] < 0.f) return;
    cairo_new_path(cr);
    if (zazivi::ui::isDrawableTransform(s.scissorXform)) {
        cairo_matrix_t m = zazivi::ui::toCairoMatrix(s.scissorXform);
        cairo_set_matrix(cr, &m);
        cairo_rectangle(cr, -s.scissorExtent[0], -s.scissorExtent[1], 2 * s.scissorExtent[0],
                        2 * s.scissorExtent[1]);
        cairo_identity_matrix(cr);
    }
    // A scissor without area (or set under a transform without one) lets nothing through.
    cairo_clip(cr);
}

extern "C" {

void nvgBeginFrame(NVGcontext* ctx, float, float, float) {
    ctx->states.assign(1, zazivi::ui::defaultState());
    ctx->path.clear();
}
void nvgCancelFrame(NVGcontext* ctx) {
    ctx->path.clear();
}
void nvgEndFrame(NVGcontext* ctx) {
    ctx->path.clear();
    cairo_surface_flush(cairo_get_target(ctx->cr));
}

void nvgSave(NVGcontext* ctx) {
    ctx->states.push_back(ctx->state());
}
void nvgRestore(NVGcontext* ctx) {
    if (ctx->states.size() > 1) ctx->states.pop_back();
}
void nvgReset(NVGcontext* ctx) {
    ctx->state() = zazivi::ui::defaultState();
}

void nvgShapeAntiAlias(NVGcontext* ctx, int enabled) {
    ctx->state().antiAlias = enabled != 0;
}
void nvgMiterLimit(NVGcontext* ctx, float limit) {
    ctx->state().miterLimit = limit;
}
void nvgStrokeWidth(NVGcontext* ctx, float size) {
    ctx->state().strokeWidth = size;
}
void nvgLineCap(NVGcontext* ctx, int cap) {
    ctx->state().lineCap = cap;
}
void nvgLineJoin(NVGcontext* ctx, int join) {
    ctx->state().lineJoin = join;
}
void nvgGlobalAlpha(NVGcontext* ctx, float alpha) {
    ctx->state().alpha = alpha;
}
void nvgGlobalTint(NVGcontext* ctx, NVGcolor tint) {
    ctx->state().tint = tint;
}
NVGcolor nvgGetGlobalTint(NVGcontext* ctx) {
    return ctx->state().tint;
}
void nvgAlpha(NVGcontext* ctx, float alpha) {
    ctx->state().tint.a = alpha;
}
void nvgTint(NVGcontext* ctx, NVGcolor tint) {
    NVGcolor& t = ctx->state().tint;
    for (int i = 0; i < 4; i++) t.rgba[i] *= tint.rgba[i];
}

void nvgGlobalCompositeOperation(NVGcontext* ctx, int op) {
    cairo_operator_t c = CAIRO_OPERATOR_OVER;
    switch (op) {
        case NVG_SOURCE_OVER:
            c = CAIRO_OPERATOR_OVER;
            break;
        case NVG_SOURCE_IN:
            c = CAIRO_OPERATOR_IN;
            break;
        case NVG_SOURCE_OUT:
            c = CAIRO_OPERATOR_OUT;
            break;
        case NVG_ATOP:
            c = CAIRO_OPERATOR_ATOP;
            break;
        case NVG_DESTINATION_OVER:
            c = CAIRO_OPERATOR_DEST_OVER;
            break;
        case NVG_DESTINATION_IN:
            c = CAIRO_OPERATOR_DEST_IN;
            break;
        case NVG_DESTINATION_OUT:
            c = CAIRO_OPERATOR_DEST_OUT;
            break;
        case NVG_DESTINATION_ATOP:
            c = CAIRO_OPERATOR_DEST_ATOP;
            break;
        case NVG_LIGHTER:
            c = CAIRO_OPERATOR_ADD;
            break;
        case NVG_COPY:
            c = CAIRO_OPERATOR_SOURCE;
            break;
        case NVG_XOR:
            c = CAIRO_OPERATOR_XOR;
            break;
        default:
            break;
    }
    ctx->state().compositeOp = c;
}

void nvgGlobalCompositeBlendFuncSeparate(NVGcontext* ctx, int srcRGB, int dstRGB, int, int) {
    // Cairo offers fixed operators; the blend pairs panels use map onto them.
    cairo_operator_t c = CAIRO_OPERATOR_OVER;
    if (srcRGB == NVG_ONE_MINUS_DST_COLOR && dstRGB == NVG_ONE)
        c = CAIRO_OPERATOR_SCREEN;
    else if ((srcRGB == NVG_ONE || srcRGB == NVG_SRC_ALPHA) && dstRGB == NVG_ONE)
        c = CAIRO_OPERATOR_ADD;
    else if (srcRGB == NVG_DST_COLOR && (dstRGB == NVG_ZERO || dstRGB == NVG_ONE_MINUS_SRC_ALPHA))
        c = CAIRO_OPERATOR_MULTIPLY;
    else if (srcRGB == NVG_ONE && dstRGB == NVG_ZERO)
        c = CAIRO_OPERATOR_SOURCE;
    else if (srcRGB == NVG_ZERO && dstRGB == NVG_ONE_MINUS_SRC_ALPHA)
        c = CAIRO_OPERATOR_DEST_OUT;
    ctx->state().compositeOp = c;
}

void nvgGlobalCompositeBlendFunc(NVGcontext* ctx, int sfactor, int dfactor) {
    nvgGlobalCompositeBlendFuncSeparate(ctx, sfactor, dfactor, sfactor, dfactor);
}

// Transforms

void nvgTransformIdentity(float* t) {
    t[0] = 1.f;
    t[1] = 0.f;
    t[2] = 0.f;
    t[3] = 1.f;
    t[4] = 0.f;
    t[5] = 0.f;
}
void nvgTransformTranslate(float* t, float tx, float ty) {
    nvgTransformIdentity(t);
    t[4] = tx;
    t[5] = ty;
}
void nvgTransformScale(float* t, float sx, float sy) {
    nvgTransformIdentity(t);
    t[0] = sx;
    t[3] = sy;
}
void nvgTransformRotate(float* t, float a) {
    float cs = std::cos(a), sn = std::sin(a);
    t[0] = cs;
    t[1] = sn;
    t[2] = -sn;
    t[3] = cs;
    t[4] = 0.f;
    t[5] = 0.f;
}
void nvgTransformSkewX(float* t, float a) {
    nvgTransformIdentity(t);
    t[2] = std::tan(a);
}
void nvgTransformSkewY(float* t, float a) {
    nvgTransformIdentity(t);
    t[1] = std::tan(a);
}
// dst becomes "dst, then src".
void nvgTransformMultiply(float* t, const float* s) {
    float t0 = t[0] * s[0] + t[1] * s[2];
    float t2 = t[2] * s[0] + t[3] * s[2];
    float t4 = t[4] * s[0] + t[5] * s[2] + s[4];
    t[1] = t[0] * s[1] + t[1] * s[3];
    t[3] = t[2] * s[1] + t[3] * s[3];
    t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
    t[0] = t0;
    t[2] = t2;
    t[4] = t4;
}
// dst becomes "src, then dst".
void nvgTransformPremultiply(float* t, const float* s) {
    float s2[6];
    std::memcpy(s2, s, sizeof(float) * 6);
    nvgTransformMultiply(s2, t);
    std::memcpy(t, s2, sizeof(float) * 6);
}
int nvgTransformInverse(float* inv, const float* t) {
    double det = static_cast<double>(t[0]) * t[3] - static_cast<double>(t[2]) * t[1];
    if (det > -1e-6 && det < 1e-6) {
        nvgTransformIdentity(inv);
        return 0;
    }
    double invdet = 1.0 / det;
    inv[0] = static_cast<float>(t[3] * invdet);
    inv[2] = static_cast<float>(-t[2] * invdet);
    inv[4] =
        static_cast<float>((static_cast<double>(t[2]) * t[5] - static_cast<double>(t[3]) * t[4]) * invdet);
    inv[1] = static_cast<float>(-t[1] * invdet);
    inv[3] = static_cast<float>(t[0] * invdet);
    inv[5] =
        static_cast<float>((static_cast<double>(t[1]) * t[4] - static_cast<double>(t[0]) * t[5]) * invdet);
    return 1;
}
void nvgTransformPoint(float* dx, float* dy, const float* t, float sx, float sy) {
    *dx = sx * t[0] + sy * t[2] + t[4];
    *dy = sx * t[1] + sy * t[3] + t[5];
}
float nvgDegToRad(float deg) {
    return deg / 180.f * static_cast<float>(M_PI);
}
float nvgRadToDeg(float rad) {
    return rad / static_cast<float>(M_PI) * 180.f;
}

void nvgResetTransform(NVGcontext* ctx) {
    nvgTransformIdentity(ctx->state().xform);
}
void nvgTransform(NVGcontext* ctx, float a, float b, float c, float d, float e, float f) {
    float t[6] = {a, b, c, d, e, f};
    nvgTransformPremultiply(ctx->state().xform, t);
}
void nvgTranslate(NVGcontext* ctx, float x, float y) {
    float t[6];
    nvgTransformTranslate(t, x, y);
    nvgTransformPremultiply(ctx->state().xform, t);
}
void nvgRotate(NVGcontext* ctx, float angle) {
    float t[6];
    nvgTransformRotate(t, angle);
    nvgTransformPremultiply(ctx->state().xform, t);
}
void nvgSkewX(NVGcontext* ctx, float angle) {
    float t[6];
    nvgTransformSkewX(t, angle);
    nvgTransformPremultiply(ctx->state().xform, t);
}
void nvgSkewY(NVGcontext* ctx, float angle) {
    float t[6];
    nvgTransformSkewY(t, angle);
    nvgTransformPremultiply(ctx->state().xform, t);
}
void nvgScale(NVGcontext* ctx, float x, float y) {
    float t[6];
    nvgTransformScale(t, x, y);
    nvgTransformPremultiply(ctx->state().xform, t);
}
void nvgCurrentTransform(NVGcontext* ctx, float* xform) {
    std::memcpy(xform, ctx->state().xform, sizeof(float) * 6);
}

// Scissor

void nvgScissor(NVGcontext* ctx, float x, float y, float w, float h) {
    NvgState& s = ctx->state();
    w = std::fmax(0.f, w);
    h = std::fmax(0.f, h);
    nvgTransformIdentity(s.scissorXform);
    s.scissorXform[4] = x + w * 0.5f;
    s.scissorXform[5] = y + h * 0.5f;
    nvgTransformMultiply(s.scissorXform, s.xform);
    s.scissorExtent[0] = w * 0.5f;
    s.scissorExtent[1] = h * 0.5f;
}

void nvgIntersectScissor(NVGcontext* ctx, float x, float y, float w, float h) {
    NvgState& s = ctx->state();
    if (s.scissorExtent[0] < 0.f) {
        nvgScissor(ctx, x, y, w, h);
        return;
    }
    // Bring the old scissor into the current local frame and intersect the bounding boxes there.
    float pxform[6], invxform[6];
    std::memcpy(pxform, s.scissorXform, sizeof(float) * 6);
    float ex = s.scissorExtent[0], ey = s.scissorExtent[1];
    nvgTransformInverse(invxform, s.xform);
    nvgTransformMultiply(pxform, invxform);
    float tex = ex * std::fabs(pxform[0]) + ey * std::fabs(pxform[2]);
    float tey = ex * std::fabs(pxform[1]) + ey * std::fabs(pxform[3]);
    float ax = pxform[4] - tex, ay = pxform[5] - tey;
    float minx = std::fmax(ax, x), miny = std::fmax(ay, y);
    float maxx = std::fmin(ax + 2 * tex, x + w), maxy = std::fmin(ay + 2 * tey, y + h);
    nvgScissor(ctx, minx, miny, std::fmax(0.f, maxx - minx), std::fmax(0.f, maxy - miny));
}

void nvgResetScissor(NVGcontext* ctx) {
    NvgState& s = ctx->state();
    nvgTransformIdentity(s.scissorXform);
    s.scissorExtent[0] = s.scissorExtent[1] = -1.f;
}

}  // extern "C"
