#pragma once
// The linear interpolator of one float across a block that the native effects share: setting x
// moves the value to the old target (to x itself the first time) and the target to x, with a step of
// an eighth of the distance; users read the value for a sample, then add the step. It is the effect
// cores' StepRamp with its step scale of 1/8.

#include "effects/BlockRamp.h"

using ValueRamp = vlk::effects::core::StepRamp;
