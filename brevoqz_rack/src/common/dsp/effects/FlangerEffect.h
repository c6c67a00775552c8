#pragma once

#include "dsp/effects/BrevoVLKFXAdapter.h"
#include "effects/Flanger.h"

// Effect type 12.
class FlangerEffect final
    : public brevo::vlkfx::BrevoVLKFXBase<vlk::effects::flanger::Flanger<brevo::vlkfx::BrevoFXConfig>> {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_flanger, "Flanger", "Flanger"};
    using BrevoVLKFXBase::BrevoVLKFXBase;

    void init_ctrltypes() override;
    void restartAfterNonFinite() override {
        init();
        clearSignal();
    }
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
};
