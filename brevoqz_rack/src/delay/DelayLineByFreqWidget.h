#pragma once
// The tuned delay's 6 HP panel, built by hand: two title lines, the centre and correction knobs,
// the V/Oct jack, the stereo inputs and the outputs on their plate.
#include <rack.hpp>

#include "framework/QZModuleWidget.h"

namespace vlk::brevoqz_rack::delay {
class DelayLineByFreq;
}

namespace vlk::brevoqz_rack::delay::ui {

struct DelayLineByFreqWidget : widgets::QZModuleWidget {
    explicit DelayLineByFreqWidget(DelayLineByFreq* module);
};

}  // namespace vlk::brevoqz_rack::delay::ui
