#pragma once
// The LFO's 16-step editor: a trigger switch and a value bar per step, a jog that rotates the
// pattern, and preset patterns. Everything it changes is a parameter of the module.
#include <vector>

#include <rack.hpp>

#include "lfo/LFO.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/DisplayControls.h"

namespace vlk::brevoqz_rack::lfo::ui {

/** The 16-step editor: trigger switches, value bars, the rotate jog and preset patterns. */
struct LFOStepWidget : rack::widget::Widget, style::StyleParticipant {
    struct TriggerSwitch : widgets::PlotAreaKnob, style::StyleParticipant {
        widgets::BufferedDrawFunctionWidget* bgDrawWidget = nullptr;
        widgets::BufferedDrawFunctionWidgetOnLayer* lightDrawWidget = nullptr;
        void setup();
        void onChange(const ChangeEvent& e) override;
        void onStyleChanged() override;
    };
    struct JogPatternButton : rack::widget::Widget, style::StyleParticipant {
        widgets::BufferedDrawFunctionWidget* drawWidget = nullptr;
        LFO* module = nullptr;
        void setup();
        void onButton(const ButtonEvent& e) override;
        void onStyleChanged() override { drawWidget->dirty = true; }
    };

    widgets::BufferedDrawFunctionWidget* bgDrawWidget = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* lightDrawWidget = nullptr;
    LFO* module = nullptr;
    std::vector<rack::widget::Widget*> paramWidgets;

    void setup();
    void makeAdditionalLFOPresetMenu(rack::ui::Menu* menu);
    void onStyleChanged() override;
};

}  // namespace vlk::brevoqz_rack::lfo::ui
