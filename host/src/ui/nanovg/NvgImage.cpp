// Images of the drawing API: Cairo image surfaces owned by the context.
#include <cstdint>
#include <cstdlib>

#include "NvgContext.hpp"

namespace {

void copyRgba(cairo_surface_t* surface, const unsigned char* rgba) {
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    for (int y = 0; y < h; y++) {
        auto* row = reinterpret_cast<uint32_t*>(dst + y * stride);
        for (int x = 0; x < w; x++) {
            const unsigned char* p = rgba + (static_cast<size_t>(y) * w + x) * 4;
            uint32_t a = p[3];
            // Cairo stores premultiplied alpha.
            uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
}

int addImage(NVGcontext* ctx, cairo_surface_t* surface) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return 0;
    }
    int id = ctx->nextImage++;
    ctx->images[id] = surface;
    return id;
}

}  // namespace

extern "C" {

int nvgCreateImage(NVGcontext* ctx, const char* filename, int) {
    if (!filename) return 0;
    return addImage(ctx, cairo_image_surface_create_from_png(filename));
}

int nvgCreateImageMem(NVGcontext*, int, unsigned char*, int) {
    // Panels make images from files or pixels; encoded images in memory are not decoded here.
    return 0;
}

int nvgCreateImageRGBA(NVGcontext* ctx, int w, int h, int, const unsigned char* data) {
    if (w <= 0 || h <= 0) return 0;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (data) copyRgba(s, data);
    return addImage(ctx, s);
}

void nvgUpdateImage(NVGcontext* ctx, int image, const unsigned char* data) {
    auto it = ctx->images.find(image);
    if (it != ctx->images.end() && data) copyRgba(it->second, data);
}

void nvgImageSize(NVGcontext* ctx, int image, int* w, int* h) {
    auto it = ctx->images.find(image);
    int iw = 0, ih = 0;
    if (it != ctx->images.end()) {
        iw = cairo_image_surface_get_width(it->second);
        ih = cairo_image_surface_get_height(it->second);
    }
    if (w) *w = iw;
    if (h) *h = ih;
}

void nvgDeleteImage(NVGcontext* ctx, int image) {
    auto it = ctx->images.find(image);
    if (it == ctx->images.end()) return;
    cairo_surface_destroy(it->second);
    ctx->images.erase(it);
}

}  // extern "C"
