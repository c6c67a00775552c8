#include "StandInEffects.h"

#include <cmath>

#include "PatchStorageTypes.h"

void StandInEffect::init_ctrltypes() {
    Effect::init_ctrltypes();
    for (int k = 0; k < layout.count; ++k) {
        const StandInSlot& s = layout.slots[k];
        Parameter& p = fx_storage->p[s.index];
        p.set_name(s.name);
        p.set_type(s.ctrltype);
        p.row_offset = s.row_offset;
    }
}

void StandInEffect::init_default_values() {
    for (int k = 0; k < layout.count; ++k) {
        const StandInSlot& s = layout.slots[k];
        Parameter& p = fx_storage->p[s.index];
        if (p.valtype == valtype_float)
            p.value.f = s.default_value;
        else if (p.valtype == valtype_int)
            p.value.i = static_cast<int>(std::lround(s.default_value));
        else
            p.value.b = s.default_value > 0.5f;
    }
}

namespace {
constexpr StandInLayout noSlotsYet{nullptr, 0};
}

const StandInLayout RotarySpeakerEffect::slot_layout = noSlotsYet;
const StandInLayout DistortionEffect::slot_layout = noSlotsYet;
const StandInLayout ParametricEQ3BandEffect::slot_layout = noSlotsYet;
const StandInLayout FrequencyShifterEffect::slot_layout = noSlotsYet;
const StandInLayout ConditionerEffect::slot_layout = noSlotsYet;
const StandInLayout VocoderEffect::slot_layout = noSlotsYet;
const StandInLayout Reverb2Effect::slot_layout = noSlotsYet;
const StandInLayout RingModulatorEffect::slot_layout = noSlotsYet;
const StandInLayout VentoriaEffect::slot_layout = noSlotsYet;
const StandInLayout GraphicEQ11BandEffect::slot_layout = noSlotsYet;
const StandInLayout ResonatorEffect::slot_layout = noSlotsYet;
const StandInLayout BBDEnsembleEffect::slot_layout = noSlotsYet;
const StandInLayout PluratorEffect::slot_layout = noSlotsYet;
const StandInLayout FogwenEffect::slot_layout = noSlotsYet;
const StandInLayout BramblorEffect::slot_layout = noSlotsYet;
const StandInLayout WaveShaperEffect::slot_layout = noSlotsYet;
const StandInLayout MSToolEffect::slot_layout = noSlotsYet;
const StandInLayout AudioInputEffect::slot_layout = noSlotsYet;
const StandInLayout kestdsp::DravikEffect::slot_layout = noSlotsYet;
const StandInLayout kestdsp::KESTEffect::slot_layout = noSlotsYet;
const StandInLayout kestdsp::ExciterEffect::slot_layout = noSlotsYet;
const StandInLayout kestdsp::TapeEffect::slot_layout = noSlotsYet;
const StandInLayout kestdsp::SpringReverbEffect::slot_layout = noSlotsYet;
