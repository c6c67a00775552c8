#pragma once
#include "rack/widget/Widget.hpp"

namespace rack::widget {

/** A widget the mouse passes through: it and its children never take positioned events. */
struct TransparentWidget : Widget {
    void onHover(const HoverEvent&) override {}
    void onButton(const ButtonEvent&) override {}
    void onHoverKey(const HoverKeyEvent&) override {}
    void onHoverText(const HoverTextEvent&) override {}
    void onHoverScroll(const HoverScrollEvent&) override {}
    void onDragHover(const DragHoverEvent&) override {}
    void onPathDrop(const PathDropEvent&) override {}
};

}  // namespace rack::widget
