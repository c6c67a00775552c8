#pragma once

#include <string>

// Effect type numbers 0..29 are stored in patches and presets; both tables are indexed by them.
constexpr int n_fx_types = 30;
// Display names: the FX modules' titles and module names.
extern const char fx_type_names[n_fx_types][32];
// Short names: effect-preset folders and the parameter display of the type selector.
extern const char fx_type_shortnames[n_fx_types][16];

// Delay types of the Ensemble effect.
int ensemble_stage_count();
std::string ensemble_stage_name(int i);

// The waveshaper types offered by the distortion models, index = distortion model 0..7.
extern const int FXWaveShapers[8];
