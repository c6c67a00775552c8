#pragma once
#include <string>

#include "rack/widget/Widget.hpp"

namespace rack::ui {

/** A small box of text that follows the mouse. */
struct Tooltip : widget::Widget {
    std::string text;

    void step() override;
    void draw(const DrawArgs& args) override;
};

}  // namespace rack::ui
