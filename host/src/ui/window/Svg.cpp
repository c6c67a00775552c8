#include "rack/window/Svg.hpp"

#include <librsvg/rsvg.h>

#include <map>
#include <mutex>

#include "../nanovg/NvgContext.hpp"
#include "rack/logger.hpp"

namespace rack::window {

namespace {

RsvgHandle* documentOf(NSVGimage* image) {
    return static_cast<RsvgHandle*>(image->document);
}

NSVGimage* imageOf(RsvgHandle* handle) {
    rsvg_handle_set_dpi(handle, SVG_DPI);
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
        // Without width and height the view box gives the size.
        gboolean hasW, hasH, hasViewBox;
        RsvgLength lw, lh;
        RsvgRectangle viewBox;
        rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
        if (hasViewBox) {
            w = viewBox.width;
            h = viewBox.height;
        }
    }
    auto* image = new NSVGimage;
    image->width = static_cast<float>(w);
    image->height = static_cast<float>(h);
    image->document = handle;
    return image;
}

}  // namespace

Svg::~Svg() {
    release();
}

void Svg::release() {
    if (!handle) return;
    g_object_unref(documentOf(handle));
    delete handle;
    handle = nullptr;
}

void Svg::loadFile(const std::string& filename) {
    release();
    GError* error = nullptr;
    RsvgHandle* doc = rsvg_handle_new_from_file(filename.c_str(), &error);
    if (!doc) {
        WARN("Failed to load SVG %s: %s", filename.c_str(), error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return;
    }
    handle = imageOf(doc);
}

void Svg::loadString(const std::string& str) {
    release();
    GError* error = nullptr;
    RsvgHandle* doc =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(str.data()), str.size(), &error);
    if (!doc) {
        WARN("Failed to parse SVG: %s", error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return;
    }
    handle = imageOf(doc);
}

math::Vec Svg::getSize() {
    if (!handle) return math::Vec();
    return math::Vec(handle->width, handle->height);
}

// The shape counts of the art are not exposed by the renderer; a loaded document counts as one.
int Svg::getNumShapes() {
    return handle ? 1 : 0;
}
int Svg::getNumPaths() {
    return handle ? 1 : 0;
}
int Svg::getNumPoints() {
    return 0;
}

void Svg::draw(NVGcontext* vg) {
    svgDraw(vg, handle);
}

std::shared_ptr<Svg> Svg::load(const std::string& filename) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Svg>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = cache.find(filename);
    if (it != cache.end()) return it->second;
    auto svg = std::make_shared<Svg>();
    svg->loadFile(filename);
    cache[filename] = svg;
    return svg;
}

void svgDraw(NVGcontext* vg, NSVGimage* svg) {
    if (!vg || !svg || !svg->document) return;
    cairo_t* cr = zazivi::ui::cairoOf(vg);
    float alpha = zazivi::ui::beginCairoDrawing(vg);
    if (!(alpha > 0.f)) {
        zazivi::ui::endCairoDrawing(vg);
        return;
    }
    RsvgRectangle viewport{0, 0, svg->width, svg->height};
    if (alpha < 1.f) cairo_push_group(cr);
    GError* error = nullptr;
    if (!rsvg_handle_render_document(documentOf(svg), cr, &viewport, &error) && error) {
        g_error_free(error);
    }
    if (alpha < 1.f) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    zazivi::ui::endCairoDrawing(vg);
}

}  // namespace rack::window
