#pragma once
// SVG art (panels, knobs, ports...). Art files are measured at 75 dots per inch, so 1 mm of art is
// 2.952756 px of panel.
#include <nanovg.h>

#include <memory>
#include <string>

#include "rack/math.hpp"

/** A parsed SVG document and its size in pixels; the document itself is the host's business. */
struct NSVGimage {
    float width = 0.f;
    float height = 0.f;
    void* document = nullptr;
};

namespace rack::window {

/** Pixels per millimetre of panel art. */
constexpr float SVG_DPI = 75.f;
constexpr float MM_PER_IN = 25.4f;
inline float mm2px(float mm) {
    return mm * (SVG_DPI / MM_PER_IN);
}
inline math::Vec mm2px(math::Vec mm) {
    return mm.mult(SVG_DPI / MM_PER_IN);
}
inline float in2px(float in) {
    return in * SVG_DPI;
}
inline math::Vec in2px(math::Vec in) {
    return in.mult(SVG_DPI);
}

struct Svg {
    /** Null when the art did not load. */
    NSVGimage* handle = nullptr;

    Svg() = default;
    Svg(const Svg&) = delete;
    Svg& operator=(const Svg&) = delete;
    ~Svg();
    /** Loads a file; on failure logs the reason and leaves `handle` null. */
    void loadFile(const std::string& filename);
    void loadString(const std::string& str);
    math::Vec getSize();
    int getNumShapes();
    int getNumPaths();
    int getNumPoints();
    /** Draws the art at its natural size in the current transform. */
    void draw(NVGcontext* vg);

    /** The art of a file, loaded once per path and shared. A file that fails to load is reported
     * once and gives art without a handle (drawn as an empty box). Never null. */
    static std::shared_ptr<Svg> load(const std::string& filename);

  private:
    void release();
};

void svgDraw(NVGcontext* vg, NSVGimage* svg);

}  // namespace rack::window

namespace rack {
using window::in2px;
using window::mm2px;
}  // namespace rack
