#pragma once
// The QuadAD panel: four envelope columns (attack, decay, trigger and the link switch to the next
// column), an LCD with each envelope's curve and its AD/AR, mode and curve controls, the modulation
// section and the outputs with the switches that sum an output into its right neighbour.
#include <array>
#include <map>
#include <vector>

#include <rack.hpp>

#include "panel/ModelRow.h"
#include "panel/QZModuleWidget.h"
#include "quadad/QuadAD.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/DirtyHelper.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::quadad::ui {

/** One envelope's shape as its current settings draw it, redrawn when one of them changes. */
struct ADARCurveDraw : rack::widget::Widget, style::StyleParticipant {
    QuadAD* module = nullptr;
    int index = 0;
    widgets::BufferedDrawFunctionWidgetOnLayer* curveDrawWidget = nullptr;
    std::map<int, widgets::DirtyHelper<QuadAD>> dirtyHelpers;

    ADARCurveDraw(rack::math::Vec pos, rack::math::Vec size, QuadAD* module, int index);
    void step() override;
    void onStyleChanged() override { curveDrawWidget->dirty = true; }
    /** The curve's points in a box of W x H px, from an attack started at level 0. */
    static std::vector<rack::math::Vec> curvePoints(QuadAD* module, float attack, float decay, bool digital,
                                                    int attackCurve, int decayCurve, bool ar, float W,
                                                    float H);
    void drawCurve(NVGcontext* vg);
};

/** The Link switch: a dot for Off, a right arrow for On, a left arrow for Cycle. */
struct ThreeStateTriggerSwitch : rack::app::Switch, style::StyleParticipant {
    widgets::BufferedDrawFunctionWidget* bgDrawWidget = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* lightDrawWidget = nullptr;
    float radius = 3.248032f;  // 1.1 mm
    bool hovered = false;
    float lastHaloBrightness = 0.f;

    ThreeStateTriggerSwitch();
    void onHover(const HoverEvent& e) override { e.consume(this); }
    void onEnter(const EnterEvent& e) override;
    void onLeave(const LeaveEvent& e) override;
    void onChange(const ChangeEvent& e) override;
    void step() override;
    void onStyleChanged() override {}
    int value();
    void drawBackground(NVGcontext* vg);
    void drawLight(NVGcontext* vg);
};

struct QuadADWidget : widgets::QZModuleWidget {
    using M = QuadAD;
    static constexpr float width = 180.f, height = 380.f;

    std::array<widgets::ModulatableKnob*, 8> modulatableKnobs{};
    std::array<rack::widget::Widget*, 32> modOverlays{};
    std::array<rack::widget::Widget*, 4> toggles{};
    std::array<rack::widget::Widget*, 4> attackCurveSwitches{};
    std::array<rack::widget::Widget*, 4> decayCurveSwitches{};
    rack::widget::Widget* lcdGrid = nullptr;
    int lastModes[4]{-1, -1, -1, -1};

    static int modulatorParamId(int id, int i) { return M::depthParamId(id, i); }

    explicit QuadADWidget(M* module);
    void step() override;
    void appendModuleSpecificMenu(rack::ui::Menu* menu) override;

  private:
    void addDisplay(M* module);
    void addChannel(M* module, int i);
    void addOutputs(M* module);
};

}  // namespace vlk::brevoqz_rack::quadad::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelQuadAD = modelRow<quadad::QuadAD, quadad::ui::QuadADWidget>("BrevoQZQuadAD");

}  // namespace vlk::brevoqz_rack
