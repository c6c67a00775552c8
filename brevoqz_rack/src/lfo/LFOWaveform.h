#pragma once
// The LFO panel's shape picker and waveform preview: the strip of shape glyphs over the LCD, and a
// picture of the outputs from an attack through the release, computed by a private engine LFO only
// when one of the settings it shows changes.
#include <vector>

#include <rack.hpp>

#include "lfo/LFO.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/DisplayControls.h"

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

}  // namespace vlk::brevoqz_rack::lfo::ui
