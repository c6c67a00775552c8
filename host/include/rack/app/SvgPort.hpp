#pragma once
#include <memory>

#include "rack/app/CircularShadow.hpp"
#include "rack/app/PortWidget.hpp"
#include "rack/widget/FramebufferWidget.hpp"
#include "rack/widget/SvgWidget.hpp"

namespace rack::app {

struct SvgPort : PortWidget {
    widget::FramebufferWidget* fb;
    CircularShadow* shadow;
    widget::SvgWidget* sw;

    SvgPort();
    void setSvg(std::shared_ptr<window::Svg> svg);
};

/** A port whose art follows the dark-panel preference. */
struct ThemedSvgPort : SvgPort {
    std::shared_ptr<window::Svg> lightSvg;
    std::shared_ptr<window::Svg> darkSvg;

    void setSvg(std::shared_ptr<window::Svg> lightSvg, std::shared_ptr<window::Svg> darkSvg);
    void step() override;
};

}  // namespace rack::app
