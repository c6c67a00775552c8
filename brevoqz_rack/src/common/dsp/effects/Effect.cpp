#include "Effect.h"

#include <array>
#include <cstddef>

#include "BrevoStorage.h"
#include "dsp/effects/AudioInputEffect.h"
#include "dsp/effects/modulation/BBDEnsembleEffect.h"
#include "dsp/effects/modulation/BramblorEffect.h"
#include "dsp/effects/modulation/ChorusEffect.h"
#include "dsp/effects/delay/DelayEffect.h"
#include "dsp/effects/drive/DistortionEffect.h"
#include "dsp/effects/drive/DravikEffect.h"
#include "dsp/effects/drive/ExciterEffect.h"
#include "dsp/effects/modulation/FlangerEffect.h"
#include "dsp/effects/grain/FogwenEffect.h"
#include "dsp/effects/modulation/FrequencyShifterEffect.h"
#include "dsp/effects/drive/KESTEffect.h"
#include "dsp/effects/modulation/PhaserEffect.h"
#include "dsp/effects/eq/PluratorEffect.h"
#include "dsp/effects/eq/ResonatorEffect.h"
#include "dsp/effects/reverb/Reverb1Effect.h"
#include "dsp/effects/reverb/Reverb2Effect.h"
#include "dsp/effects/modulation/RingModulatorEffect.h"
#include "dsp/effects/modulation/RotarySpeakerEffect.h"
#include "dsp/effects/reverb/SpringReverbEffect.h"
#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/drive/TapeEffect.h"
#include "dsp/effects/drive/TarrowEffect.h"
#include "dsp/effects/eq/ConditionerEffect.h"
#include "dsp/effects/eq/GraphicEQ11BandEffect.h"
#include "dsp/effects/eq/MSToolEffect.h"
#include "dsp/effects/eq/ParametricEQ3BandEffect.h"
#include "dsp/effects/VentoriaEffect.h"
#include "dsp/effects/eq/VocoderEffect.h"
#include "dsp/effects/drive/WaveShaperEffect.h"

Effect::Effect(BrevoStorage* storage, FxStorage* fxdata, pdata* values)
    : storage(storage),
      fx_storage(fxdata),
      param_values(values),
      ringout_counter(ringout_never_fed),
      controls_changed(false) {
    if (!values) return;
    for (int i = 0; i < n_params; ++i) {
        pdata& cell = values[fxdata->p[i].id];
        param_float[i] = &cell.f;
        param_int[i] = &cell.i;
    }
}

void Effect::init_ctrltypes() {
    for (auto& p : fx_storage->p) {
        p.enabled = true;
        p.set_type(ctl_none);
    }
}

bool Effect::process_ringout(float* dataL, float* dataR, bool indata_present) {
    if (indata_present)
        ringout_counter = 0;
    else
        ++ringout_counter;
    const int decay = get_ringout_decay();
    if (decay >= 0 && ringout_counter != 0 && ringout_counter >= decay) {
        process_only_control();
        return false;
    }
    process(dataL, dataR);
    return true;
}

namespace {
// new of an over-aligned class takes aligned memory and, should the constructor throw, frees it.
template <typename T>
Effect* make(BrevoStorage* storage, FxStorage* fxdata, pdata* values) {
    return new T(storage, fxdata, values);
}

using EffectFactory = Effect* (*)(BrevoStorage*, FxStorage*, pdata*);

// One effect type as the engine knows it: the facts its class keeps and how to make it.
struct EffectTypeRow {
    EffectTypeFacts facts;
    EffectFactory make;
};

template <typename T>
constexpr EffectTypeRow rowOf() {
    return {T::typeFacts, make<T>};
}

// Every stored type number in order, the one list the factory and the type names are read from;
// Off makes no effect.
constexpr std::array<EffectTypeRow, n_fx_types> effectTypes{{
    {{fxt_off, "Off", "Off"}, nullptr},
    rowOf<DelayEffect>(),
    rowOf<Reverb1Effect>(),
    rowOf<PhaserEffect>(),
    rowOf<RotarySpeakerEffect>(),
    rowOf<DistortionEffect>(),
    rowOf<ParametricEQ3BandEffect>(),
    rowOf<FrequencyShifterEffect>(),
    rowOf<ConditionerEffect>(),
    rowOf<ChorusEffect<4>>(),
    rowOf<VocoderEffect>(),
    rowOf<Reverb2Effect>(),
    rowOf<FlangerEffect>(),
    rowOf<RingModulatorEffect>(),
    rowOf<VentoriaEffect>(),
    rowOf<kestdsp::DravikEffect>(),
    rowOf<GraphicEQ11BandEffect>(),
    rowOf<ResonatorEffect>(),
    rowOf<kestdsp::KESTEffect>(),
    rowOf<kestdsp::ExciterEffect>(),
    rowOf<BBDEnsembleEffect>(),
    rowOf<PluratorEffect>(),
    rowOf<FogwenEffect>(),
    rowOf<kestdsp::TapeEffect>(),
    rowOf<BramblorEffect>(),
    rowOf<WaveShaperEffect>(),
    rowOf<MSToolEffect>(),
    rowOf<kestdsp::SpringReverbEffect>(),
    rowOf<TarrowEffect>(),
    rowOf<AudioInputEffect>(),
}};

constexpr bool rowsInTypeOrder() {
    for (size_t i = 0; i < effectTypes.size(); ++i)
        if (effectTypes[i].facts.type != static_cast<int>(i)) return false;
    return true;
}
static_assert(rowsInTypeOrder(), "row i makes the effect of stored type number i");

template <const char* EffectTypeFacts::*field>
constexpr std::array<const char*, n_fx_types> namesOf() {
    std::array<const char*, n_fx_types> r{};
    for (size_t i = 0; i < r.size(); ++i) r[i] = effectTypes[i].facts.*field;
    return r;
}
}  // namespace

constinit const std::array<const char*, n_fx_types> fx_type_names = namesOf<&EffectTypeFacts::name>();
constinit const std::array<const char*, n_fx_types> fx_type_shortnames =
    namesOf<&EffectTypeFacts::shortName>();

Effect* spawn_effect(int id, BrevoStorage* storage, FxStorage* fxdata, pdata* values) {
    if (id <= fxt_off || id >= n_fx_types) return nullptr;
    return effectTypes[static_cast<size_t>(id)].make(storage, fxdata, values);
}
