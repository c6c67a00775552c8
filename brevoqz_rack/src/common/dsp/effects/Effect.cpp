#include "Effect.h"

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
#include "dsp/effects/StandInEffects.h"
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
}  // namespace

Effect* spawn_effect(int id, BrevoStorage* storage, FxStorage* fxdata, pdata* values) {
    switch (id) {
        case 1:
            return make<DelayEffect>(storage, fxdata, values);
        case 2:
            return make<Reverb1Effect>(storage, fxdata, values);
        case 3:
            return make<PhaserEffect>(storage, fxdata, values);
        case 4:
            return make<RotarySpeakerEffect>(storage, fxdata, values);
        case 5:
            return make<DistortionEffect>(storage, fxdata, values);
        case 6:
            return make<ParametricEQ3BandEffect>(storage, fxdata, values);
        case 7:
            return make<FrequencyShifterEffect>(storage, fxdata, values);
        case 8:
            return make<ConditionerEffect>(storage, fxdata, values);
        case 9:
            return make<ChorusEffect<4>>(storage, fxdata, values);
        case 10:
            return make<VocoderEffect>(storage, fxdata, values);
        case 11:
            return make<Reverb2Effect>(storage, fxdata, values);
        case 12:
            return make<FlangerEffect>(storage, fxdata, values);
        case 13:
            return make<RingModulatorEffect>(storage, fxdata, values);
        case 14:
            return make<VentoriaEffect>(storage, fxdata, values);
        case 15:
            return make<kestdsp::DravikEffect>(storage, fxdata, values);
        case 16:
            return make<GraphicEQ11BandEffect>(storage, fxdata, values);
        case 17:
            return make<ResonatorEffect>(storage, fxdata, values);
        case 18:
            return make<kestdsp::KESTEffect>(storage, fxdata, values);
        case 19:
            return make<kestdsp::ExciterEffect>(storage, fxdata, values);
        case 20:
            return make<BBDEnsembleEffect>(storage, fxdata, values);
        case 21:
            return make<PluratorEffect>(storage, fxdata, values);
        case 22:
            return make<FogwenEffect>(storage, fxdata, values);
        case 23:
            return make<kestdsp::TapeEffect>(storage, fxdata, values);
        case 24:
            return make<BramblorEffect>(storage, fxdata, values);
        case 25:
            return make<WaveShaperEffect>(storage, fxdata, values);
        case 26:
            return make<MSToolEffect>(storage, fxdata, values);
        case 27:
            return make<kestdsp::SpringReverbEffect>(storage, fxdata, values);
        case 28:
            return make<TarrowEffect>(storage, fxdata, values);
        case 29:
            return make<AudioInputEffect>(storage, fxdata, values);
        default:
            return nullptr;
    }
}
