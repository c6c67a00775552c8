#pragma once
#include <memory>

#include "rack/widget/FramebufferWidget.hpp"
#include "rack/widget/SvgWidget.hpp"

namespace rack::app {

struct SvgScrew : widget::Widget {
    widget::FramebufferWidget* fb;
    widget::SvgWidget* sw;

    SvgScrew();
    void setSvg(std::shared_ptr<window::Svg> svg);
};

/** A screw whose art follows the dark-panel preference. */
struct ThemedSvgScrew : SvgScrew {
    std::shared_ptr<window::Svg> lightSvg;
    std::shared_ptr<window::Svg> darkSvg;

    void setSvg(std::shared_ptr<window::Svg> lightSvg, std::shared_ptr<window::Svg> darkSvg);
    void step() override;
};

}  // namespace rack::app
