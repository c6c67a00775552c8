#pragma once

#include "dsp/effects/BrevoVLKFXAdapter.h"
#include "effects/Tarrow.h"

// Effect type 28.
class TarrowEffect final
    : public brevo::vlkfx::BrevoVLKFXBase<vlk::effects::tarrow::Tarrow<brevo::vlkfx::BrevoFXConfig>> {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_tarrow, "Tarrow", "Tarrow"};
    using BrevoVLKFXBase::BrevoVLKFXBase;

    void init_ctrltypes() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
};
