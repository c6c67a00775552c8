#pragma once
// Helpers of the hand-placed panels: a stereo pair of jacks that name each other as partners, and
// the click on a modulation section's "Show Mod" toggle.
#include <rack.hpp>

namespace vlk::brevoqz_rack::widgets {

/** Inputs that take the outside mixers' aux sends. */
void addStereoInputs(rack::app::ModuleWidget* panel, rack::engine::Module* module, rack::math::Vec leftPx,
                     rack::math::Vec rightPx, int left, int right);
/** Outputs that offer the outside mixers and the row's neighbours. */
void addStereoOutputs(rack::app::ModuleWidget* panel, rack::engine::Module* module, rack::math::Vec leftPx,
                      rack::math::Vec rightPx, int left, int right);
/** Flips the modulation section's toggle of input n (0 to 3), when the panel has one. */
void toggleModulationButton(rack::app::ModuleWidget* panel, int firstShowModParam, int n);

}  // namespace vlk::brevoqz_rack::widgets
