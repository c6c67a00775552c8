#pragma once
// Stand-ins for the native and Kest effects whose engines are not in the plug-in yet. Each carries the
// class name of its effect type and sets up that effect's slot layout (names, control types, row
// offsets, defaults), so FX modules, presets and stored patches address the right parameters; the
// audio passes unchanged.

#include "dsp/effects/Effect.h"

struct StandInSlot {
    int index;
    const char* name;
    int ctrltype;
    int row_offset;
    float default_value;  // written as the integer it rounds to for integer control types
};

struct StandInLayout {
    const StandInSlot* slots;
    int count;
};

class StandInEffect : public Effect {
  public:
    StandInEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values, StandInLayout layout)
        : Effect(storage, fxdata, values), layout(layout) {}
    void init_ctrltypes() override;
    void init_default_values() override;

  private:
    StandInLayout layout;
};

#define BREVO_STAND_IN_EFFECT(Class)                                   \
    class Class final : public StandInEffect {                         \
      public:                                                          \
        static const StandInLayout slot_layout;                        \
        Class(BrevoStorage* storage, FxStorage* fxdata, pdata* values) \
            : StandInEffect(storage, fxdata, values, slot_layout) {}   \
    };

BREVO_STAND_IN_EFFECT(RotarySpeakerEffect)
BREVO_STAND_IN_EFFECT(DistortionEffect)
BREVO_STAND_IN_EFFECT(ParametricEQ3BandEffect)
BREVO_STAND_IN_EFFECT(FrequencyShifterEffect)
BREVO_STAND_IN_EFFECT(ConditionerEffect)
BREVO_STAND_IN_EFFECT(VocoderEffect)
BREVO_STAND_IN_EFFECT(Reverb2Effect)
BREVO_STAND_IN_EFFECT(RingModulatorEffect)
BREVO_STAND_IN_EFFECT(VentoriaEffect)
BREVO_STAND_IN_EFFECT(GraphicEQ11BandEffect)
BREVO_STAND_IN_EFFECT(ResonatorEffect)
BREVO_STAND_IN_EFFECT(BBDEnsembleEffect)
BREVO_STAND_IN_EFFECT(PluratorEffect)
BREVO_STAND_IN_EFFECT(FogwenEffect)
BREVO_STAND_IN_EFFECT(BramblorEffect)
BREVO_STAND_IN_EFFECT(WaveShaperEffect)
BREVO_STAND_IN_EFFECT(MSToolEffect)
BREVO_STAND_IN_EFFECT(AudioInputEffect)

namespace kestdsp {
BREVO_STAND_IN_EFFECT(DravikEffect)
BREVO_STAND_IN_EFFECT(KESTEffect)
BREVO_STAND_IN_EFFECT(ExciterEffect)
BREVO_STAND_IN_EFFECT(TapeEffect)
BREVO_STAND_IN_EFFECT(SpringReverbEffect)
}  // namespace kestdsp

#undef BREVO_STAND_IN_EFFECT
