#pragma once
#include "rack/widget/Widget.hpp"

namespace rack::widget {

/** A widget that stops positioned events: its children hear them first, and whatever they leave
 * this widget takes, so nothing beneath it sees the mouse. */
struct OpaqueWidget : Widget {
    void onHover(const HoverEvent& e) override {
        Widget::onHover(e);
        e.stopPropagating();
        if (!e.isConsumed()) e.consume(this);
    }
    void onButton(const ButtonEvent& e) override {
        Widget::onButton(e);
        e.stopPropagating();
        if (!e.isConsumed()) e.consume(this);
    }
    void onHoverKey(const HoverKeyEvent& e) override {
        Widget::onHoverKey(e);
        e.stopPropagating();
    }
    void onHoverText(const HoverTextEvent& e) override {
        Widget::onHoverText(e);
        e.stopPropagating();
    }
    void onHoverScroll(const HoverScrollEvent& e) override {
        Widget::onHoverScroll(e);
        e.stopPropagating();
    }
    void onDragHover(const DragHoverEvent& e) override {
        Widget::onDragHover(e);
        e.stopPropagating();
        if (!e.isConsumed()) e.consume(this);
    }
    void onPathDrop(const PathDropEvent& e) override {
        Widget::onPathDrop(e);
        e.stopPropagating();
    }
};

}  // namespace rack::widget
