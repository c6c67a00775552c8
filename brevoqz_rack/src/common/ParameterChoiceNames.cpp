#include "ParameterChoiceNames.h"

const char fbc_names[8][32] = {"Serial 1", "Serial 2", "Serial 3", "Dual 1",
                               "Dual 2",   "Stereo",   "Ring",     "Wide"};
const char fxbypass_names[4][32] = {"All FX", "No Send FX", "No Send and Global FX", "All FX Off"};
const char fmr_names[4][32] = {"Off", "2 > 1", "3 > 2 > 1", "2 > 1 < 3"};
const char scene_mode_names[4][32] = {"Single", "Key Split", "Dual", "Channel Split"};
const char play_mode_names[6][64] = {"Poly",
                                     "Mono",
                                     "Mono (Single Trigger)",
                                     "Mono (Fingered Portamento)",
                                     "Mono (Single Trigger & Fingered Portamento)",
                                     "Latch (Monophonic)"};
const char character_names[3][32] = {"Warm", "Neutral", "Bright"};
const char em_names[2][32] = {"Digital", "Analog"};
const char lfo_trigger_mode_names[3][16] = {"Freerun", "Keytrigger", "Random"};
const char window_names[9][32] = {"Triangle", "Cosine", "Blend 1", "Blend 2",  "Blend 3",
                                  "Sawtooth", "Sine",   "Square",  "Rectangle"};
const char lt_names[10][32] = {"Sine",          "Triangle", "Square",         "Sawtooth", "Noise",
                               "Sample & Hold", "Envelope", "Step Sequencer", "MSEG",     "Formula"};
