#include "rack/settings.hpp"

namespace rack::settings {

float haloBrightness = 0.25f;
bool preferDarkPanels = false;
bool tooltips = true;
float knobScrollSensitivity = 1.f;
#ifdef ZAZIVI_HAVE_NANOVG
std::vector<NVGcolor> cableColors = {
    nvgRGB(0xf3, 0x37, 0x4b), nvgRGB(0xff, 0xb4, 0x37), nvgRGB(0x00, 0xb5, 0x6e),
    nvgRGB(0x36, 0x95, 0xef), nvgRGB(0x8b, 0x4a, 0xde),
};
#endif

}  // namespace rack::settings
