#pragma once
// The UnisonHelper panel: controls from its layout table and a one-line display with the
// character filter and the status.
#include <array>

#include <rack.hpp>

#include "panel/ModelRow.h"
#include "panel/QZModuleWidget.h"
#include "unisonhelper/UnisonHelper.h"
#include "widgets/DisplayControls.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::unisonhelper::ui {

/** Copies a status text into a display label when the module has published a new one. */
bool refreshStatusLabel(widgets::PlotAreaLabel* label, const modules::StatusText& status, uint32_t& seen);

struct UnisonHelperWidget : widgets::QZModuleWidget {
    static constexpr float width = 180.f, height = 380.f;

    std::array<widgets::ModulatableKnob*, 4> modulatableKnobs{};
    std::array<rack::widget::Widget*, 16> modOverlays{};
    static int modulatorParamId(int id, int i) { return UnisonHelper::depthParamId(id, i); }

    widgets::PlotAreaLabel* statusLabel = nullptr;
    uint32_t statusSeen = ~0u;

    explicit UnisonHelperWidget(UnisonHelper* module);
    void step() override;
};

}  // namespace vlk::brevoqz_rack::unisonhelper::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelUnisonHelper =
    modelRow<unisonhelper::UnisonHelper, unisonhelper::ui::UnisonHelperWidget>("BrevoQZUnisonHelper");

}  // namespace vlk::brevoqz_rack
