#pragma once
#include "rack/engine/Module.hpp"
#include "rack/engine/Port.hpp"
#include "rack/ui/Menu.hpp"
#include "rack/ui/Tooltip.hpp"
#include "rack/widget/OpaqueWidget.hpp"

namespace rack::app {

/** A jack of a module on a panel. */
struct PortWidget : widget::OpaqueWidget {
    engine::Module* module = nullptr;
    engine::Port::Type type = engine::Port::INPUT;
    int portId = -1;
    ui::Tooltip* tooltip = nullptr;

    ~PortWidget() override;
    engine::Port* getPort();
    engine::PortInfo* getPortInfo();
    void createTooltip();
    void destroyTooltip();
    /** The menu: the port's name, then appendContextMenu. */
    void createContextMenu();
    virtual void appendContextMenu(ui::Menu* menu) { (void)menu; }

    void onButton(const ButtonEvent& e) override;
    void onEnter(const EnterEvent& e) override;
    void onLeave(const LeaveEvent& e) override;
};

}  // namespace rack::app
