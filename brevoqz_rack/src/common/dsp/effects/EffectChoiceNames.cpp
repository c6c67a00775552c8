#include "EffectChoiceNames.h"

const char fx_type_names[n_fx_types][32] = {"Off",
                                            "Delay",
                                            "Reverb 1",
                                            "Phaser",
                                            "Rotary Speaker",
                                            "Distortion",
                                            "EQ",
                                            "Frequency Shifter",
                                            "Conditioner",
                                            "Chorus",
                                            "Vocoder",
                                            "Reverb 2",
                                            "Flanger",
                                            "Ring Modulator",
                                            "Ventoria",
                                            "Dravik",
                                            "Graphic EQ",
                                            "Resonator",
                                            "KEST",
                                            "Exciter",
                                            "Ensemble",
                                            "Plurator",
                                            "Fogwen",
                                            "Tape",
                                            "Bramblor",
                                            "Waveshaper",
                                            "Mid-Side Tool",
                                            "Spring Reverb",
                                            "Tarrow",
                                            "Audio Input"};

const char fx_type_shortnames[n_fx_types][16] = {
    "Off",      "Delay",      "Reverb 1",      "Phaser",        "Rotary",     "Distortion",
    "EQ",       "Freq Shift", "Conditioner",   "Chorus",        "Vocoder",    "Reverb 2",
    "Flanger",  "Ring Mod",   "Ventoria",      "Dravik",        "Graphic EQ", "Resonator",
    "KEST",     "Exciter",    "Ensemble",      "Plurator",      "Fogwen",     "Tape",
    "Bramblor", "Waveshaper", "Mid-Side Tool", "Spring Reverb", "Tarrow",     "Audio In"};

namespace {
const char* const ensembleStageNames[] = {"Digital Delay",  "BBD 128 Stages",  "BBD 256 Stages",
                                          "BBD 512 Stages", "BBD 1024 Stages", "BBD 2048 Stages",
                                          "BBD 4096 Stages"};
}

int ensemble_stage_count() {
    return 7;
}

std::string ensemble_stage_name(int i) {
    if (i < 0 || i >= ensemble_stage_count()) return "Error";
    return ensembleStageNames[i];
}

const int FXWaveShapers[8] = {1, 2, 3, 4, 5, 41, 10, 25};
