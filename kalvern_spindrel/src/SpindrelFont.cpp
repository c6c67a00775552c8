#include "SpindrelFont.hpp"

#include <rack.hpp>

#include "plugin.hpp"

bool spindrelSelectDisplayFont(NVGcontext* vg) {
    rack::window::Window* window = APP->window;
    if (!window) return false;
    std::shared_ptr<rack::window::Font> font =
        window->loadFont(rack::asset::plugin(pluginInstance, kSpindrelDisplayFont));
    if (!font || font->handle < 0) return false;
    nvgFontFaceId(vg, font->handle);
    return true;
}
