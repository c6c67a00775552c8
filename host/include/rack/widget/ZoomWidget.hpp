#pragma once
#include "rack/widget/Widget.hpp"

namespace rack::widget {

/** Shows its children magnified; positions of events are scaled into the children's frame. */
struct ZoomWidget : Widget {
    float zoom = 1.f;

    math::Vec getRelativeOffset(math::Vec v, Widget* ancestor) override;
    float getRelativeZoom(Widget* ancestor) override;
    math::Rect getViewport(math::Rect r) override;
    float getZoom() const { return zoom; }
    void setZoom(float zoom);
    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;

    void onHover(const HoverEvent& e) override;
    void onButton(const ButtonEvent& e) override;
    void onHoverKey(const HoverKeyEvent& e) override;
    void onHoverText(const HoverTextEvent& e) override;
    void onHoverScroll(const HoverScrollEvent& e) override;
    void onDragHover(const DragHoverEvent& e) override;
    void onPathDrop(const PathDropEvent& e) override;
};

}  // namespace rack::widget
