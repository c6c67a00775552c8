#pragma once
// The ring modulator's 6 HP panel, built by hand: per unit four input jacks, the algorithm display
// (a click opens the parameter's own menu) and the output pair on its plate; the link switch sits
// between the second unit's A jacks.
#include <rack.hpp>

#include "framework/QZModuleWidget.h"

namespace vlk::brevoqz_rack::digitalrm {
class DigitalRingMod;
}

namespace vlk::brevoqz_rack::digitalrm::ui {

struct DigitalRingModWidget : widgets::QZModuleWidget {
    explicit DigitalRingModWidget(DigitalRingMod* module);
};

}  // namespace vlk::brevoqz_rack::digitalrm::ui
