#pragma once
// The CV expander's panel: three status lines over two columns of a CV input and its four outputs.
#include <array>

#include <rack.hpp>

#include "panel/ModelRow.h"
#include "panel/QZModuleWidget.h"
#include "unisonhelper/UnisonHelperCVExpander.h"
#include "unisonhelper/UnisonHelperWidget.h"
#include "widgets/DisplayControls.h"

namespace vlk::brevoqz_rack::unisonhelper::ui {

struct UnisonHelperCVExpanderWidget : widgets::QZModuleWidget {
    static constexpr float width = 90.f, height = 380.f;

    std::array<widgets::PlotAreaLabel*, 3> statusLabels{};
    std::array<uint32_t, 3> statusSeen{~0u, ~0u, ~0u};

    explicit UnisonHelperCVExpanderWidget(UnisonHelperCVExpander* module);
    void step() override;
};

}  // namespace vlk::brevoqz_rack::unisonhelper::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelUnisonHelperCVExpander =
    modelRow<unisonhelper::UnisonHelperCVExpander, unisonhelper::ui::UnisonHelperCVExpanderWidget>(
        "BrevoQZUnisonHelperCVExpander");

}  // namespace vlk::brevoqz_rack
