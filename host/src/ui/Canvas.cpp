#include "Canvas.hpp"

#include <algorithm>

#include "nanovg/NvgContext.hpp"

namespace zazivi::ui {

Canvas::Canvas(int width, int height)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_)),
      cr_(cairo_create(surface_)),
      vg_(createNvgContext(cr_)) {}

Canvas::~Canvas() {
    deleteNvgContext(vg_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Canvas::clear(NVGcolor c) {
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_reset_clip(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

Rgba8 Canvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    uint32_t v = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
    Rgba8 p;
    p.a = static_cast<uint8_t>(v >> 24);
    if (p.a == 0) return p;
    auto unpremultiply = [&](uint32_t c) {
        return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + p.a / 2) / p.a));
    };
    p.r = unpremultiply((v >> 16) & 0xFF);
    p.g = unpremultiply((v >> 8) & 0xFF);
    p.b = unpremultiply(v & 0xFF);
    return p;
}

void Canvas::setDrawingLog(DrawingLog* log) {
    vg_->drawingLog = log;
}

bool Canvas::writePng(const std::string& path) {
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace zazivi::ui
