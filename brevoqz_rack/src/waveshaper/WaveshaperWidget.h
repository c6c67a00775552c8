#pragma once
// The Waveshaper panel: the waveshape chooser and the plot in the display area, the DRIVE, BIAS
// and GAIN knobs, the low-cut and high-cut knobs with their switches, the modulation section and
// the stereo jacks, and the module's context-menu section (DC blocker, both curves, plot channel).
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <rack.hpp>

#include "panel/ModelRow.h"
#include "panel/QZModuleWidget.h"
#include "WaveShaperSelectorMapper.h"
#include "waveshaper/Waveshaper.h"
#include "panel/LayoutEngine.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/Knobs.h"
#include "widgets/PresetJogSelector.h"

namespace vlk::brevoqz_rack::waveshaper::ui {

/** The waveshape chooser: jogs through the display order, opens the grouped menu; every change is
 * one undo step. */
struct WaveshaperSelector : widgets::GenericPresetJogSelector<rack::app::ParamWidget> {
    WaveShaperSelectorMapper mapper;
    std::vector<int> typeOrder;
    bool forceDirty = false;
    int lastShownType = -1;

    WaveshaperSelector();
    void onPresetJog(int direction) override;
    void onShowMenu() override;
    std::string getPresetName() override;
    bool isDirty() override;

    void appendTypeItems(rack::ui::Menu* menu);
    void menuForGroup(rack::ui::Menu* menu, const std::string& group);
    widgets::GroupedTypeMenu menuActions();
    void setType(int type);
    /** The waveshape in use (parameter 25 brought into the table's range). */
    int currentType();
};

/** A sine test signal, faint, and the same signal through the current waveshape with the module's
 * drive and bias, bright; optionally an inset with the transfer curve. */
struct WaveshaperPlotWidget : rack::widget::TransparentWidget, style::StyleParticipant {
    Waveshaper* module = nullptr;
    widgets::BufferedDrawFunctionWidget* bdw = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* bdwResponse = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* bdwTransfer = nullptr;
    std::vector<std::pair<float, float>> testSignal;
    std::vector<std::pair<float, float>> responseSignal;
    std::vector<std::pair<float, float>> transferCurve;
    bool firstStepDone = false;
    int lastType = 0;
    float lastDrive = -100.f;
    float lastBias = -100.f;
    float lastChannel = -1.f;

    void setup(Waveshaper* module);
    void step() override;
    void onStyleChanged() override;
    void recalcPath();

  private:
    struct Shown {
        int type;
        float drive, bias;
    };
    Shown current();
    void buildTestSignal();
    void drawBackground(NVGcontext* vg);
    void drawResponse(NVGcontext* vg);
    void drawTransfer(NVGcontext* vg);
};

struct WaveshaperWidget : widgets::QZModuleWidget {
    using Engine = layout::LayoutEngine<WaveshaperWidget, 0, -1>;
    static constexpr float width = 180.f, height = 380.f;

    std::array<widgets::ModulatableKnob*, Waveshaper::nModulated> modulatableKnobs{};
    std::array<rack::widget::Widget*, 4 * Waveshaper::nModulated> modOverlays{};
    static int modulatorParamId(int id, int i) { return Waveshaper::depthParamId(id, i); }

    explicit WaveshaperWidget(Waveshaper* module);
    Waveshaper* waveshaper() { return dynamic_cast<Waveshaper*>(module); }

    void appendModuleSpecificMenu(rack::ui::Menu* menu) override;
    static void displayChannelMenu(rack::ui::Menu* menu, Waveshaper* module);
};

}  // namespace vlk::brevoqz_rack::waveshaper::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelBrevoWaveshaper =
    modelRow<waveshaper::Waveshaper, waveshaper::ui::WaveshaperWidget>("BrevoQZWaveshaper");

}  // namespace vlk::brevoqz_rack
