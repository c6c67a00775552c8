#include "rack/widget/ZoomWidget.hpp"

namespace rack::widget {

math::Vec ZoomWidget::getRelativeOffset(math::Vec v, Widget* ancestor) {
    return Widget::getRelativeOffset(v.mult(zoom), ancestor);
}

float ZoomWidget::getRelativeZoom(Widget* ancestor) {
    return zoom * Widget::getRelativeZoom(ancestor);
}

math::Rect ZoomWidget::getViewport(math::Rect r) {
    r.pos = r.pos.mult(zoom);
    r.size = r.size.mult(zoom);
    r = Widget::getViewport(r);
    r.pos = r.pos.div(zoom);
    r.size = r.size.div(zoom);
    return r;
}

void ZoomWidget::setZoom(float z) {
    if (z == zoom || z <= 0.f) return;
    zoom = z;
    DirtyEvent e;
    EventContext c;
    e.context = &c;
    Widget::onDirty(e);
}

void ZoomWidget::draw(const DrawArgs& args) {
    DrawArgs zoomed = args;
    zoomed.clipBox.pos = args.clipBox.pos.div(zoom);
    zoomed.clipBox.size = args.clipBox.size.div(zoom);
    nvgScale(args.vg, zoom, zoom);
    Widget::draw(zoomed);
}

void ZoomWidget::drawLayer(const DrawArgs& args, int layer) {
    DrawArgs zoomed = args;
    zoomed.clipBox.pos = args.clipBox.pos.div(zoom);
    zoomed.clipBox.size = args.clipBox.size.div(zoom);
    nvgScale(args.vg, zoom, zoom);
    Widget::drawLayer(zoomed, layer);
}

#define ZAZIVI_ZOOM_FORWARD(Method, Event)    \
    void ZoomWidget::Method(const Event& e) { \
        Event e2 = e;                         \
        e2.pos = e.pos.div(zoom);             \
        Widget::Method(e2);                   \
    }
ZAZIVI_ZOOM_FORWARD(onHover, HoverEvent)
ZAZIVI_ZOOM_FORWARD(onButton, ButtonEvent)
ZAZIVI_ZOOM_FORWARD(onHoverKey, HoverKeyEvent)
ZAZIVI_ZOOM_FORWARD(onHoverText, HoverTextEvent)
ZAZIVI_ZOOM_FORWARD(onHoverScroll, HoverScrollEvent)
ZAZIVI_ZOOM_FORWARD(onDragHover, DragHoverEvent)
ZAZIVI_ZOOM_FORWARD(onPathDrop, PathDropEvent)
#undef ZAZIVI_ZOOM_FORWARD

}  // namespace rack::widget
