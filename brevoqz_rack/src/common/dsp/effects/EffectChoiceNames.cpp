#include "EffectChoiceNames.h"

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
