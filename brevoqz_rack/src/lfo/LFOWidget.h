#pragma once
// The LFO panel: waveform knobs and envelope faders, the LCD with the shape picker and either the
// waveform preview or the step editor, the modulation section, gates, clock, phase and six outputs,
// and the module's menus.
#include <array>
#include <functional>
#include <vector>

#include <rack.hpp>

#include "lfo/LFO.h"
#include "panel/ModelRow.h"
#include "panel/QZModuleWidget.h"
#include "lfo/LFOStepWidget.h"
#include "lfo/LFOWaveform.h"
#include "widgets/DisplayControls.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::lfo::ui {

struct LFOWidget : widgets::QZModuleWidget {
    using M = LFO;
    static constexpr float width = 300.f, height = 380.f;

    std::array<widgets::ModulatableKnob*, 10> modulatableKnobs{};
    std::array<rack::widget::Widget*, 40> modOverlays{};
    std::array<rack::widget::Widget*, 4> toggles{};
    int32_t lastShape = -1;
    LFOWaveform* waveform = nullptr;
    LFOStepWidget* stepEditor = nullptr;
    widgets::LabeledPlotAreaControl* startControl = nullptr;
    widgets::LabeledPlotAreaControl* endControl = nullptr;
    std::vector<rack::widget::Widget*> stepEditorParamWidgets;
    std::function<void(rack::ui::Menu*)> stepEditorPresetMenu;

    static int modulatorParamId(int id, int i) { return M::depthParamId(id, i); }

    explicit LFOWidget(M* module);
    void step() override;
    void showStepEditorIfStepSeq();
    void appendModuleSpecificMenu(rack::ui::Menu* menu) override;
    static void polyMenu(rack::ui::Menu* menu, M* module);
    static void smoothingMenu(rack::ui::Menu* menu, M* module);

  private:
    void addKnobsAndSliders();
    void addInputs(M* module);
    void addDisplay(M* module);
    void addOutputs(M* module);
};

}  // namespace vlk::brevoqz_rack::lfo::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelBrevoLFO = modelRow<lfo::LFO, lfo::ui::LFOWidget>("BrevoQZLFO");

}  // namespace vlk::brevoqz_rack
