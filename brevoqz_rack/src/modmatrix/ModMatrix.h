#pragma once
// ModMatrix: eight control voltages, each a base knob plus four modulators scaled by their own
// depth knobs, polyphonic over the modulators' channels. All arithmetic is the modulation
// assistant's; routing and depths are refreshed every 8 samples, values every sample.
#include <atomic>
#include <string>

#include <rack.hpp>

#include "framework/ModulationAssistant.h"
#include "framework/QZModule.h"

namespace vlk::brevoqz_rack::modmatrix {

class ModMatrix : public modules::QZModule {
  public:
    static constexpr int nTargets = 8;
    static constexpr int nModulators = 4;
    static constexpr int blockSize = 8;

    enum ParamIds { TARGET_0 = 0, FIRST_DEPTH = 8, NUM_PARAMS = 40 };
    enum InputIds { MODULATOR_0 = 0, NUM_INPUTS = 4 };
    enum OutputIds { MODULATED_TARGET_0 = 0, NUM_OUTPUTS = 8 };

    // The knobs show each target's modulation; no panel reads the per-channel amounts.
    static constexpr bool modulationAmountsShown = false;
    modules::ModulationAssistant<ModMatrix, nTargets, 0, nModulators, MODULATOR_0> modAssist;
    int32_t blockPos = blockSize;
    int32_t nChan = 1;
    // Whether each target output is patched, as the audio thread last saw it; read by the panel.
    std::atomic<bool> targetPatched[nTargets]{};
    int32_t nChanGroups = 1;

    ModMatrix();

    std::string getName() override { return "ModMatrix"; }
    bool isBipolar(int paramId) override { return paramId >= TARGET_0 && paramId < FIRST_DEPTH; }
    float modulationDisplayValue(int paramId) override {
        return paramId >= 0 && paramId < nTargets ? modAssist.shownValue(paramId) : 0.f;
    }
    void process(const ProcessArgs& args) override;

    // The modulation assistant's view of the module: the set-up uses the previous block's count.
    int modulationChannelCount() const { return nChan; }
    static int depthParamId(int target, int modulator) { return FIRST_DEPTH + 4 * target + modulator; }

  private:
    void startBlock();
};

}  // namespace vlk::brevoqz_rack::modmatrix
