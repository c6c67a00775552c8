#pragma once
// The rhythm displays' font: DejaVu Sans Mono, copied beside the plug-in at build time (see
// res/fonts/README.md). It may be missing; the displays then draw no numbers.
#include <nanovg.h>

inline constexpr const char* kSpindrelDisplayFont = "res/fonts/DejaVuSansMono.ttf";

// Selects the display font on the context; false (nothing selected) when it does not load.
bool spindrelSelectDisplayFont(NVGcontext* vg);
