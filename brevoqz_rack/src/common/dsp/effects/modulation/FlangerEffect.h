#pragma once

#include "dsp/effects/CoreEffect.h"
#include "effects/Flanger.h"

// Effect type 12.
class FlangerEffect final : public HeldCoreEffect<vlk::effects::flanger::Flanger> {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_flanger, "Flanger", "Flanger"};
    using enum Core::Param;

    using HeldCoreEffect::HeldCoreEffect;

    void restartAfterNonFinite() override {
        init();
        core.clearSignal();
    }
    void init_ctrltypes() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
};
