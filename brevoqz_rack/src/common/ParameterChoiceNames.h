#pragma once

// Display names of the engine's choice parameters, index = stored value.
extern const char fbc_names[8][32];       // filter configuration
extern const char fxbypass_names[4][32];  // effect chain bypass mode
extern const char fmr_names[4][32];       // FM routing
extern const char scene_mode_names[4][32];
extern const char play_mode_names[6][64];
extern const char character_names[3][32];
extern const char em_names[2][32];  // envelope mode
extern const char lfo_trigger_mode_names[3][16];
extern const char window_names[9][32];  // Window oscillator window choice
extern const char lt_names[10][32];     // LFO shapes
