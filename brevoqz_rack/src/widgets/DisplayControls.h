#pragma once
// The display area (a dark rounded rectangle on many panels) and the controls that live in it:
// parameter values as text with menus, labelled values with a step menu, boxed switches, click
// toggles, static labels and a curve-shape switch. LCDDisplay draws an area and everything inside
// it as one group.
#include <functional>
#include <string>
#include <vector>

#include <rack.hpp>

#include "framework/QZStyle.h"
#include "widgets/BufferedDrawFunctionWidget.h"

namespace vlk::brevoqz_rack::widgets {

/** The text controls' box: the rectangle given, 1.4 mm lower and 1.6 mm shorter. */
rack::math::Rect displayControlBox(rack::math::Vec pos, rack::math::Vec size);

/** A knob-like display control; adapts itself to integer engine parameters. */
struct PlotAreaKnob : rack::app::SvgKnob {
    PlotAreaKnob();
    void initParamQuantity() override;
};

struct PlotAreaMenuItem : PlotAreaKnob, style::StyleParticipant {
    BufferedDrawFunctionWidget* bdw = nullptr;
    std::function<std::string(const std::string&)> transformDisplay;
    bool isTransparent = false;
    std::function<bool(rack::engine::Module*)> isTransparentFn;
    std::function<void()> onShowMenu = [] {};
    bool upcaseDisplay = true;
    bool centerDisplay = false;
    std::string lastDisplay;

    static PlotAreaMenuItem* create(rack::math::Vec pos, rack::math::Vec size, rack::engine::Module* module,
                                    int paramId);
    void step() override;
    void drawWidget(NVGcontext* vg);
    void onAction(const ActionEvent& e) override;
    void onHover(const HoverEvent& e) override;
    void onChange(const ChangeEvent& e) override;
    void onStyleChanged() override;
};

struct LabeledPlotAreaControl : PlotAreaKnob, style::StyleParticipant {
    BufferedDrawFunctionWidget* bdw = nullptr;
    std::string label;
    std::function<std::string(float, const std::string&)> formatValue;
    bool quantityMenuEnabled = true;
    int minStep = 0, maxStep = 0;
    int menuMaxStep = 0;
    double clickTime = -1.0;
    double doubleClickTime = -1.0;
    bool menuPending = false;
    bool inDoubleClick = false;

    static LabeledPlotAreaControl* create(rack::math::Vec pos, rack::math::Vec size, const std::string& label,
                                          rack::engine::Module* module, int paramId);
    void step() override;
    /** The menu of the parameter's steps; a single click opens it 0.15 s later. */
    void showQuantityMenu();
    void drawWidget(NVGcontext* vg);
    void onAction(const ActionEvent& e) override;
    void onDoubleClick(const DoubleClickEvent& e) override;
    void onChange(const ChangeEvent& e) override;
    void onStyleChanged() override;
};

struct PlotAreaSwitch : rack::app::Switch, style::StyleParticipant {
    BufferedDrawFunctionWidget* bdw = nullptr;
    std::string label;

    static PlotAreaSwitch* create(rack::math::Vec pos, rack::math::Vec size, const std::string& label,
                                  rack::engine::Module* module, int paramId);
    void drawWidget(NVGcontext* vg);
    void onChange(const ChangeEvent& e) override;
    void onStyleChanged() override;
};

struct PlotAreaToggleClick : rack::app::Switch, style::StyleParticipant {
    BufferedDrawFunctionWidget* bdw = nullptr;
    int align = 1;  // 0 left, 1 right, 2 centre
    std::function<std::string(rack::engine::ParamQuantity*)> getDisplay = [](rack::engine::ParamQuantity* q) {
        return q->getDisplayValueString();
    };

    static PlotAreaToggleClick* create(rack::math::Vec pos, rack::math::Vec size,
                                       rack::engine::Module* module, int paramId);
    void drawWidget(NVGcontext* vg);
    void onChange(const ChangeEvent& e) override;
    void onStyleChanged() override;
};

struct PlotAreaLabel : rack::widget::Widget, style::StyleParticipant {
    BufferedDrawFunctionWidget* bdw = nullptr;
    std::string label;
    bool upcase = true;
    bool centered = false;

    static PlotAreaLabel* create(rack::math::Vec pos, rack::math::Vec size);
    void drawWidget(NVGcontext* vg);
    void onStyleChanged() override;
};

struct LCDBackground : rack::widget::TransparentWidget, style::StyleParticipant {
    BufferedDrawFunctionWidget* bdw = nullptr;
    std::string noModuleText;
    int noModuleSize = 17;
    bool centerRule = false;
    bool splitLower = false;

    void setup(rack::math::Vec pos, rack::math::Vec size);
    /** bottom in mm, width in HP (15 px), top in px; 12.08506 px margins either side. */
    static LCDBackground* createWithHeight(float bottomMM, float widthHP, float top);
    void drawBackground(NVGcontext* vg);
    void onStyleChanged() override {
        if (bdw) bdw->dirty = true;
    }
};

/** One display area and the controls inside it, drawn as a group; the controls stay children of
 * the panel. */
struct LCDDisplay : rack::widget::Widget {
    std::vector<rack::widget::Widget*> displayedWidgets;
    void step() override;
    void draw(const DrawArgs& args) override;
    void drawLayer(const DrawArgs& args, int layer) override;

  private:
    void drawEntries(const DrawArgs& args, int layer);
};

/** A three-way curve shape: straight, bowed up or bowed down, between two corners of its box. */
struct CurveSwitch : rack::app::Switch, style::StyleParticipant {
    uint8_t lineType = 0;
    void draw(const DrawArgs& args) override;
    void onStyleChanged() override {}
};

}  // namespace vlk::brevoqz_rack::widgets
