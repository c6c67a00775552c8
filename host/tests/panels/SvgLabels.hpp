#pragma once
// The texts written into a panel's SVG art, with the ink boxes the SVG renderer gives them.
#include <rack/widget/Widget.hpp>

#include <string>
#include <vector>

namespace zazivi::panels {

struct SvgLabel {
    std::string text;
    float x0, y0, x1, y1;  // panel pixels
};

/** Every <text> of the faceplate art under `panel` (its SVG widgets), placed in the panel's frame.
 * Art that was not loaded from a file, or whose file does not parse, gives no labels. */
std::vector<SvgLabel> svgLabels(rack::widget::Widget* panel);

}  // namespace zazivi::panels
