#pragma once
#include <memory>

#include "rack/widget/Widget.hpp"
#include "rack/window/Svg.hpp"

namespace rack::widget {

/** Draws one piece of SVG art at its natural size. */
struct SvgWidget : Widget {
    std::shared_ptr<window::Svg> svg;

    /** Sizes the box to the art. */
    void wrap();
    /** Sets the art and sizes the box to it; an empty pointer keeps the box. */
    void setSvg(std::shared_ptr<window::Svg> svg);
    void draw(const DrawArgs& args) override;
};

}  // namespace rack::widget
