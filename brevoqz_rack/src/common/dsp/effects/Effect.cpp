#include "Effect.h"

#include <array>
#include <utility>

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
