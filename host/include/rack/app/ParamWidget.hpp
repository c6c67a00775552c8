#pragma once
#include "rack/engine/Module.hpp"
#include "rack/engine/ParamQuantity.hpp"
#include "rack/ui/Menu.hpp"
#include "rack/ui/Tooltip.hpp"
#include "rack/widget/OpaqueWidget.hpp"

namespace rack::app {

/** A control bound to one parameter of a module (the module may be absent in previews). */
struct ParamWidget : widget::OpaqueWidget {
    engine::Module* module = nullptr;
    int paramId = -1;
    ui::Tooltip* tooltip = nullptr;

    ~ParamWidget() override;
    /** Called once module and paramId are set: the widget may adjust its quantity. */
    virtual void initParamQuantity() {}
    /** The parameter's quantity, or null without a module. */
    engine::ParamQuantity* getParamQuantity();
    void createTooltip();
    void destroyTooltip();

    /** Sends this widget a Change event whenever the parameter's value changed. */
    void step() override;
    void draw(const DrawArgs& args) override;
    /** Right click opens the parameter's context menu. */
    void onButton(const ButtonEvent& e) override;
    /** Double click resets the parameter. */
    void onDoubleClick(const DoubleClickEvent& e) override;
    void onEnter(const EnterEvent& e) override;
    void onLeave(const LeaveEvent& e) override;

    /** The menu: the parameter's name and value, a field to type a value, "Initialize", then
     * appendContextMenu. */
    void createContextMenu();
    virtual void appendContextMenu(ui::Menu* menu) { (void)menu; }
    /** Resets the parameter to its default, with an undo action. */
    void resetAction();

  private:
    float lastValue_ = NAN;
};

/** Pushes the undo action for a parameter that moved from oldValue to newValue (nothing when equal). */
void pushParamChange(engine::ParamQuantity* pq, float oldValue, float newValue, const std::string& name);

}  // namespace rack::app
