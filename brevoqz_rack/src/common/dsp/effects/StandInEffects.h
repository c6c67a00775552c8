#pragma once
// Stand-ins for the native effects whose engines are not in the plug-in yet. Each carries the
// class name of its effect type and sets up that effect's slot layout (names, control types, row
// offsets, defaults), so FX modules, presets and stored patches address the right parameters; the
// audio passes unchanged.

#include <cmath>
#include <cstdint>

#include "dsp/effects/Effect.h"

// One slot as the effect sets it up: name, control type and row in init_ctrltypes (with any
// parameter default or limits it writes there), and what init_default_values stores.
struct StandInSlot {
    enum Stored : uint8_t {
        Value,        // the value below (rounded for integer types)
        Minimum,      // the parameter's minimum
        Maximum,      // the parameter's maximum
        TypeDefault,  // the control type's own default
        Keep,         // nothing is written
    };
    enum Flag : int8_t { Leave = -1, Clear = 0, Raise = 1 };

    int index;
    const char* name;  // null: the slot keeps the name it has
    int ctrltype;
    int row_offset;
    Stored stored{Keep};
    float value{0.f};
    Flag deactivated{Leave};           // written by init_default_values
    float parameter_default{NAN};      // written by init_ctrltypes after the type, unless NaN
    int deform_type{-1};               // written by init_default_values unless negative
    float minimum{0.f}, maximum{0.f};  // limits init_ctrltypes writes when they differ
    bool extend_off{false};            // init_default_values switches the extended range off
};

struct StandInLayout {
    const StandInSlot* slots;
    int count;
};

// The slot layout of the Ensemble (type 20), an effect of its own that sets up its slot from this
// table as the stand-ins do.
extern const StandInLayout ensembleSlotLayout;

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
BREVO_STAND_IN_EFFECT(Reverb2Effect)
BREVO_STAND_IN_EFFECT(RingModulatorEffect)
BREVO_STAND_IN_EFFECT(GraphicEQ11BandEffect)
BREVO_STAND_IN_EFFECT(ResonatorEffect)
BREVO_STAND_IN_EFFECT(PluratorEffect)
BREVO_STAND_IN_EFFECT(WaveShaperEffect)
BREVO_STAND_IN_EFFECT(MSToolEffect)

// The granular effect: the FX module hands it each block's trigger edge; its processor takes the
// request every block and, with accumulateTriggers set, clears it once used.
class FogwenEffect final : public StandInEffect {
  public:
    static const StandInLayout slot_layout;
    FogwenEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
        : StandInEffect(storage, fxdata, values, slot_layout) {}
    void process(float* dataL, float* dataR) override {
        (void)dataL;
        (void)dataR;
        if (accumulateTriggers) pendingTrigger = false;
    }
    bool pendingTrigger{false};
    bool accumulateTriggers{false};
};

// The Kest effects' slot layouts, which their engines (kestdsp::DravikEffect and the others) set up
// as the stand-ins do.
extern const StandInLayout dravikSlotLayout;
extern const StandInLayout kestSlotLayout;
extern const StandInLayout exciterSlotLayout;
extern const StandInLayout tapeSlotLayout;
extern const StandInLayout springReverbSlotLayout;

// The slot layouts of the Vocoder, Bramblor, Audio Input and Ventoria effects.
extern const StandInLayout vocoderSlotLayout;
extern const StandInLayout bramblorSlotLayout;
// Audio Input in a scene insert slot, and in a send or global slot (no scene source).
extern const StandInLayout audioInputSceneSlotLayout;
extern const StandInLayout audioInputSlotLayout;
extern const StandInLayout ventoriaSlotLayout;

#undef BREVO_STAND_IN_EFFECT
