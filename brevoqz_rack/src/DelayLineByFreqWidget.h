#pragma once
// The tuned delay's 6 HP panel, built by hand: two title lines, the centre and correction knobs,
// the V/Oct jack, the stereo inputs and the outputs on their plate.
#include <rack.hpp>

#include "QZModuleWidget.h"

namespace vlk::brevoqz_rack::delay {
class DelayLineByFreq;
}

namespace vlk::brevoqz_rack::delay::ui {

struct DelayLineByFreqWidget : widgets::QZModuleWidget {
    explicit DelayLineByFreqWidget(DelayLineByFreq* module);
};

/** A stereo pair of jacks that name each other as partners: inputs take aux sends, outputs offer
 * the mixers and the row's neighbours. */
void addStereoInputs(rack::app::ModuleWidget* panel, rack::engine::Module* module, rack::math::Vec leftPx,
                     rack::math::Vec rightPx, int left, int right);
void addStereoOutputs(rack::app::ModuleWidget* panel, rack::engine::Module* module, rack::math::Vec leftPx,
                      rack::math::Vec rightPx, int left, int right);

}  // namespace vlk::brevoqz_rack::delay::ui
