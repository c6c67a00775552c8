#pragma once
#include <string>

#include "rack/widget/Widget.hpp"

namespace rack::ui {

/** Text in the interface font. */
struct Label : widget::Widget {
    enum Alignment { LEFT_ALIGNMENT, CENTER_ALIGNMENT, RIGHT_ALIGNMENT };

    std::string text;
    float fontSize = 13.f;
    float lineHeight = 1.2f;
    NVGcolor color = nvgRGB(232, 232, 232);
    Alignment alignment = LEFT_ALIGNMENT;

    Label();
    void draw(const DrawArgs& args) override;
};

}  // namespace rack::ui
