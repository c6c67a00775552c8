#pragma once

#include "dsp/effects/CoreEffect.h"
#include "effects/Delay.h"

// Effect type 1.
class DelayEffect final : public HeldCoreEffect<vlk::effects::delay::Delay> {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_delay, "Delay", "Delay"};
    using enum Core::Param;

    using HeldCoreEffect::HeldCoreEffect;

    void init_ctrltypes() override;
    void init_default_values() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
};
