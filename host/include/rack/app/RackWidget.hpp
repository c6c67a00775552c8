#pragma once
#include <vector>

#include "rack/app/CableWidget.hpp"
#include "rack/app/ModuleWidget.hpp"
#include "rack/widget/OpaqueWidget.hpp"

namespace rack::app {

/** The rack: module panels and the cables between them. */
struct RackWidget : widget::OpaqueWidget {
    widget::Widget* moduleContainer;
    widget::Widget* cableContainer;
    int nextCableColorId = 0;

    RackWidget();
    ~RackWidget() override;

    /** The panel of a module by its id, or null. */
    ModuleWidget* getModule(int64_t moduleId);
    std::vector<ModuleWidget*> getModules();
    /** Takes ownership. */
    void addModule(ModuleWidget* mw);
    /** Gives up ownership (not deleted). */
    void removeModule(ModuleWidget* mw);
    bool hasModules();

    /** Takes ownership. */
    void addCable(CableWidget* cw);
    /** Gives up ownership (not deleted). */
    void removeCable(CableWidget* cw);
    std::vector<CableWidget*> getCompleteCables();
    std::vector<CableWidget*> getCablesOnPort(PortWidget* port);
    CableWidget* getTopCable(PortWidget* port);
    /** The next colour of the user's cable colour list, in turn. */
    NVGcolor getNextCableColor();
    /** Removes and deletes every panel and cable. */
    void clear();

    void draw(const DrawArgs& args) override;
};

}  // namespace rack::app
