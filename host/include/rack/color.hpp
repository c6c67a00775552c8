#pragma once
// Colour arithmetic on the drawing API's colours (components 0..1, alpha not premultiplied).
#include <nanovg.h>

#include <string>

namespace rack::color {

extern const NVGcolor BLACK_TRANSPARENT;
extern const NVGcolor WHITE_TRANSPARENT;
extern const NVGcolor BLACK;
extern const NVGcolor WHITE;
extern const NVGcolor RED;
extern const NVGcolor GREEN;
extern const NVGcolor BLUE;
extern const NVGcolor CYAN;
extern const NVGcolor MAGENTA;
extern const NVGcolor YELLOW;

bool isEqual(NVGcolor a, NVGcolor b);
/** Limits every component to 0..1. */
NVGcolor clamp(NVGcolor a);
/** Component-wise sum and difference of the colour parts; alpha of the first. */
NVGcolor plus(NVGcolor a, NVGcolor b);
NVGcolor minus(NVGcolor a, NVGcolor b);
/** Component-wise product of the colour parts; alpha of the first. */
NVGcolor mult(NVGcolor a, NVGcolor b);
/** The colour parts times x; alpha unchanged. */
NVGcolor mult(NVGcolor a, float x);
NVGcolor lerp(NVGcolor a, NVGcolor b, float t);
/** Screen blend of b (weighted by its alpha) over a. */
NVGcolor screen(NVGcolor a, NVGcolor b);
/** The colour with its alpha multiplied by a. */
NVGcolor alpha(NVGcolor a, float alpha);
/** "#RGB", "#RRGGBB" or "#RRGGBBAA"; black for text that is not one of these. */
NVGcolor fromHexString(std::string s);
/** "#RRGGBB", with "AA" appended when not opaque. */
std::string toHexString(NVGcolor c);

}  // namespace rack::color
