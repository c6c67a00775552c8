#include "rack/window/Window.hpp"

#include "FontAliases.hpp"
#include "rack/context.hpp"
#include "rack/logger.hpp"

namespace rack::window {

Font::~Font() = default;  // fonts stay registered for the life of the process

void Font::loadFile(const std::string& filename, NVGcontext* context) {
    vg = context;
    std::string path = zazivi::ui::resolveFontPath(filename);
    handle = path.empty() ? -1 : nvgCreateFont(context, filename.c_str(), path.c_str());
    if (handle < 0)
        WARN("Failed to load font %s", filename.c_str());
    else if (path != filename)  // the panel verb says so on the terminal (see fontStandIns)
        INFO("Font %s is missing; %s stands in for it", filename.c_str(), path.c_str());
}

std::shared_ptr<Font> Font::load(const std::string& filename) {
    Window* w = contextGet()->window;
    return (w ? *w : hostWindow()).loadFont(filename);
}

Image::~Image() {
    if (vg && handle > 0) nvgDeleteImage(vg, handle);
}

void Image::loadFile(const std::string& filename, NVGcontext* context) {
    vg = context;
    handle = context ? nvgCreateImage(context, filename.c_str(), NVG_IMAGE_REPEATX | NVG_IMAGE_REPEATY) : 0;
    if (handle <= 0) WARN("Failed to load image %s", filename.c_str());
}

std::shared_ptr<Image> Image::load(const std::string& filename) {
    Window* w = contextGet()->window;
    return (w ? *w : hostWindow()).loadImage(filename);
}

Window::Window() {
    // The interface font is the system's DejaVu Sans, so it needs none of the host's assets.
    std::string path = zazivi::ui::interfaceFontPath();
    if (!path.empty()) {
        auto font = std::make_shared<Font>();
        font->loadFile(path, nullptr);
        if (font->handle >= 0) uiFont = font;
    }
}

Window::~Window() = default;

void Window::advanceFrame(double seconds) {
    lastFrameDuration = seconds;
    frameTime += seconds;
}

std::shared_ptr<Font> Window::loadFont(const std::string& filename) {
    auto it = fonts.find(filename);
    if (it != fonts.end()) return it->second;
    auto font = std::make_shared<Font>();
    font->loadFile(filename, vg);
    // A font that failed is remembered as missing, so it is reported once.
    std::shared_ptr<Font> result = font->handle >= 0 ? font : nullptr;
    fonts[filename] = result;
    return result;
}

std::shared_ptr<Image> Window::loadImage(const std::string& filename) {
    auto it = images.find(filename);
    if (it != images.end()) return it->second;
    auto image = std::make_shared<Image>();
    image->loadFile(filename, vg);
    std::shared_ptr<Image> result = image->handle > 0 ? image : nullptr;
    images[filename] = result;
    return result;
}

Window& hostWindow() {
    static Window* window = new Window();
    return *window;
}

}  // namespace rack::window
