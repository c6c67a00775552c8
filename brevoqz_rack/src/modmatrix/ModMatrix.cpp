#include "modmatrix/ModMatrix.h"

#include <algorithm>

namespace vlk::brevoqz_rack::modmatrix {

static_assert(!modules::modulationAmountsShown<ModMatrix>(), "the assistant sees that no amounts are shown");

ModMatrix::ModMatrix() {
    CreateLockGuard lock;
    setupBrevoCommon(false, false);
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    for (int t = 0; t < nTargets; ++t)
        configParamNoRand<rack::engine::ParamQuantity>(TARGET_0 + t, -10.f, 10.f, 0.f,
                                                       "Target " + std::to_string(t + 1), "V");
    for (int id = FIRST_DEPTH; id < NUM_PARAMS; ++id) {
        const int m = (id - FIRST_DEPTH) % 4 + 1, t = (id - FIRST_DEPTH) / 4 + 1;
        configParamNoRand<rack::engine::ParamQuantity>(
            id, -1.f, 1.f, 0.f, "Mod " + std::to_string(m) + " to Target " + std::to_string(t), "%", 0.f,
            100.f);
    }
    for (int m = 0; m < nModulators; ++m) configInput(MODULATOR_0 + m, "Modulator " + std::to_string(m + 1));
    for (int t = 0; t < nTargets; ++t)
        configOutput(MODULATED_TARGET_0 + t, "Modulated Target " + std::to_string(t + 1));
    modAssist.initialize(this);
}

void ModMatrix::startBlock() {
    modAssist.setupMatrix(this);
    int count = 1;
    for (int m = 0; m < nModulators; ++m) count = std::max(count, inputs[MODULATOR_0 + m].getChannels());
    nChan = count;
    nChanGroups = ((nChan - 1) >> 2) + 1;
    blockPos = 0;
    // An unpatched output keeps 0 channels; channels a narrower count drops are zeroed by the port.
    for (int t = 0; t < nTargets; ++t) {
        outputs[MODULATED_TARGET_0 + t].setChannels(nChan);
        targetPatched[t].store(outputs[MODULATED_TARGET_0 + t].getChannels() > 0, std::memory_order_relaxed);
    }
}

void ModMatrix::process(const ProcessArgs& args) {
    (void)args;
    if (blockPos == blockSize) startBlock();
    modAssist.updateValues(this);
    // A port carries at most four channels: one group of lanes reaches the outputs.
    for (int t = 0; t < nTargets; ++t)
        outputs[MODULATED_TARGET_0 + t].setVoltageSimd4(modAssist.quadValues[t][0]);
    ++blockPos;
}

}  // namespace vlk::brevoqz_rack::modmatrix
