#pragma once
// The ring modulator's 6 HP panel, built by hand: per unit four input jacks, the algorithm display
// (a click opens the parameter's own menu) and the output pair on its plate; the link switch sits
// between the second unit's A jacks.
#include <rack.hpp>

#include "panel/ModelRow.h"
#include "digitalringmod/DigitalRingMod.h"
#include "panel/QZModuleWidget.h"

namespace vlk::brevoqz_rack::digitalrm {
class DigitalRingMod;
}

namespace vlk::brevoqz_rack::digitalrm::ui {

struct DigitalRingModWidget : widgets::QZModuleWidget {
    explicit DigitalRingModWidget(DigitalRingMod* module);
};

}  // namespace vlk::brevoqz_rack::digitalrm::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelBrevoDigitalRingMods =
    modelRow<digitalrm::DigitalRingMod, digitalrm::ui::DigitalRingModWidget>("BrevoQZDigitalRingMod");

}  // namespace vlk::brevoqz_rack
