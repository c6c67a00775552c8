#pragma once
#include <memory>

#include "rack/widget/FramebufferWidget.hpp"
#include "rack/widget/SvgWidget.hpp"
#include "rack/widget/TransparentWidget.hpp"

namespace rack::app {

/** The thin edge drawn around a panel. */
struct PanelBorder : widget::TransparentWidget {
    void draw(const DrawArgs& args) override;
};

/** A faceplate drawn from SVG art; the art sets its size. */
struct SvgPanel : widget::Widget {
    widget::FramebufferWidget* fb;
    widget::SvgWidget* sw;
    PanelBorder* panelBorder;
    std::shared_ptr<window::Svg> svg;

    SvgPanel();
    void step() override;
    void setBackground(std::shared_ptr<window::Svg> svg);
};

/** A faceplate with light and dark art, following the dark-panel preference. */
struct ThemedSvgPanel : SvgPanel {
    std::shared_ptr<window::Svg> lightSvg;
    std::shared_ptr<window::Svg> darkSvg;

    void setBackground(std::shared_ptr<window::Svg> lightSvg, std::shared_ptr<window::Svg> darkSvg);
    void step() override;
};

}  // namespace rack::app
