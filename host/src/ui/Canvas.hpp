#pragma once
// An off-screen picture that widgets draw into through the nanovg API: a Cairo image surface with
// its drawing context. Panel pictures and panel tests read its pixels or save it as PNG.
#include <cairo.h>
#include <nanovg.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zazivi::ui {

/** One pixel, 8 bits a component, not premultiplied. */
struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

/** What a picture's drawing put where, in device pixels, for checks of a panel's layout. */
struct DrawingLog {
    /** A run of text: its ink box, cut to the scissor it was drawn under. */
    struct Text {
        std::string text;
        float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    };
    /** An image painted: its own size and how many device pixels each of its pixels covers. */
    struct Image {
        int width = 0, height = 0;
        float devicePixelsPerPixel = 1.f;
    };
    std::vector<Text> texts;
    std::vector<Image> images;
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
    /** Logs what is drawn from now on into `log` (null stops logging; the log must outlive it). */
    void setDrawingLog(DrawingLog* log);

  private:
    int width_;
    int height_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
    NVGcontext* vg_;
};

}  // namespace zazivi::ui
