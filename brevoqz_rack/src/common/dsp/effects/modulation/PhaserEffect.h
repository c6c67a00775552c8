#pragma once

#include "dsp/effects/CoreEffect.h"
#include "effects/Phaser.h"

// Effect type 3.
class PhaserEffect final : public HeldCoreEffect<vlk::effects::phaser::Phaser> {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_phaser, "Phaser", "Phaser"};
    using enum Core::Param;

    using HeldCoreEffect::HeldCoreEffect;

    void init_ctrltypes() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;

    /** Shows Spread deactivated while the slot's Count selects the legacy layout, which ignores it. */
    struct PhaserDeactivate : ParameterDynamicDeactivationFunction {
        bool getValue(const Parameter* p) const override;
    };
};
