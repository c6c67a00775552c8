#pragma once
// The native effects' slot layouts (names, control types, row offsets, defaults) as tables, and
// SlotTableEffect, the base that sets a slot up from its table, so FX modules, presets and stored
// patches address the right parameters.

#include <cmath>
#include <cstdint>

#include "dsp/effects/Effect.h"

// One slot as the effect sets it up: name, control type and row in init_ctrltypes (with any
// parameter default or limits it writes there), and what init_default_values stores.
struct SlotSpec {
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

struct SlotLayout {
    const SlotSpec* slots;
    int count;
};

// The slot layout of the Ensemble, an effect of its own that sets up its slots from this
// table as the others do.
extern const SlotLayout ensembleSlotLayout;
// The native effects built from these tables.
extern const SlotLayout distortionSlotLayout;
extern const SlotLayout waveShaperSlotLayout;
extern const SlotLayout ringModulatorSlotLayout;
extern const SlotLayout frequencyShifterSlotLayout;
extern const SlotLayout reverb2SlotLayout;
extern const SlotLayout rotarySpeakerSlotLayout;
extern const SlotLayout resonatorSlotLayout;
extern const SlotLayout pluratorSlotLayout;
extern const SlotLayout graphicEQSlotLayout;
extern const SlotLayout parametricEQSlotLayout;
extern const SlotLayout midSideToolSlotLayout;
extern const SlotLayout conditionerSlotLayout;

class SlotTableEffect : public Effect {
  public:
    SlotTableEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values, SlotLayout layout)
        : Effect(storage, fxdata, values), layout(layout) {}
    void init_ctrltypes() override;
    void init_default_values() override;

  private:
    SlotLayout layout;
};

// The Kest effects' slot layouts, which their engines (kestdsp::DravikEffect and the others) set up
// from them.
extern const SlotLayout dravikSlotLayout;
extern const SlotLayout kestSlotLayout;
extern const SlotLayout exciterSlotLayout;
extern const SlotLayout tapeSlotLayout;
extern const SlotLayout springReverbSlotLayout;

// The slot layouts of the Vocoder, Bramblor, Audio Input and Ventoria effects.
extern const SlotLayout vocoderSlotLayout;
extern const SlotLayout bramblorSlotLayout;
// Audio Input in a scene insert slot, and in a send or global slot (no scene source).
extern const SlotLayout audioInputSceneSlotLayout;
extern const SlotLayout audioInputSlotLayout;
extern const SlotLayout ventoriaSlotLayout;
// The slot layouts of the Chorus and Fogwen effects.
extern const SlotLayout chorusSlotLayout;
extern const SlotLayout fogwenSlotLayout;
