#pragma once
#include <cmath>

#include "rack/app/ParamWidget.hpp"

namespace rack::app {

/** A control turned by dragging: up (or right when horizontal) raises the value. The whole range is
 * about 667 px of mouse travel at speed 1; Ctrl drags 16 times finer. Releasing records undo; a
 * release after less than 16 px of travel is also a click, told to the knob as an action event. */
struct Knob : ParamWidget {
    bool horizontal = false;
    /** Glide to the new value (the engine's smoothing) rather than jump. */
    bool smooth = true;
    /** Whole values only. */
    bool snap = false;
    float speed = 1.f;
    bool forceLinear = false;
    /** Angles of the pointer at the minimum and maximum, radians clockwise from up. */
    float minAngle = -static_cast<float>(M_PI);
    float maxAngle = static_cast<float>(M_PI);

    void initParamQuantity() override;
    void onDragStart(const DragStartEvent& e) override;
    void onDragEnd(const DragEndEvent& e) override;
    void onDragMove(const DragMoveEvent& e) override;

  private:
    float oldValue_ = 0.f;
    float dragValue_ = 0.f;
    float distDragged_ = 0.f;
};

/** Fraction of a parameter's range per pixel of knob drag. */
constexpr float KNOB_SENSITIVITY = 0.0015f;

}  // namespace rack::app
