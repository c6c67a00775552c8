#pragma once
#include "rack/app/PortWidget.hpp"
#include "rack/engine/Cable.hpp"
#include "rack/widget/Widget.hpp"

namespace rack::app {

/** A cable on the rack between two port widgets, drawn on the cable layers (2 plugs, 3 cable). */
struct CableWidget : widget::Widget {
    PortWidget* inputPort = nullptr;
    PortWidget* outputPort = nullptr;
    PortWidget* hoveredInputPort = nullptr;
    PortWidget* hoveredOutputPort = nullptr;
    NVGcolor color = nvgRGB(0xf3, 0x37, 0x4b);
    /** Owned by the engine once complete. */
    engine::Cable* cable = nullptr;

    CableWidget();
    ~CableWidget() override;
    bool isComplete() { return inputPort && outputPort; }
    /** Finds the port widgets of an engine cable on the rack. */
    void setCable(engine::Cable* cable);
    engine::Cable* getCable() { return cable; }
    /** Makes the engine cable of two port widgets (not added to the engine). */
    void updateCable();
    math::Vec getInputPos();
    math::Vec getOutputPos();
    void setColor(NVGcolor c) { color = c; }
    NVGcolor getColor() { return color; }
    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;
};

}  // namespace rack::app
