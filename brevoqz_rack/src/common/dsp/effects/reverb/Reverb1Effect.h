#pragma once

#include "dsp/effects/CoreEffect.h"
#include "effects/Reverb1.h"

// Effect type 2.
class Reverb1Effect final : public HeldCoreEffect<vlk::effects::reverb1::Reverb1> {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_reverb, "Reverb 1", "Reverb 1"};
    using enum Core::Param;

    using HeldCoreEffect::HeldCoreEffect;

    void init_ctrltypes() override;
    void init_default_values() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
};
