#include "rack/app/CableWidget.hpp"

#include "rack/app/ModuleWidget.hpp"
#include "rack/app/RackWidget.hpp"
#include "rack/app/Scene.hpp"
#include "rack/context.hpp"

namespace rack::app {

CableWidget::CableWidget() {
    box.size = math::Vec();
}

CableWidget::~CableWidget() = default;

void CableWidget::setCable(engine::Cable* c) {
    cable = c;
    inputPort = outputPort = nullptr;
    app::Scene* scene = contextGet()->scene;
    if (!cable || !scene) return;
    if (cable->inputModule)
        if (ModuleWidget* mw = scene->rack->getModule(cable->inputModule->id))
            inputPort = mw->getInput(cable->inputId);
    if (cable->outputModule)
        if (ModuleWidget* mw = scene->rack->getModule(cable->outputModule->id))
            outputPort = mw->getOutput(cable->outputId);
}

void CableWidget::updateCable() {
    if (!isComplete() || cable) return;
    cable = new engine::Cable;
    cable->inputModule = inputPort->module;
    cable->inputId = inputPort->portId;
    cable->outputModule = outputPort->module;
    cable->outputId = outputPort->portId;
}

namespace {
math::Vec portCenter(PortWidget* port, widget::Widget* frame) {
    if (!port) return math::Vec();
    return port->getRelativeOffset(port->box.size.div(2), frame);
}
}  // namespace

math::Vec CableWidget::getInputPos() {
    return portCenter(inputPort, parent);
}
math::Vec CableWidget::getOutputPos() {
    return portCenter(outputPort, parent);
}

void CableWidget::draw(const DrawArgs&) {}

void CableWidget::drawLayer(const DrawArgs& args, int layer) {
    if (!isComplete()) return;
    math::Vec a = getOutputPos(), b = getInputPos();
    if (layer == 2) {
        for (math::Vec p : {a, b}) {
            nvgBeginPath(args.vg);
            nvgCircle(args.vg, p.x, p.y, 5.f);
            nvgFillColor(args.vg, color);
            nvgFill(args.vg);
        }
    } else if (layer == 3) {
        // A cable sags under its own weight.
        math::Vec mid = a.crossfade(b, 0.5f).plus(math::Vec(0, 20.f + 0.3f * std::fabs(b.x - a.x)));
        nvgBeginPath(args.vg);
        nvgMoveTo(args.vg, a.x, a.y);
        nvgQuadTo(args.vg, mid.x, mid.y, b.x, b.y);
        nvgStrokeColor(args.vg, nvgTransRGBAf(color, 0.8f));
        nvgStrokeWidth(args.vg, 5.f);
        nvgLineCap(args.vg, NVG_ROUND);
        nvgStroke(args.vg);
    }
}

}  // namespace rack::app
