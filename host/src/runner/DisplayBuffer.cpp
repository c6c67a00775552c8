#include "DisplayBuffer.hpp"

#include <cairo.h>

#include <cstring>

namespace zazivi::runner {

bool DisplayBuffer::savePng(const std::string& path, std::string& error) const {
    if (width_ == 0 || height_ == 0) {
        error = "the display has no pixels";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width_), int(height_));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Cairo keeps the same word layout but wants colour premultiplied by alpha.
    for (unsigned y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (unsigned x = 0; x < width_; ++x) {
            uint32_t p = at(x, y);
            uint32_t a = p >> 24;
            if (a != 255) {
                uint32_t r = ((p >> 16) & 0xff) * a / 255;
                uint32_t g = ((p >> 8) & 0xff) * a / 255;
                uint32_t b = (p & 0xff) * a / 255;
                p = a << 24 | r << 16 | g << 8 | b;
            }
            row[x] = p;
        }
    }
    cairo_surface_mark_dirty(surface);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = "cannot write \"" + path + "\": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace zazivi::runner
