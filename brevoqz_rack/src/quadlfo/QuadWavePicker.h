#pragma once
// One quarter of the QuadLFO panel's LCD: a cycle of one LFO as the module runs it, drawn by a
// private LFO from a fixed seed, the rate knob's text below it, and the shape, range and
// tempo-sync menus.
#include <memory>
#include <string>
#include <vector>

#include <rack.hpp>

#include "quadlfo/QuadLFO.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/DirtyHelper.h"

namespace vlk::brevoqz_rack::quadlfo::ui {

/** One LFO's picture of a cycle as the module runs it, its rate text, and the shape, range and
 * tempo-sync menus. */
struct QuadWavePicker : rack::widget::Widget, style::StyleParticipant {
    QuadLFO* module = nullptr;
    int index = 0;
    widgets::BufferedDrawFunctionWidget* bgDrawWidget = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* lightDrawWidget = nullptr;
    float labelHeight = 13.287402f;  // 4.5 mm
    std::unique_ptr<QuadLFO::LFO> displayLFO;
    std::vector<widgets::DirtyHelper<QuadLFO>> dirtyHelpers;
    std::vector<widgets::DirtyHelper<QuadLFO>> spreadDirtyHelpers;
    std::string lastRateText = "none";

    static QuadWavePicker* create(rack::math::Vec pos, rack::math::Vec size, QuadLFO* module, int index);
    void step() override;
    void drawBG(NVGcontext* vg);
    void drawLight(NVGcontext* vg);
    void onButton(const ButtonEvent& e) override;
    void onStyleChanged() override;

  private:
    std::string rateText();
};

}  // namespace vlk::brevoqz_rack::quadlfo::ui
