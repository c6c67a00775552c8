#pragma once
// The host's user settings that modules and panels read.
#include <vector>
#if __has_include(<nanovg.h>) && !defined(ZAZIVI_NO_UI)
#include <nanovg.h>
#define ZAZIVI_HAVE_NANOVG 1
#endif

namespace rack::settings {

/** Brightness of the glow around lit lights, 0..1. */
extern float haloBrightness;
/** The user asks for dark panels where a module offers them. */
extern bool preferDarkPanels;
extern bool tooltips;
/** Knob drag speed multiplier; 1 is normal. */
extern float knobScrollSensitivity;
#ifdef ZAZIVI_HAVE_NANOVG
/** Colours new cables take in turn. */
extern std::vector<NVGcolor> cableColors;
#endif

}  // namespace rack::settings
