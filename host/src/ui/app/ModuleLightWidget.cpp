#include "rack/app/ModuleLightWidget.hpp"

#include "rack/settings.hpp"
#include "rack/ui/MenuHelpers.hpp"

namespace rack::app {

namespace {

struct LightTooltip : ui::Tooltip {
    ModuleLightWidget* lightWidget = nullptr;
    void step() override {
        if (engine::LightInfo* info = lightWidget->getLightInfo()) {
            text = info->getName();
            std::string description = info->getDescription();
            if (!description.empty()) text += "\n" + description;
        }
        Tooltip::step();
    }
};

}  // namespace

ModuleLightWidget::~ModuleLightWidget() {
    destroyTooltip();
}

engine::Light* ModuleLightWidget::getLight(int colorId) {
    int id = firstLightId + colorId;
    if (!module || firstLightId < 0 || id >= static_cast<int>(module->lights.size())) return nullptr;
    return &module->lights[id];
}

engine::LightInfo* ModuleLightWidget::getLightInfo() {
    if (!module || firstLightId < 0 || firstLightId >= static_cast<int>(module->lightInfos.size()))
        return nullptr;
    return module->lightInfos[firstLightId];
}

void ModuleLightWidget::createTooltip() {
    if (tooltip || !settings::tooltips || !getLightInfo()) return;
    auto* t = new LightTooltip;
    t->lightWidget = this;
    ui::menuRoot()->addChild(t);
    tooltip = t;
}

void ModuleLightWidget::destroyTooltip() {
    if (!tooltip) return;
    if (tooltip->parent) tooltip->parent->removeChild(tooltip);
    delete tooltip;
    tooltip = nullptr;
}

void ModuleLightWidget::step() {
    std::vector<float> brightnesses(baseColors.size(), 1.f);
    if (module) {
        for (size_t i = 0; i < baseColors.size(); i++) {
            engine::Light* light = getLight(static_cast<int>(i));
            brightnesses[i] = light ? light->getBrightness() : 0.f;
        }
    }
    setBrightnesses(brightnesses);
    MultiLightWidget::step();
}

void ModuleLightWidget::onHover(const HoverEvent& e) {
    // Lights with a name take the hover so that their tooltip shows.
    if (getLightInfo()) e.consume(this);
}

void ModuleLightWidget::onEnter(const EnterEvent&) {
    createTooltip();
}

void ModuleLightWidget::onLeave(const LeaveEvent&) {
    destroyTooltip();
}

}  // namespace rack::app
