#pragma once
// The VCF panel: the model chooser, the response plot and the subtype chooser in the display area,
// the FREQUENCY knob and four small knobs, the modulation section and the stereo jacks. Model and
// subtype changes made here are one undo step each; the plot's curve is measured on a background
// task so that no frame waits for it.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <DevaZazivi/AsyncThread.hpp>
#include <rack.hpp>

#include "FilterSelectorMapper.h"
#include "panel/ModelRow.h"
#include "panel/QZModuleWidget.h"
#include "vcf/VCF.h"
#include "panel/LayoutEngine.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/Buttons.h"
#include "widgets/Knobs.h"
#include "widgets/PresetJogSelector.h"

namespace vlk::brevoqz_rack::vcf::ui {

/** Model and subtype before and after one change, applied together; does nothing once the module
 * is gone. */
struct FilterChangeAction : rack::history::ModuleAction {
    int oldType = 0, oldSubtype = 0, newType = 0, newSubtype = 0;
    void undo() override { apply(oldType, oldSubtype); }
    void redo() override { apply(newType, newSubtype); }

  private:
    void apply(int type, int subtype) const;
};

/** The model chooser: jogs through the display order, opens the grouped model menu. */
struct VCFSelector : widgets::GenericPresetJogSelector<widgets::PlotAreaKnob> {
    FilterSelectorMapper mapper;
    std::vector<int> displayOrder;
    bool forceDirty = false;
    int lastType = -1;

    VCFSelector();
    void onPresetJog(int direction) override;
    void onShowMenu() override;
    std::string getPresetName() override;
    bool isDirty() override;

    void appendTypeItems(rack::ui::Menu* menu);
    void menuForGroup(rack::ui::Menu* menu, const std::string& group);
    widgets::GroupedTypeMenu menuActions();
    /** One undo step: the model, with the subtype last used with it. */
    void setType(int type);
    /** The model in use (0 without a module). */
    int currentType();
};

/** The subtype chooser of the current model. */
struct VCFSubtypeSelector : widgets::GenericPresetJogSelector<widgets::PlotAreaKnob> {
    bool forceDirty = false;
    int lastType = -1;
    int lastSubtype = -1;

    void onPresetJog(int direction) override;
    void onShowMenu() override;
    std::string getPresetName() override;
    bool isDirty() override;
    bool hasPresets() override;

    void appendSubtypeItems(rack::ui::Menu* menu);
    /** One undo step: the subtype, the model kept. */
    void setSubtype(int subtype);
    int currentType();
    int currentSubtype();
};

/** Computes response curves on the host's background task; the interface thread posts requests
 * and collects results through version counters, and neither side waits for the other. */
struct FilterAnalzer {
    explicit FilterAnalzer(rack::engine::Module* module);

    int requestType = 0, requestSubtype = 0;
    float requestCutoff = 60.f, requestResonance = 0.f, requestGain = 1.f;
    std::pair<std::vector<float>, std::vector<float>> response;
    std::atomic<uint64_t> outputVersion{1};
    uint64_t requestVersion = 1;
    uint64_t processedVersion = 1;
    int jobType = 0, jobSubtype = 0;
    float jobCutoff = 60.f, jobResonance = 0.f, jobGain = 1.f;
    std::atomic<uint8_t> lock{0};
    std::atomic<bool> busy{false};
    // Last, so that it goes first: the job writes the response.
    std::unique_ptr<DevaZazivi::AsyncThread> thread;

    /** Interface thread, only while no job runs: hands the newest request to the task. */
    void launch();
    /** The background job. */
    void runJob();
};

/** The magnitude response of the current settings over a 10 Hz to 18 kHz, +12 to -42 dB grid. */
struct FilterPlotWidget : rack::widget::TransparentWidget, style::StyleParticipant {
    std::unique_ptr<FilterAnalzer> analyser;
    VCF* module = nullptr;
    widgets::BufferedDrawFunctionWidget* gridLayer = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* curveLayer = nullptr;
    uint64_t seenOutputVersion = 1;
    float shownCutoff = -1.f, shownResonance = -1.f, shownType = -1.f, shownSubtype = -1.f, shownGain = -1.f,
          shownChannel = -1.f;
    std::vector<float> frequencies, magnitudes;

    FilterPlotWidget(rack::math::Vec pos, rack::math::Vec size, VCF* module);
    void setup();
    void step() override;
    void onStyleChanged() override {
        if (gridLayer) gridLayer->dirty = true;
    }

    static float xOfFrequency(float width, float hz);
    static float yOfDecibels(float height, float db);

  private:
    void collectResult();
    void drawGrid(NVGcontext* vg);
    void drawCurve(NVGcontext* vg);
};

struct VCFWidget : widgets::QZModuleWidget {
    using Engine = layout::LayoutEngine<VCFWidget, 0, -1>;
    static constexpr float width = 180.f, height = 380.f;

    VCFSelector* filterTypeSelector = nullptr;
    VCFSubtypeSelector* filterSubtypeSelector = nullptr;
    std::array<widgets::ModulatableKnob*, VCF::nModulated> modulatableKnobs{};
    std::array<rack::widget::Widget*, 4 * VCF::nModulated> modOverlays{};
    static int modulatorParamId(int id, int i) { return VCF::depthParamId(id, i); }

    explicit VCFWidget(VCF* module);
    VCF* vcf() { return dynamic_cast<VCF*>(module); }

    void appendModuleSpecificMenu(rack::ui::Menu* menu) override;
    void appendFilterMenus(rack::ui::Menu* menu);
    static void displayChannelMenu(rack::ui::Menu* menu, VCF* module);
};

}  // namespace vlk::brevoqz_rack::vcf::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelBrevoVCF = modelRow<vcf::VCF, vcf::ui::VCFWidget>("BrevoQZVCF");

}  // namespace vlk::brevoqz_rack
