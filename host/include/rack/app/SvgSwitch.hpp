#pragma once
#include <memory>
#include <vector>

#include "rack/app/CircularShadow.hpp"
#include "rack/app/Switch.hpp"
#include "rack/widget/FramebufferWidget.hpp"
#include "rack/widget/SvgWidget.hpp"

namespace rack::app {

/** A switch drawn with one SVG frame per value (frame = value - minimum). */
struct SvgSwitch : Switch {
    widget::FramebufferWidget* fb;
    CircularShadow* shadow;
    widget::SvgWidget* sw;
    std::vector<std::shared_ptr<window::Svg>> frames;
    /** Show frame 1 while the mouse holds the switch and frame 0 otherwise, whatever the value. */
    bool latch = false;

    SvgSwitch();
    /** Adds a frame; the first one sets the switch's size. */
    void addFrame(std::shared_ptr<window::Svg> svg);
    void onChange(const ChangeEvent& e) override;
    void onDragStart(const DragStartEvent& e) override;
    void onDragEnd(const DragEndEvent& e) override;

  private:
    void showFrame(size_t index);
};

/** A momentary SVG switch. */
struct SvgButton : SvgSwitch {
    SvgButton() { momentary = true; }
};

}  // namespace rack::app
