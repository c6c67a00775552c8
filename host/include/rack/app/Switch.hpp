#pragma once
#include "rack/app/ParamWidget.hpp"

namespace rack::app {

/** A control that steps through its whole values on each click, wrapping to the minimum after the
 * maximum (with undo); a momentary switch is at the maximum only while held. */
struct Switch : ParamWidget {
    bool momentary = false;

    void initParamQuantity() override;
    /** Switches are not reset by double clicks (a second click steps them again). */
    void onDoubleClick(const DoubleClickEvent& e) override;
    void onDragStart(const DragStartEvent& e) override;
    void onDragEnd(const DragEndEvent& e) override;
};

}  // namespace rack::app
