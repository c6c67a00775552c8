#include "rack/app/Scene.hpp"

#include "rack/context.hpp"
#include "rack/widget/EventState.hpp"

namespace rack::app {

RackScrollWidget::RackScrollWidget() {
    zoomWidget = new widget::ZoomWidget;
    addChild(zoomWidget);
}

void RackScrollWidget::step() {
    if (parent) box.size = parent->box.size;
    zoomWidget->box.pos = offset.neg();
    zoomWidget->box.size = math::Vec(INFINITY, INFINITY);
    Widget::step();
}

Scene::Scene() {
    box.size = math::Vec(1280, 720);
    rackScroll = new RackScrollWidget;
    addChild(rackScroll);
    rack = new RackWidget;
    rackScroll->zoomWidget->addChild(rack);
}

void Scene::step() {
    if (widget::EventState* events = contextGet()->event) mousePos = events->mousePos;
    Widget::step();
}

void Scene::draw(const DrawArgs& args) {
    nvgBeginPath(args.vg);
    nvgRect(args.vg, 0, 0, box.size.x, box.size.y);
    nvgFillColor(args.vg, nvgRGB(0x21, 0x21, 0x21));
    nvgFill(args.vg);
    Widget::draw(args);
}

}  // namespace rack::app
