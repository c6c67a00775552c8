#pragma once

#include <string>

// Short display names of the effect types, index = effect type 0..29.
extern const char fx_type_shortnames[30][16];

// Delay types of the Ensemble effect.
int ensemble_stage_count();
std::string ensemble_stage_name(int i);

// The waveshaper types offered by the distortion models, index = distortion model 0..7.
extern const int FXWaveShapers[8];
