#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <jansson.h>

#include "rack/app/LightWidget.hpp"
#include "rack/app/ModuleLightWidget.hpp"
#include "rack/app/ParamWidget.hpp"
#include "rack/app/PortWidget.hpp"
#include "rack/app/common.hpp"
#include "rack/engine/Module.hpp"
#include "rack/ui/Menu.hpp"
#include "rack/widget/OpaqueWidget.hpp"
#include "rack/window/Svg.hpp"

namespace rack::plugin {
struct Model;
}

namespace rack::app {

/** The panel of a module: faceplate, controls, ports, lights, displays and its context menu. The
 * module is not owned (the host keeps it); it may be null in previews. */
struct ModuleWidget : widget::OpaqueWidget {
    plugin::Model* model = nullptr;
    engine::Module* module = nullptr;

    ModuleWidget();
    ~ModuleWidget() override;

    plugin::Model* getModel() { return model; }
    void setModel(plugin::Model* model);
    engine::Module* getModule() { return module; }
    template <class TModule>
    TModule* getModule() {
        return dynamic_cast<TModule*>(module);
    }
    void setModule(engine::Module* module);

    widget::Widget* getPanel() { return panel; }
    /** Sets the faceplate (owned; the old one is deleted) below every other child; the panel takes
     * its width (whole grid pitches) and height. */
    void setPanel(widget::Widget* panel);
    /** The faceplate from SVG art. */
    void setPanel(std::shared_ptr<window::Svg> svg);

    void addParam(ParamWidget* param);
    void addInput(PortWidget* input);
    void addOutput(PortWidget* output);
    /** A light the host draws with SVG art (path under the host's resources, such as
     * "res/ComponentLibrary/MediumLight.svg"); a light without a size takes the art's, keeping its
     * centre. */
    void addSvgLight(LightWidget* light, std::string_view image);
    void addSvgLight(std::string_view image, LightWidget* light) { addSvgLight(light, image); }
    /** A fader with a light riding on its handle. */
    void addLightSlider(ParamWidget* slider, LightWidget* light);
    /** A lit button with its light (a light the button does not hold yet goes in its middle). */
    void addLightSwitch(ParamWidget* button, LightWidget* light);

    ParamWidget* getParam(int paramId);
    PortWidget* getInput(int portId);
    PortWidget* getOutput(int portId);
    std::vector<ParamWidget*> getParams();
    std::vector<PortWidget*> getPorts();
    std::vector<PortWidget*> getInputs();
    std::vector<PortWidget*> getOutputs();

    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;
    /** Right click (not taken by a child) opens the context menu. */
    void onButton(const ButtonEvent& e) override;
    /** Ctrl+I initialize, Ctrl+R randomize, Ctrl+E bypass, Ctrl+U disconnect. */
    void onHoverKey(const HoverKeyEvent& e) override;

    /** The menu: the model's name and brand, the host's module actions, then appendContextMenu. */
    ui::Menu* createContextMenu();
    virtual void appendContextMenu(ui::Menu* menu) { (void)menu; }

    // Module actions, each with an undo action.
    void resetAction();
    void randomizeAction();
    void bypassAction(bool bypassed);
    void disconnectAction();

    json_t* toJson();
    void fromJson(json_t* rootJ);

  private:
    widget::Widget* panel = nullptr;
};

}  // namespace rack::app
