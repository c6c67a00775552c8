#include "Effect.h"

#include <array>
#include <utility>

#include "BrevoStorage.h"
#include "dsp/effects/AudioInputEffect.h"
#include "dsp/effects/BBDEnsembleEffect.h"
#include "dsp/effects/BramblorEffect.h"
#include "dsp/effects/ChorusEffect.h"
#include "dsp/effects/DelayEffect.h"
#include "dsp/effects/DistortionEffect.h"
#include "dsp/effects/DravikEffect.h"
#include "dsp/effects/ExciterEffect.h"
#include "dsp/effects/FlangerEffect.h"
#include "dsp/effects/FogwenEffect.h"
#include "dsp/effects/FrequencyShifterEffect.h"
#include "dsp/effects/KESTEffect.h"
#include "dsp/effects/PhaserEffect.h"
#include "dsp/effects/PluratorEffect.h"
#include "dsp/effects/ResonatorEffect.h"
#include "dsp/effects/Reverb1Effect.h"
#include "dsp/effects/Reverb2Effect.h"
#include "dsp/effects/RingModulatorEffect.h"
#include "dsp/effects/RotarySpeakerEffect.h"
#include "dsp/effects/SpringReverbEffect.h"
#include "dsp/effects/SlotTableEffect.h"
#include "dsp/effects/TapeEffect.h"
#include "dsp/effects/TarrowEffect.h"
#include "dsp/effects/ConditionerEffect.h"
#include "dsp/effects/GraphicEQ11BandEffect.h"
#include "dsp/effects/MSToolEffect.h"
#include "dsp/effects/ParametricEQ3BandEffect.h"
#include "dsp/effects/VentoriaEffect.h"
#include "dsp/effects/VocoderEffect.h"
#include "dsp/effects/WaveShaperEffect.h"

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

// The effect each stored type number makes; Off (and any unknown number) makes none.
constexpr std::array<std::pair<fx_type, EffectFactory>, n_fx_types - 1> effectFactories{{
    {fxt_delay, make<DelayEffect>},
    {fxt_reverb, make<Reverb1Effect>},
    {fxt_phaser, make<PhaserEffect>},
    {fxt_rotaryspeaker, make<RotarySpeakerEffect>},
    {fxt_distortion, make<DistortionEffect>},
    {fxt_eq, make<ParametricEQ3BandEffect>},
    {fxt_freqshift, make<FrequencyShifterEffect>},
    {fxt_conditioner, make<ConditionerEffect>},
    {fxt_chorus4, make<ChorusEffect<4>>},
    {fxt_vocoder, make<VocoderEffect>},
    {fxt_reverb2, make<Reverb2Effect>},
    {fxt_flanger, make<FlangerEffect>},
    {fxt_ringmod, make<RingModulatorEffect>},
    {fxt_ventoria, make<VentoriaEffect>},
    {fxt_dravik, make<kestdsp::DravikEffect>},
    {fxt_geq11, make<GraphicEQ11BandEffect>},
    {fxt_resonator, make<ResonatorEffect>},
    {fxt_kest, make<kestdsp::KESTEffect>},
    {fxt_exciter, make<kestdsp::ExciterEffect>},
    {fxt_ensemble, make<BBDEnsembleEffect>},
    {fxt_plurator, make<PluratorEffect>},
    {fxt_fogwen, make<FogwenEffect>},
    {fxt_tape, make<kestdsp::TapeEffect>},
    {fxt_bramblor, make<BramblorEffect>},
    {fxt_waveshaper, make<WaveShaperEffect>},
    {fxt_mstool, make<MSToolEffect>},
    {fxt_spring_reverb, make<kestdsp::SpringReverbEffect>},
    {fxt_tarrow, make<TarrowEffect>},
    {fxt_audio_input, make<AudioInputEffect>},
}};
}  // namespace

Effect* spawn_effect(int id, BrevoStorage* storage, FxStorage* fxdata, pdata* values) {
    for (const auto& [type, factory] : effectFactories)
        if (type == id) return factory(storage, fxdata, values);
    return nullptr;
}
