#pragma once

#include "dsp/effects/BrevoVLKFXAdapter.h"
#include "effects/Phaser.h"

// Effect type 3.
class PhaserEffect final
    : public brevo::vlkfx::BrevoVLKFXBase<vlk::effects::phaser::Phaser<brevo::vlkfx::BrevoFXConfig>> {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_phaser, "Phaser", "Phaser"};
    using BrevoVLKFXBase::BrevoVLKFXBase;

    void init_ctrltypes() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;

    /** Shows Spread deactivated while the slot's Count selects the legacy layout, which ignores it. */
    struct PhaserDeactivate : ParameterDynamicDeactivationFunction {
        bool getValue(const Parameter* p) const override;
    };
};
