#pragma once
// The native effects' slot layouts (names, control types, row offsets, defaults) as tables, and
// StandInEffect, the base that sets a slot up from its table, so FX modules, presets and stored
// patches address the right parameters. The tables began as pass-through stand-ins of the effects;
// every effect now has its engine and keeps its table here.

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
// The native effects built from these tables.
extern const StandInLayout distortionSlotLayout;
extern const StandInLayout waveShaperSlotLayout;
extern const StandInLayout ringModulatorSlotLayout;
extern const StandInLayout frequencyShifterSlotLayout;
extern const StandInLayout reverb2SlotLayout;
extern const StandInLayout rotarySpeakerSlotLayout;
extern const StandInLayout resonatorSlotLayout;
extern const StandInLayout pluratorSlotLayout;
extern const StandInLayout graphicEQSlotLayout;
extern const StandInLayout parametricEQSlotLayout;
extern const StandInLayout midSideToolSlotLayout;
extern const StandInLayout conditionerSlotLayout;

class StandInEffect : public Effect {
  public:
    StandInEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values, StandInLayout layout)
        : Effect(storage, fxdata, values), layout(layout) {}
    void init_ctrltypes() override;
    void init_default_values() override;

  private:
    StandInLayout layout;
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
