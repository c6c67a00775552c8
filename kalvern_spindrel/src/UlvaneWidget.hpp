#pragma once
// Ulvane's panel: the controls on the themed panel base and a circular rhythm display.
#include <rack.hpp>

#include "BeatWidget.hpp"
#include "SpindrelDisplay.hpp"
#include "SpindrelWidget.hpp"
#include "UlvaneModule.hpp"

// Draws the rhythm as a ring of beads with the current step, the shift and the direction.
struct UlvaneRhythmDisplayUnbuffered : rack::widget::Widget {
    Kalvern_Spindrel_Ulvane::DisplayData data{};

    void draw(const DrawArgs& args) override;
};

struct UlvaneRhythmDisplay : SpindrelDisplay {
    // Null without a module, and once the module is gone.
    Kalvern_Spindrel_Ulvane* module = nullptr;
    UlvaneRhythmDisplayUnbuffered* unbuffered = nullptr;

    UlvaneRhythmDisplay(Kalvern_Spindrel_Ulvane* module, rack::math::Vec position, rack::math::Vec size);
    void step() override;
};

struct Kalvern_Spindrel_UlvaneWidget : SpindrelWidget {
    static const SpindrelSkinnedPanelConfig g_config;

    UlvaneRhythmDisplay* display = nullptr;

    explicit Kalvern_Spindrel_UlvaneWidget(Kalvern_Spindrel_Ulvane* module);
    void appendModuleContextMenu(rack::ui::Menu* menu) override;

  protected:
    void onModuleGone() override;

  private:
    Kalvern_Spindrel_Ulvane* ulvane_ = nullptr;
};
