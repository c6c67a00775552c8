#pragma once
// The EGxVCA panel: level, pan and response knobs, four time sliders, gate, clock and output jacks
// from a layout table; in the display area the envelope curve (computed offline from the knobs), a
// per-channel response meter, and toggles for mode, range and curve kind; the clock, legato, pan
// law and end-of-cycle menus.
#include <array>
#include <map>
#include <string>

#include <rack.hpp>

#include "panel/ModelRow.h"
#include "egxvca/EGxVCA.h"
#include "panel/QZModuleWidget.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/DirtyHelper.h"
#include "widgets/DisplayControls.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::egxvca {
class EGxVCA;
}

namespace vlk::brevoqz_rack::egxvca::ui {

/** The envelope the knobs describe, stepped offline and drawn as one stroke. */
struct EnvCurveWidget : rack::widget::Widget, style::StyleParticipant {
    EGxVCA* module = nullptr;
    widgets::BufferedDrawFunctionWidget* bdw = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* bdwLayer = nullptr;
    std::map<int, widgets::DirtyHelper<EGxVCA>> watched;

    EnvCurveWidget(rack::math::Vec pos, rack::math::Vec size, EGxVCA* module);
    void step() override;
    void onStyleChanged() override;
    void drawCurve(NVGcontext* vg);
    float cached(int id) const { return watched.at(id).lastValue; }
    /** The curve's points (x, y) in the widget's box, as drawCurve strokes them. */
    template <class Env>
    std::vector<rack::math::Vec> curvePoints(float W);
    std::vector<rack::math::Vec> curvePoints();
};

/** One bar per channel: the envelope values the module last published. */
struct ResponseMeterWidget : rack::widget::Widget, style::StyleParticipant {
    EGxVCA* module = nullptr;
    widgets::BufferedDrawFunctionWidget* bdw = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* bdwLayer = nullptr;
    float values[16]{};
    float channels = 1.f;

    ResponseMeterWidget(rack::math::Vec pos, rack::math::Vec size, EGxVCA* module);
    void step() override;
    void onStyleChanged() override;
    void drawMeter(NVGcontext* vg);
};

struct EGxVCAWidget : widgets::QZModuleWidget {
    using ClockModule = EGxVCA;
    std::array<widgets::ModulatableKnob*, 7> modulatableKnobs{};
    std::array<rack::widget::Widget*, 28> modOverlays{};
    static int modulatorParamId(int id, int i);

    std::array<widgets::CurveSwitch*, 3> curveSwitches{};
    widgets::DirtyHelper<EGxVCA> modeWatch, curveWatch;
    widgets::BufferedDrawFunctionWidget* overlay = nullptr;

    explicit EGxVCAWidget(EGxVCA* module);
    void step() override;
    void selectModulator(int n) override;
    void appendModuleSpecificMenu(rack::ui::Menu* menu) override;
    /** Shows the curve switches that apply: none for analog curves, no decay switch in DAHD. */
    void updateCurveSwitches();
};

}  // namespace vlk::brevoqz_rack::egxvca::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelEGxVCA = modelRow<egxvca::EGxVCA, egxvca::ui::EGxVCAWidget>("BrevoQZEGxVCA");

}  // namespace vlk::brevoqz_rack
