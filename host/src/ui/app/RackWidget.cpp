#include "rack/app/RackWidget.hpp"

#include <algorithm>

#include "rack/settings.hpp"

namespace rack::app {

RackWidget::RackWidget() {
    box.size = math::Vec(INFINITY, INFINITY);
    moduleContainer = new widget::Widget;
    moduleContainer->box.size = box.size;
    addChild(moduleContainer);
    cableContainer = new widget::TransparentWidget;
    cableContainer->box.size = box.size;
    addChild(cableContainer);
}

RackWidget::~RackWidget() {
    clear();
}

ModuleWidget* RackWidget::getModule(int64_t moduleId) {
    for (ModuleWidget* mw : getModules())
        if (mw->module && mw->module->id == moduleId) return mw;
    return nullptr;
}

std::vector<ModuleWidget*> RackWidget::getModules() {
    std::vector<ModuleWidget*> out;
    for (widget::Widget* w : moduleContainer->children)
        if (auto* mw = dynamic_cast<ModuleWidget*>(w)) out.push_back(mw);
    return out;
}

void RackWidget::addModule(ModuleWidget* mw) {
    if (mw) moduleContainer->addChild(mw);
}

void RackWidget::removeModule(ModuleWidget* mw) {
    // Cables on the panel go with it.
    for (CableWidget* cw : getCompleteCables()) {
        bool onPanel = (cw->inputPort && cw->inputPort->isDescendantOf(mw)) ||
                       (cw->outputPort && cw->outputPort->isDescendantOf(mw));
        if (onPanel) {
            removeCable(cw);
            delete cw;
        }
    }
    moduleContainer->removeChild(mw);
}

bool RackWidget::hasModules() {
    return !moduleContainer->children.empty();
}

void RackWidget::addCable(CableWidget* cw) {
    if (cw) cableContainer->addChild(cw);
}

void RackWidget::removeCable(CableWidget* cw) {
    cableContainer->removeChild(cw);
}

std::vector<CableWidget*> RackWidget::getCompleteCables() {
    std::vector<CableWidget*> out;
    for (widget::Widget* w : cableContainer->children)
        if (auto* cw = dynamic_cast<CableWidget*>(w))
            if (cw->isComplete()) out.push_back(cw);
    return out;
}

std::vector<CableWidget*> RackWidget::getCablesOnPort(PortWidget* port) {
    std::vector<CableWidget*> out;
    for (widget::Widget* w : cableContainer->children)
        if (auto* cw = dynamic_cast<CableWidget*>(w))
            if (cw->inputPort == port || cw->outputPort == port) out.push_back(cw);
    return out;
}

CableWidget* RackWidget::getTopCable(PortWidget* port) {
    auto cables = getCablesOnPort(port);
    return cables.empty() ? nullptr : cables.back();
}

NVGcolor RackWidget::getNextCableColor() {
    if (settings::cableColors.empty()) return nvgRGB(0xf3, 0x37, 0x4b);
    int id = nextCableColorId++;
    if (nextCableColorId >= static_cast<int>(settings::cableColors.size())) nextCableColorId = 0;
    return settings::cableColors[static_cast<size_t>(id) % settings::cableColors.size()];
}

void RackWidget::clear() {
    cableContainer->clearChildren();
    moduleContainer->clearChildren();
}

void RackWidget::draw(const DrawArgs& args) {
    // Shadows under the panels, the panels, their lights, then cables over everything.
    moduleContainer->drawLayer(args, -1);
    Widget::draw(args);
    moduleContainer->drawLayer(args, 1);
    cableContainer->drawLayer(args, 2);
    cableContainer->drawLayer(args, 3);
}

}  // namespace rack::app
