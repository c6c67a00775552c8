#pragma once
// The effect cores' ramps: the plug-in's block ramp over the cores' 8-sample block, rounded as its
// two four-lane halves are computed, and its step ramp.
#include "basic_blocks/dsp/BlockRamp.h"

namespace vlk::effects::core {

using BlockRamp = basic_blocks::dsp::BlockRamp<8, basic_blocks::dsp::RampRounding::HalfBlocks>;
using StepRamp = basic_blocks::dsp::StepRamp<>;

}  // namespace vlk::effects::core
