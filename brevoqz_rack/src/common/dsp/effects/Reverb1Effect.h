#pragma once

#include "dsp/effects/BrevoVLKFXAdapter.h"
#include "effects/Reverb1.h"

// Effect type 2.
class Reverb1Effect final
    : public brevo::vlkfx::BrevoVLKFXBase<vlk::effects::reverb1::Reverb1<brevo::vlkfx::BrevoFXConfig>> {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_reverb, "Reverb 1", "Reverb 1"};
    using BrevoVLKFXBase::BrevoVLKFXBase;

    void init_ctrltypes() override;
    void init_default_values() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    int get_ringout_decay() override { return ringout_blocks; }
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
};
