#pragma once

#include "dsp/effects/CoreEffect.h"
#include "effects/Tarrow.h"

// Effect type 28.
class TarrowEffect final : public HeldCoreEffect<vlk::effects::tarrow::Tarrow> {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_tarrow, "Tarrow", "Tarrow"};
    using enum Core::Param;

    using HeldCoreEffect::HeldCoreEffect;

    void init_ctrltypes() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
};
