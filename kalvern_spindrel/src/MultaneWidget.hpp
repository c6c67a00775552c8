#pragma once
// Multane's panel: the controls on the themed panel base and a display of the four rhythms as
// concentric rings.
#include <rack.hpp>

#include "BeatWidget.hpp"
#include "MultaneModule.hpp"
#include "SpindrelDisplay.hpp"
#include "SpindrelSkinned.hpp"
#include "SpindrelWidget.hpp"

struct MultaneRhythmDisplayConfig {
    NVGcolor activeColor;
};

struct MultaneRhythmDisplayUnbuffered : rack::widget::Widget {
    Kalvern_Spindrel_Multane::DisplayData data{};
    NVGcolor activeColor = nvgRGB(192, 0, 57);

    void draw(const DrawArgs& args) override;
};

struct MultaneRhythmDisplay : SpindrelDisplay, SpindrelSkinned {
    // Null in the module browser, and once the module is gone.
    Kalvern_Spindrel_Multane* module = nullptr;
    MultaneRhythmDisplayConfig config;
    MultaneRhythmDisplayUnbuffered* unbuffered = nullptr;

    MultaneRhythmDisplay(Kalvern_Spindrel_Multane* module, const MultaneRhythmDisplayConfig& config,
                         rack::math::Vec position, rack::math::Vec size);
    ~MultaneRhythmDisplay() override = default;
    void step() override;
    // The display looks the same in both themes.
    void loadTheme(SpindrelTheme) override {}
};

struct Kalvern_Spindrel_MultaneWidget : SpindrelWidget {
    static const SpindrelSkinnedPanelConfig g_config;

    MultaneRhythmDisplay* display = nullptr;

    explicit Kalvern_Spindrel_MultaneWidget(Kalvern_Spindrel_Multane* module);
    void appendModuleContextMenu(rack::ui::Menu* menu) override;

  protected:
    void onModuleGone() override;

  private:
    Kalvern_Spindrel_Multane* multane_ = nullptr;
};
