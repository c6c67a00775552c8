#pragma once
// Binds the effect cores of libs/dsp/effects to the engine: which classes they stand on and the
// services they read parameters, tempo, rates and conversions through. Stateless; every service
// is inline and runs on the audio thread.

#include "BrevoStorage.h"
#include "PatchStorageTypes.h"
#include "dsp/effects/Effect.h"
#include "filters/BiquadFilter.h"

namespace brevo::vlkfx {

struct BrevoFXConfig {
    using BaseClass = Effect;
    using GlobalStorage = BrevoStorage;
    using EffectStorage = FxStorage;
    using ValueStorage = pdata;
    using BiquadFilter =
        vlk::filters::Biquad::BiquadFilter<BrevoStorage, 8u,
                                           vlk::filters::Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>;

    static constexpr int blockSize = 8;

    static float floatParam(const BaseClass* e, int i) { return *e->param_float[i]; }
    static int intParam(const BaseClass* e, int i) { return *e->param_int[i]; }
    static bool paramDeactivated(const BaseClass* e, int i) { return e->fx_storage->p[i].deactivated; }
    static bool paramExtended(const BaseClass* e, int i) { return e->fx_storage->p[i].extend_range; }
    static bool paramTemposynced(const BaseClass* e, int i) { return e->fx_storage->p[i].temposync; }
    static int paramDeformType(const BaseClass* e, int i) { return e->fx_storage->p[i].deform_type; }
    static float paramExtendedValue(const BaseClass* e, int i, float x) {
        return e->fx_storage->p[i].get_extended(x);
    }

    static float tempoRatio(const BaseClass* e) { return e->storage->tempoSyncRatio; }
    static float tempoRatioInverse(const BaseClass* e) { return e->storage->tempoSyncRatioInv; }
    static bool tempoKnown(const BaseClass* e) { return e->storage->tempoSyncRatioInv != 0.f; }
    static float sampleRate(const BaseClass* e) { return e->storage->sampleRate; }
    static double sampleRateInv(const BaseClass* e) { return e->storage->sampleRateDoubleInv; }

    static float dbToLinear(const BaseClass* e, float db) { return e->storage->db_to_linear(db); }
    static float noteToPitchIgnoringTuning(const BaseClass* e, float n) {
        return e->storage->note_to_pitch_ignoring_tuning(n);
    }
    static float noteToPitchInv(const BaseClass* e, float n) { return e->storage->note_to_pitch_inv(n); }
    static float envelopeRateLinear(const BaseClass* e, float x) {
        return e->storage->envelope_rate_linear(x);
    }
    /** Uniform in 0..1 from the storage's generator (shared with its other users on this thread). */
    static float rand01(const BaseClass* e) { return e->storage->rand_01(e->storage->rng); }
};

}  // namespace brevo::vlkfx
