#pragma once
// An off-screen picture that widgets draw into through the nanovg API: a Cairo image surface with
// its drawing context. Panel pictures and panel tests read its pixels or save it as PNG.
#include <cairo.h>
#include <nanovg.h>

#include <cstdint>
#include <string>

namespace zazivi::ui {

/** One pixel, 8 bits a component, not premultiplied. */
struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

class Canvas {
  public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    NVGcontext* vg() { return vg_; }
    cairo_t* cairo() { return cr_; }
    cairo_surface_t* surface() { return surface_; }

    /** Fills every pixel with `color` (transparent black by default). */
    void clear(NVGcolor color = nvgRGBA(0, 0, 0, 0));
    /** Pixel at (x, y); transparent black outside the picture. */
    Rgba8 pixel(int x, int y) const;
    bool writePng(const std::string& path);

  private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    NVGcontext* vg_;
};

}  // namespace zazivi::ui
