#pragma once
#include <memory>

#include "rack/app/CircularShadow.hpp"
#include "rack/app/Knob.hpp"
#include "rack/widget/FramebufferWidget.hpp"
#include "rack/widget/SvgWidget.hpp"
#include "rack/widget/TransformWidget.hpp"

namespace rack::app {

/** A knob whose SVG art turns with the value between minAngle and maxAngle. */
struct SvgKnob : Knob {
    widget::FramebufferWidget* fb;
    CircularShadow* shadow;
    widget::TransformWidget* tw;
    widget::SvgWidget* sw;

    SvgKnob();
    /** Sets the turning art; the knob takes its size. */
    void setSvg(std::shared_ptr<window::Svg> svg);
    /** Turns the art to the value. */
    void onChange(const ChangeEvent& e) override;
};

}  // namespace rack::app
