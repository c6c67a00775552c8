#pragma once
// The Ferrow display's colour schemes and the lift every colour passes through on the way to
// the small screen.
#include <nanovg.h>

#include <cstdint>
#include <string>

namespace ferrow {

struct Rgb {
    uint8_t r, g, b;
};

struct ColorScheme {
    const char* id;
    const char* label;
    Rgb colors[12];
};

inline constexpr int kSchemeCount = 7;
extern const ColorScheme kSchemes[kSchemeCount];

// a + t (b - a) per channel, rounded by adding 0.5 and truncating.
Rgb Blend(Rgb a, Rgb b, float t);

// Contrast and saturation lift along one tone curve, built once on first use.
NVGcolor toNvg(Rgb rgb);

}  // namespace ferrow
