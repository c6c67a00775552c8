#pragma once

#include "dsp/effects/CoreEffect.h"
#include "effects/Reverb1.h"

// Effect type 2.
class Reverb1Effect final : public CoreEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_reverb, "Reverb 1", "Reverb 1"};
    using Core = vlk::effects::reverb1::Reverb1;
    using Param = Core::Param;
    using enum Core::Param;
    static constexpr int numParams = Core::numParams;

    using CoreEffect::CoreEffect;

    const char* get_effectname() override { return Core::effectName; }
    void init() override {
        if (loadSlotValues()) core.init(controls);
    }
    void init_ctrltypes() override;
    void init_default_values() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    int get_ringout_decay() override { return core.ringoutBlocks(); }
    void process(float* dataL, float* dataR) override { core.process(controls, dataL, dataR); }
    void suspend() override { core.init(controls); }
    void sampleRateReset() override { core.init(controls); }
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;

    Core core;
};
