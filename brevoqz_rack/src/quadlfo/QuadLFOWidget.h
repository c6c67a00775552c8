#pragma once
// The QuadLFO panel: four columns of rate, deform and trigger, captions that follow the
// inter-operation mode, an LCD with the mode selector and one wave picker per LFO, the modulation
// section and the four outputs.
#include <array>
#include <string>
#include <vector>

#include <rack.hpp>

#include "QZModuleWidget.h"
#include "QuadLFO.h"
#include "widgets/BufferedDrawFunctionWidget.h"
#include "widgets/DirtyHelper.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::quadlfo::ui {

/** One LFO's picture of a cycle as the module runs it, its rate text, and the shape, range and
 * tempo-sync menus. */
struct QuadWavePicker : rack::widget::Widget, style::StyleParticipant {
    QuadLFO* module = nullptr;
    int index = 0;
    widgets::BufferedDrawFunctionWidget* bgDrawWidget = nullptr;
    widgets::BufferedDrawFunctionWidgetOnLayer* lightDrawWidget = nullptr;
    float labelHeight = 13.287402f;  // 4.5 mm
    std::unique_ptr<QuadLFO::LFO> displayLFO;
    std::vector<widgets::DirtyHelper<QuadLFO>> dirtyHelpers;
    std::vector<widgets::DirtyHelper<QuadLFO>> spreadDirtyHelpers;
    std::string lastRateText = "none";

    static QuadWavePicker* create(rack::math::Vec pos, rack::math::Vec size, QuadLFO* module, int index);
    void step() override;
    void drawBG(NVGcontext* vg);
    void drawLight(NVGcontext* vg);
    void onButton(const ButtonEvent& e) override;
    void onStyleChanged() override;

  private:
    std::string rateText();
};

struct QuadLFOWidget : widgets::QZModuleWidget {
    using M = QuadLFO;
    static constexpr float width = 180.f, height = 380.f;

    std::array<widgets::ModulatableKnob*, 12> modulatableKnobs{};
    std::array<rack::widget::Widget*, 48> modOverlays{};
    std::array<rack::widget::Widget*, 4> toggles{};

    static int modulatorParamId(int id, int i) { return M::depthParamId(id, i); }

    explicit QuadLFOWidget(M* module);
    void appendModuleSpecificMenu(rack::ui::Menu* menu) override;
    static void polyMenu(rack::ui::Menu* menu, M* module);

    // The captions, by mode.
    static std::string rateCaption(int i, modules::QZModule* m);
    static std::string deformCaption(modules::QZModule* m);
    static std::string triggerCaption(int i, modules::QZModule* m);
};

}  // namespace vlk::brevoqz_rack::quadlfo::ui
