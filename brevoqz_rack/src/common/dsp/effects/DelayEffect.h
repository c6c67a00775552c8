#pragma once

#include "dsp/effects/BrevoVLKFXAdapter.h"
#include "effects/Delay.h"

// Effect type 1.
class DelayEffect final
    : public brevo::vlkfx::BrevoVLKFXBase<vlk::effects::delay::Delay<brevo::vlkfx::BrevoFXConfig>> {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_delay, "Delay", "Delay"};
    using BrevoVLKFXBase::BrevoVLKFXBase;

    void init_ctrltypes() override;
    void init_default_values() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
};
