#pragma once
#include "rack/app/Knob.hpp"

namespace rack::app {

/** A knob shaped as a slider: vertical drag, no turning art. */
struct SliderKnob : Knob {};

}  // namespace rack::app
