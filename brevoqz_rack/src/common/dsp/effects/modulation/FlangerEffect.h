#pragma once

#include "dsp/effects/CoreEffect.h"
#include "effects/Flanger.h"

// Effect type 12.
class FlangerEffect final : public CoreEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_flanger, "Flanger", "Flanger"};
    using Core = vlk::effects::flanger::Flanger;
    using Param = Core::Param;
    using enum Core::Param;
    static constexpr int numParams = Core::numParams;

    using CoreEffect::CoreEffect;

    const char* get_effectname() override { return Core::effectName; }
    void init() override {
        if (loadSlotValues()) core.init();
    }
    void restartAfterNonFinite() override {
        init();
        core.clearSignal();
    }
    void init_ctrltypes() override;
    void init_default_values() override { storeRecordDefaults(Core::paramAt, numParams); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    int get_ringout_decay() override { return core.ringoutBlocks(); }
    void process(float* dataL, float* dataR) override { core.process(controls, dataL, dataR); }
    void suspend() override { core.init(); }
    void sampleRateReset() override { core.init(); }

    Core core;
};
