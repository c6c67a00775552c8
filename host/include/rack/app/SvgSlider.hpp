#pragma once
#include <memory>

#include "rack/app/SliderKnob.hpp"
#include "rack/widget/FramebufferWidget.hpp"
#include "rack/widget/SvgWidget.hpp"

namespace rack::app {

/** A fader: a background and a handle that slides between two positions with the value. */
struct SvgSlider : SliderKnob {
    widget::FramebufferWidget* fb;
    widget::SvgWidget* background;
    widget::SvgWidget* handle;
    /** Handle positions (top left) at the minimum and maximum value. Until the owner sets them,
     * the handle runs the whole length of the background art, centred across it: from the bottom
     * (minimum) to the top, or from left to right when horizontal. */
    math::Vec minHandlePos, maxHandlePos;

    SvgSlider();
    void setBackgroundSvg(std::shared_ptr<window::Svg> svg);
    void setHandleSvg(std::shared_ptr<window::Svg> svg);
    void setHandlePos(math::Vec minHandlePos, math::Vec maxHandlePos);
    /** Like setHandlePos, with the positions of the handle's centre. */
    void setHandlePosCentered(math::Vec minHandlePosCentered, math::Vec maxHandlePosCentered);
    void onChange(const ChangeEvent& e) override;

  private:
    bool handlePosSet_ = false;
    void fitHandleToArt();
};

}  // namespace rack::app
