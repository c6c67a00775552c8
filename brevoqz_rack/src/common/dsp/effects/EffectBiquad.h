#pragma once
// The biquad the engine's effects filter their blocks with: 8 samples a block, its decibel and pitch
// tables read from the module's storage.

#include "BrevoStorage.h"
#include "filters/BiquadFilter.h"

using EffectBiquad =
    vlk::filters::Biquad::BiquadFilter<BrevoStorage, 8u,
                                       vlk::filters::Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>;
