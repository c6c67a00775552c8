#pragma once
// The tuned delay's 6 HP panel, built by hand: two title lines, the centre and correction knobs,
// the V/Oct jack, the stereo inputs and the outputs on their plate.
#include <rack.hpp>

#include "panel/ModelRow.h"
#include "delay/DelayLineByFreq.h"
#include "panel/QZModuleWidget.h"

namespace vlk::brevoqz_rack::delay {
class DelayLineByFreq;
}

namespace vlk::brevoqz_rack::delay::ui {

struct DelayLineByFreqWidget : widgets::QZModuleWidget {
    explicit DelayLineByFreqWidget(DelayLineByFreq* module);
};

}  // namespace vlk::brevoqz_rack::delay::ui

namespace vlk::brevoqz_rack {

/** The model the plug-in offers for this module and panel. */
inline constexpr ModelRow modelBrevoDelayLineByFreq =
    modelRow<delay::DelayLineByFreq, delay::ui::DelayLineByFreqWidget>("BrevoQZDelayLineByFreq");

}  // namespace vlk::brevoqz_rack
