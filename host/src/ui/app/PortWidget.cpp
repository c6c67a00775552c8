#include "rack/app/PortWidget.hpp"

#include "rack/context.hpp"
#include "rack/settings.hpp"
#include "rack/ui/MenuHelpers.hpp"

namespace rack::app {

namespace {

struct PortTooltip : ui::Tooltip {
    PortWidget* portWidget = nullptr;
    void step() override {
        if (engine::PortInfo* info = portWidget->getPortInfo()) {
            text = info->getFullName();
            std::string description = info->getDescription();
            if (!description.empty()) text += "\n" + description;
            if (engine::Port* port = portWidget->getPort()) {
                for (int c = 0; c < port->getChannels(); c++) {
                    char buf[32];
                    std::snprintf(buf, sizeof(buf), "\n%.2f V", static_cast<double>(port->getVoltage(c)));
                    text += buf;
                }
            }
        }
        Tooltip::step();
    }
};

}  // namespace

PortWidget::~PortWidget() {
    destroyTooltip();
}

engine::Port* PortWidget::getPort() {
    if (!module || portId < 0) return nullptr;
    if (type == engine::Port::INPUT)
        return portId < static_cast<int>(module->inputs.size()) ? &module->inputs[portId] : nullptr;
    return portId < static_cast<int>(module->outputs.size()) ? &module->outputs[portId] : nullptr;
}

engine::PortInfo* PortWidget::getPortInfo() {
    if (!module || portId < 0) return nullptr;
    auto& infos = type == engine::Port::INPUT ? module->inputInfos : module->outputInfos;
    return portId < static_cast<int>(infos.size()) ? infos[portId] : nullptr;
}

void PortWidget::createTooltip() {
    if (tooltip || !settings::tooltips || !getPortInfo()) return;
    auto* t = new PortTooltip;
    t->portWidget = this;
    ui::menuRoot()->addChild(t);
    tooltip = t;
}

void PortWidget::destroyTooltip() {
    if (!tooltip) return;
    if (tooltip->parent) tooltip->parent->removeChild(tooltip);
    delete tooltip;
    tooltip = nullptr;
}

void PortWidget::createContextMenu() {
    ui::Menu* menu = createMenu();
    if (engine::PortInfo* info = getPortInfo()) menu->addChild(createMenuLabel(info->getFullName()));
    appendContextMenu(menu);
}

void PortWidget::onButton(const ButtonEvent& e) {
    OpaqueWidget::onButton(e);
    if (e.action == GLFW_PRESS && e.button == GLFW_MOUSE_BUTTON_RIGHT && (e.mods & RACK_MOD_MASK) == 0) {
        destroyTooltip();
        createContextMenu();
        e.consume(this);
    }
}

void PortWidget::onEnter(const EnterEvent&) {
    createTooltip();
}

void PortWidget::onLeave(const LeaveEvent&) {
    destroyTooltip();
}

}  // namespace rack::app
