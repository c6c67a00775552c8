#pragma once
// Helpers of the panels of the delays, the ring modulator and EGxVCA: a stereo pair of jacks that
// name each other as partners, the bottom row of audio jacks, a layout item in one call, the display
// area's background, and the click on a modulation section's "Show Mod" toggle.
#include <string>

#include <rack.hpp>

#include "layout/LayoutItem.h"
#include "widgets/DisplayControls.h"

namespace vlk::brevoqz_rack::widgets {

/** Inputs that take the outside mixers' aux sends. */
void addStereoInputs(rack::app::ModuleWidget* panel, rack::engine::Module* module, rack::math::Vec leftPx,
                     rack::math::Vec rightPx, int left, int right);
/** Outputs that offer the outside mixers and the row's neighbours. */
void addStereoOutputs(rack::app::ModuleWidget* panel, rack::engine::Module* module, rack::math::Vec leftPx,
                      rack::math::Vec rightPx, int left, int right);
/** The bottom row: inputs at 9.48 and 23.48 mm, outputs at 37.48 and 51.48 mm, 114.5 mm down. */
void addBottomStereoRow(rack::app::ModuleWidget* panel, rack::engine::Module* module, int inL, int inR,
                        int outL, int outR);
/** A layout item of a kind at a position (millimetres). */
layout::LayoutItem placedItem(layout::LayoutItem::Type type, const std::string& label, int id, float xMM,
                              float yMM, float span = 0.f);
/** The first display-area background below w, depth first, or null. */
LCDBackground* findLCDBackground(rack::widget::Widget* w);
/** Flips the modulation section's toggle of input n (0 to 3), when the panel has one. */
void toggleModulationButton(rack::app::ModuleWidget* panel, int firstShowModParam, int n);

}  // namespace vlk::brevoqz_rack::widgets
