#pragma once
// The drawing context behind the nanovg C API: a state stack and a path recorder over one Cairo
// context. Cairo's own state is left at identity between calls; every fill, stroke or text call
// sets up the Cairo state it needs from the current NvgState and restores it afterwards.
#include <cairo.h>
#include <nanovg.h>

#include <map>
#include <vector>

#include "../Canvas.hpp"
#include "NvgPath.hpp"

namespace zazivi::ui {

struct NvgState {
    NVGpaint fill{};
    NVGpaint stroke{};
    float strokeWidth = 1.f;
    float miterLimit = 10.f;
    int lineCap = NVG_BUTT;
    int lineJoin = NVG_MITER;
    float alpha = 1.f;
    NVGcolor tint{{{1.f, 1.f, 1.f, 1.f}}};
    float xform[6] = {1, 0, 0, 1, 0, 0};
    /** The scissor rectangle's centre frame and half sizes; a negative extent means no scissor. */
    float scissorXform[6] = {1, 0, 0, 1, 0, 0};
    float scissorExtent[2] = {-1.f, -1.f};
    cairo_operator_t compositeOp = CAIRO_OPERATOR_OVER;
    bool antiAlias = true;
    int fontId = -1;
    float fontSize = 16.f;
    float letterSpacing = 0.f;
    float lineHeight = 1.f;
    int textAlign = NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE;
};

/** Average scale of a transform, which stroke widths follow. */
float averageScale(const float* xform);
/** Cairo matrix of a nanovg transform. */
cairo_matrix_t toCairoMatrix(const float* xform);
/** Whether Cairo accepts the transform as its matrix. A singular or non-finite one (a scale by
 * zero, a NaN) would put the Cairo context in a lasting error state and lose all later drawing;
 * what it would draw has no area anyway. */
bool isDrawableTransform(const float* xform);
/** A colour with the state's global alpha and tint applied. */
NVGcolor applyAlphaTint(const NvgState& state, NVGcolor c);

}  // namespace zazivi::ui

struct NVGcontext {
    explicit NVGcontext(cairo_t* cr);
    ~NVGcontext();
    NVGcontext(const NVGcontext&) = delete;
    NVGcontext& operator=(const NVGcontext&) = delete;

    zazivi::ui::NvgState& state() { return states.back(); }
    /** Clips Cairo to the state's scissor; the caller brackets this with cairo_save/restore. */
    void applyScissor();
    /** Sets `paint` (whose frame is in device space) as Cairo source; `deviceToUser` maps device
     * space to Cairo's current user space (identity when Cairo's matrix is). */
    void setSource(const NVGpaint& paint, const float* deviceToUser);

    cairo_t* cr;
    std::vector<zazivi::ui::NvgState> states;
    zazivi::ui::NvgPath path;
    std::map<int, cairo_surface_t*> images;
    int nextImage = 1;
    /** Where the texts and images drawn are logged; null when nobody asked. */
    zazivi::ui::DrawingLog* drawingLog = nullptr;
};

namespace zazivi::ui {

/** Makes a nanovg context that draws into `cr` (borrowed; it must outlive the context). */
NVGcontext* createNvgContext(cairo_t* cr);
void deleteNvgContext(NVGcontext* ctx);
/** The Cairo context a nanovg context draws into, for art drawn by Cairo-based renderers. */
cairo_t* cairoOf(NVGcontext* ctx);
/** Prepares the Cairo context for art drawn straight into it (SVG): the current transform,
 * scissor and compositing of the nanovg state. Returns the global alpha to paint with, 0 when
 * nothing can show (the transform has no area). Pair with endCairoDrawing. */
float beginCairoDrawing(NVGcontext* ctx);
void endCairoDrawing(NVGcontext* ctx);

}  // namespace zazivi::ui
