#pragma once
// The Delay's 12 HP panel: its knobs from a layout table, the two-sided time readout in the display
// area, the modulation section, the stereo jacks, and the clock and clipping menus.
#include <array>
#include <string>

#include <rack.hpp>

#include "panel/ModelRow.h"
#include "delay/Delay.h"
#include "panel/QZModuleWidget.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::delay {
class Delay;
}

namespace vlk::brevoqz_rack::delay::ui {

/** Both delay times as their quantities show them, left and right of a rule. */
struct TimeDisplay : rack::widget::TransparentWidget, style::StyleParticipant {
    Delay* module = nullptr;
    widgets::BufferedDrawFunctionWidget* bdw = nullptr;
    std::string leftText = "1.00 s";
    std::string rightText = "0.25 s";
    void step() override;
    void onStyleChanged() override {
        if (bdw) bdw->dirty = true;
    }
    void drawReadout(NVGcontext* vg);
};

struct DelayWidget : widgets::QZModuleWidget {
    using ClockModule = Delay;
    std::array<widgets::ModulatableKnob*, 10> modulatableKnobs{};
    std::array<rack::widget::Widget*, 40> modOverlays{};
    static int modulatorParamId(int id, int i);

    explicit DelayWidget(Delay* module);
    void selectModulator(int n) override;
    void appendModuleSpecificMenu(rack::ui::Menu* menu) override;
};

}  // namespace vlk::brevoqz_rack::delay::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelBrevoDelay = modelRow<delay::Delay, delay::ui::DelayWidget>("BrevoQZDelay");

}  // namespace vlk::brevoqz_rack
