#include "PatchDynamicHooks.h"

#include "BrevoPatch.h"
#include "StorageQueries.h"
#include "dsp/Oscillator.h"

OscAudioInDeact oscAudioInDeact;
LfoRatePhaseDeact lfoRatePhaseDeact;
LfoEnvelopeDeact lfoEnvelopeDeact;
LfoPhaseName lfoPhaseName;

namespace {
constexpr int lfoShapeEnvelope = 6;
constexpr int lfoShapeStepSequencer = 7;
constexpr int firstLfoEntry = 17;

BrevoSceneStorage* sceneOf(const Parameter* p) {
    if (!p || p->scene < 1 || p->scene > n_scenes) return nullptr;
    auto* patch = Brevo::StorageQueries::patchOf(p->storage);
    if (!patch) return nullptr;
    return &patch->scenes[p->scene - 1];
}

LFOStorage* lfoOf(const Parameter* p) {
    auto* sc = sceneOf(p);
    const int idx = p ? p->ctrlgroup_entry - firstLfoEntry : -1;
    if (!sc || idx < 0 || idx >= n_lfos) return nullptr;
    return &sc->lfos[idx];
}
}  // namespace

bool OscAudioInDeact::getValue(const Parameter* p) const {
    auto* sc = sceneOf(p);
    if (!sc || p->ctrlgroup_entry < 0 || p->ctrlgroup_entry >= n_oscs) return false;
    return sc->oscillators[p->ctrlgroup_entry].type.loadValue().i == ot_audioinput;
}

bool LfoRatePhaseDeact::getValue(const Parameter* p) const {
    auto* lfo = lfoOf(p);
    if (lfo && lfo->shape.loadValue().i == lfoShapeEnvelope) return true;
    return p && p->can_deactivate() && p->deactivated;
}

Parameter* LfoEnvelopeDeact::getPrimaryDeactivationDriver(const Parameter* p) const {
    auto* lfo = lfoOf(p);
    return lfo ? &lfo->delay : nullptr;
}

bool LfoEnvelopeDeact::getValue(const Parameter* p) const {
    auto* lfo = lfoOf(p);
    return lfo && lfo->delay.deactivated;
}

const char* LfoPhaseName::getName(const Parameter* p) const {
    // Static texts rather than a shared buffer: every patch, and every thread asking at once, gets the
    // name of its own LFO.
    if (!p || !p->storage) return "Phase/Shuffle";
    auto* lfo = lfoOf(p);
    if (lfo && lfo->shape.loadValue().i == lfoShapeStepSequencer && !lfo->rate.deactivated) return "Shuffle";
    return "Phase";
}
