#pragma once
// The interface's window: its drawing context, fonts, images, SVG art and frame timing.
#include <nanovg.h>

#include <map>
#include <memory>
#include <string>

#include "rack/math.hpp"
#include "rack/window/Svg.hpp"

namespace rack::window {

/** A TrueType font known to the drawing API under `handle`. */
struct Font {
    NVGcontext* vg = nullptr;
    int handle = -1;

    ~Font();
    /** Loads a font file; on failure `handle` stays -1 and the reason is logged. */
    void loadFile(const std::string& filename, NVGcontext* vg);
    /** The window's font for a path, or null when it does not load. */
    static std::shared_ptr<Font> load(const std::string& filename);
};

/** An RGBA image known to the drawing API under `handle`. */
struct Image {
    NVGcontext* vg = nullptr;
    int handle = 0;

    ~Image();
    void loadFile(const std::string& filename, NVGcontext* vg);
    static std::shared_ptr<Image> load(const std::string& filename);
};

struct Window {
    /** The context the interface draws with now (set by whoever draws a frame). */
    NVGcontext* vg = nullptr;
    NVGcontext* fbVg = nullptr;
    float pixelRatio = 1.f;
    float windowRatio = 1.f;
    /** The font menus and tooltips write with. */
    std::shared_ptr<Font> uiFont;

    Window();
    ~Window();
    math::Vec getSize() { return size; }
    void setSize(math::Vec s) { size = s; }
    /** Seconds since the interface started, as of this frame. */
    double getFrameTime() { return frameTime; }
    double getLastFrameDuration() { return lastFrameDuration; }
    double getFrameDurationRemaining() { return 0.0; }
    /** Advances the frame clock (the host calls this once per interface frame). */
    void advanceFrame(double seconds);
    int getMods() { return mods; }
    void setMods(int m) { mods = m; }
    bool isFullScreen() { return false; }
    void setFullScreen(bool) {}

    /** A font by path, loaded once. A font that is not at its path (the set-up has not installed
     * it) is drawn in a free font of the system that stands in for it, and noted (see FontAliases).
     * Null when nothing loads. */
    std::shared_ptr<Font> loadFont(const std::string& filename);
    std::shared_ptr<Image> loadImage(const std::string& filename);
    std::shared_ptr<Svg> loadSvg(const std::string& filename) { return Svg::load(filename); }

  private:
    math::Vec size = math::Vec(1280, 720);
    double frameTime = 0.0;
    double lastFrameDuration = 1.0 / 60.0;
    int mods = 0;
    std::map<std::string, std::shared_ptr<Font>> fonts;
    std::map<std::string, std::shared_ptr<Image>> images;
};

/** The window the host context points at unless a test gives its own. */
Window& hostWindow();

}  // namespace rack::window
