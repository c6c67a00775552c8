#pragma once
// The QuadLFO panel: four columns of rate, deform and trigger, captions that follow the
// inter-operation mode, an LCD with the mode selector and one wave picker per LFO, the modulation
// section and the four outputs.
#include <array>
#include <string>

#include <rack.hpp>

#include "panel/ModelRow.h"
#include "panel/QZModuleWidget.h"
#include "quadlfo/QuadLFO.h"
#include "quadlfo/QuadWavePicker.h"
#include "widgets/Knobs.h"

namespace vlk::brevoqz_rack::quadlfo::ui {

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

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelQuadLFO =
    modelRow<quadlfo::QuadLFO, quadlfo::ui::QuadLFOWidget>("BrevoQZQuadLFO");

}  // namespace vlk::brevoqz_rack
