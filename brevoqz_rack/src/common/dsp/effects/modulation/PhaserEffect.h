#pragma once

#include "dsp/effects/CoreEffect.h"
#include "effects/Phaser.h"

// Effect type 3.
class PhaserEffect final : public CoreEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_phaser, "Phaser", "Phaser"};
    using Core = vlk::effects::phaser::Phaser;
    using Param = Core::Param;
    using enum Core::Param;
    static constexpr int numParams = Core::numParams;

    using CoreEffect::CoreEffect;

    const char* get_effectname() override { return Core::effectName; }
    void init() override {
        if (loadSlotValues()) core.init(controls);
    }
    void init_ctrltypes() override;
    void init_default_values() override { storeRecordDefaults(Core::paramAt, numParams); }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    int get_ringout_decay() override { return Core::ringoutBlocks(controls); }
    void process(float* dataL, float* dataR) override { core.process(controls, dataL, dataR); }
    void suspend() override { core.init(controls); }
    void sampleRateReset() override { core.init(controls); }

    /** Shows Spread deactivated while the slot's Count selects the legacy layout, which ignores it. */
    struct PhaserDeactivate : ParameterDynamicDeactivationFunction {
        bool getValue(const Parameter* p) const override;
    };

    Core core;
};
