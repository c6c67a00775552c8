#pragma once
#include <string>

#include "rack/Quantity.hpp"
#include "rack/widget/OpaqueWidget.hpp"

namespace rack::ui {

/** A push button; a click sends it an Action event. */
struct Button : widget::OpaqueWidget {
    std::string text;
    /** Optional; not owned. Pressed sets it to max, released to min. */
    Quantity* quantity = nullptr;

    Button();
    void draw(const DrawArgs& args) override;
    void onDragStart(const DragStartEvent& e) override;
    void onDragEnd(const DragEndEvent& e) override;
    void onDragDrop(const DragDropEvent& e) override;
};

/** A button that shows a current choice and usually opens a menu. */
struct ChoiceButton : Button {
    void draw(const DrawArgs& args) override;
};

}  // namespace rack::ui
