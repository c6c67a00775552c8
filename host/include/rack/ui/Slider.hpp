#pragma once
#include "rack/Quantity.hpp"
#include "rack/widget/OpaqueWidget.hpp"

namespace rack::ui {

/** A horizontal slider over a quantity (not owned): drag to change, double-click to reset. */
struct Slider : widget::OpaqueWidget {
    Quantity* quantity = nullptr;

    Slider();
    void draw(const DrawArgs& args) override;
    void onDragStart(const DragStartEvent& e) override;
    void onDragMove(const DragMoveEvent& e) override;
    void onDragEnd(const DragEndEvent& e) override;
    void onDoubleClick(const DoubleClickEvent& e) override;
};

}  // namespace rack::ui
