#pragma once
// The ModMatrix panel: eight target knobs carrying the depth rings, the matrix of depths drawn as
// bars in the display, the modulation section and the eight outputs.
#include <array>

#include <rack.hpp>

#include "modmatrix/ModMatrix.h"
#include "panel/ModelRow.h"
#include "panel/QZModuleWidget.h"
#include "framework/QZStyle.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::modmatrix::ui {

/** Four rows (modulators) by eight columns (targets): a bar per depth where both the modulator and
 * the target are patched. Draws from copies taken in step, redrawn only when a copy changes. */
struct MatrixDisplay : rack::widget::Widget, style::StyleParticipant {
    widgets::BufferedDrawFunctionWidget* bdw = nullptr;
    ModMatrix* module = nullptr;
    bool inputConnected[ModMatrix::nModulators]{};
    bool outputConnected[ModMatrix::nTargets]{};
    float depths[ModMatrix::nModulators][ModMatrix::nTargets]{};

    static MatrixDisplay* create(rack::math::Vec pos, rack::math::Vec size, ModMatrix* module);
    void step() override;
    void onStyleChanged() override;
    void drawWidget(NVGcontext* vg);
};

struct ModMatrixWidget : widgets::QZModuleWidget {
    static constexpr float width = 180.f, height = 380.f;

    // What the layout engine fills: the knob of each target and its four depth rings.
    std::array<widgets::ModulatableKnob*, ModMatrix::nTargets> modulatableKnobs{};
    std::array<rack::widget::Widget*, 4 * ModMatrix::nTargets> modOverlays{};
    static int modulatorParamId(int id, int i) { return ModMatrix::depthParamId(id, i); }

    explicit ModMatrixWidget(ModMatrix* module);
};

}  // namespace vlk::brevoqz_rack::modmatrix::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelBrevoModMatrix =
    modelRow<modmatrix::ModMatrix, modmatrix::ui::ModMatrixWidget>("BrevoQZModMatrix");

}  // namespace vlk::brevoqz_rack
