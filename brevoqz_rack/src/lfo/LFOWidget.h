#pragma once
// The LFO panel: waveform knobs and envelope faders, the LCD with the shape picker and either the
// waveform preview or the step editor, the modulation section, gates, clock, phase and six outputs,
// and the module's menus.
#include <array>
#include <functional>
#include <vector>

#include <rack.hpp>

#include "LFO.h"
#include "QZModuleWidget.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/DisplayControls.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::lfo::ui {

/** Eight cells, one glyph per shape; the engine's shape is filled; a press selects a shape. */
struct LFOTypeWidget : widgets::PlotAreaKnob, style::StyleParticipant {
    widgets::BufferedDrawFunctionWidget* bdw = nullptr;
    int32_t lastShape = 0;

    void setup();
    void step() override;
    void onButton(const ButtonEvent& e) override;
    void onChange(const ChangeEvent&) override { bdw->dirty = true; }
    void onStyleChanged() override { bdw->dirty = true; }
    void drawWidget(NVGcontext* vg);
    void drawGlyph(NVGcontext* vg, int shape, float x, float w, float h, NVGcolor color);
};

/** A preview of the outputs from an attack through the release, from a private engine LFO. */
struct LFOWaveform : rack::widget::Widget, style::StyleParticipant {
    static constexpr int nScenePdata = 273;

    LFO* module = nullptr;
    widgets::BufferedDrawFunctionWidget* bgDrawWidget = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* lightDrawWidget = nullptr;
    pdata tp[nScenePdata]{};
    pdata tpPrior[nScenePdata]{};
    int32_t lastDeformType = -1;

    /** The preview's four traces, x and y in percent of the box (y before the unipolar zoom). */
    struct Traces {
        std::vector<rack::math::Vec> main, raw, upper, lower;
        bool unipolar = false;
    };

    void setup();
    void setupTP();
    void step() override;
    /** Runs a private engine LFO over the whole envelope; needs a module that has processed. */
    Traces computeTraces();
    void drawWaveform(NVGcontext* vg);
    void onStyleChanged() override;
};

/** The 16-step editor: trigger switches, value bars, the rotate jog and preset patterns. */
struct LFOStepWidget : rack::widget::Widget, style::StyleParticipant {
    struct TriggerSwitch : widgets::PlotAreaKnob, style::StyleParticipant {
        widgets::BufferedDrawFunctionWidget* bgDrawWidget = nullptr;
        widgets::BufferedDrawFunctionWidgetOnLayer* lightDrawWidget = nullptr;
        void setup();
        void onChange(const ChangeEvent& e) override;
        void onStyleChanged() override;
    };
    struct JogPatternButton : rack::widget::Widget, style::StyleParticipant {
        widgets::BufferedDrawFunctionWidget* drawWidget = nullptr;
        LFO* module = nullptr;
        void setup();
        void onButton(const ButtonEvent& e) override;
        void onStyleChanged() override { drawWidget->dirty = true; }
    };

    widgets::BufferedDrawFunctionWidget* bgDrawWidget = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* lightDrawWidget = nullptr;
    LFO* module = nullptr;
    std::vector<rack::widget::Widget*> paramWidgets;

    void setup();
    void makeAdditionalLFOPresetMenu(rack::ui::Menu* menu);
    void onStyleChanged() override;
};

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
};

}  // namespace vlk::brevoqz_rack::lfo::ui
