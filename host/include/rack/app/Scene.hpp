#pragma once
#include "rack/app/RackWidget.hpp"
#include "rack/widget/OpaqueWidget.hpp"
#include "rack/widget/ZoomWidget.hpp"

namespace rack::app {

/** The rack's view: zoom and scroll offset. */
struct RackScrollWidget : widget::OpaqueWidget {
    widget::ZoomWidget* zoomWidget;
    math::Vec offset;

    RackScrollWidget();
    float getZoom() { return zoomWidget->zoom; }
    void setZoom(float zoom) { zoomWidget->setZoom(zoom); }
    math::Vec getGridOffset() { return offset; }
    void step() override;
};

/** The whole interface: the rack view, and menus and tooltips on top of it. */
struct Scene : widget::OpaqueWidget {
    RackScrollWidget* rackScroll;
    RackWidget* rack;
    widget::Widget* menuBar = nullptr;
    widget::Widget* browser = nullptr;
    /** Mouse position in the scene. */
    math::Vec mousePos;

    Scene();
    math::Vec getMousePos() { return mousePos; }
    void step() override;
    void draw(const DrawArgs& args) override;
};

}  // namespace rack::app
