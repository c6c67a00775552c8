#pragma once
#include "rack/app/MultiLightWidget.hpp"
#include "rack/engine/Light.hpp"
#include "rack/engine/Module.hpp"
#include "rack/ui/Tooltip.hpp"

namespace rack::app {

/** A lamp showing consecutive lights of a module, one per base colour; fully lit without a module
 * (previews). */
struct ModuleLightWidget : MultiLightWidget {
    engine::Module* module = nullptr;
    int firstLightId = -1;
    ui::Tooltip* tooltip = nullptr;

    ~ModuleLightWidget() override;
    engine::Light* getLight(int colorId);
    engine::LightInfo* getLightInfo();
    void createTooltip();
    void destroyTooltip();
    void step() override;
    void onHover(const HoverEvent& e) override;
    void onEnter(const EnterEvent& e) override;
    void onLeave(const LeaveEvent& e) override;
};

}  // namespace rack::app
