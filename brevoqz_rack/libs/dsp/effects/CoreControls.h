#pragma once
// What an effect core reads from the engine that runs it: the slot's twelve values, which it reads
// straight from the engine's cells, and, through the Host interface the engine implements, the
// slot's flags, the tempo and sample rate and the engine's conversion tables. All of it is read on
// the audio thread; nothing here allocates.

#include "filters/BiquadFilter.h"

namespace vlk::effects::core {

class Host {
  public:
    virtual bool deactivated(int param) const = 0;
    virtual bool extended(int param) const = 0;
    virtual bool temposynced(int param) const = 0;
    virtual int deformType(int param) const = 0;
    /** The value shown over the parameter's extended range. */
    virtual float extendedValue(int param, float x) const = 0;

    virtual float tempoRatio() const = 0;
    virtual float tempoRatioInverse() const = 0;
    virtual float sampleRate() const = 0;
    virtual double sampleRateInv() const = 0;

    virtual float dbToLinear(float db) const = 0;
    virtual float noteToPitchIgnoringTuning(float note) const = 0;
    virtual float noteToPitchInv(float note) const = 0;
    virtual float envelopeRateLinear(float x) const = 0;
    /** Uniform in 0..1 from the engine's generator (shared with its other users on this thread). */
    virtual float rand01() const = 0;

  protected:
    ~Host() = default;
};

/** A core's controls: where the slot's values live and the host behind them. */
struct Controls {
    float* const* floatValue;  // the twelve cells, float view
    int* const* intValue;      // the same cells, integer view
    const Host* host;

    float floatParam(int i) const { return *floatValue[i]; }
    int intParam(int i) const { return *intValue[i]; }
    bool paramDeactivated(int i) const { return host->deactivated(i); }
    bool paramExtended(int i) const { return host->extended(i); }
    bool paramTemposynced(int i) const { return host->temposynced(i); }
    int paramDeformType(int i) const { return host->deformType(i); }
    float paramExtendedValue(int i, float x) const { return host->extendedValue(i, x); }

    float tempoRatio() const { return host->tempoRatio(); }
    float tempoRatioInverse() const { return host->tempoRatioInverse(); }
    bool tempoKnown() const { return host->tempoRatioInverse() != 0.f; }
    float sampleRate() const { return host->sampleRate(); }
    double sampleRateInv() const { return host->sampleRateInv(); }

    float dbToLinear(float db) const { return host->dbToLinear(db); }
    float noteToPitchIgnoringTuning(float n) const { return host->noteToPitchIgnoringTuning(n); }
    float noteToPitchInv(float n) const { return host->noteToPitchInv(n); }
    float envelopeRateLinear(float x) const { return host->envelopeRateLinear(x); }
    float rand01() const { return host->rand01(); }
};

/** The biquad's tables, read from the host. */
struct HostTables {
    static double dbToLinear(const Host* h, double db) { return h->dbToLinear(static_cast<float>(db)); }
    static double noteToPitchIgnoringTuning(const Host* h, double note) {
        return h->noteToPitchIgnoringTuning(static_cast<float>(note));
    }
    static double sampleRateInv(const Host* h) { return h->sampleRateInv(); }
};

using Biquad = vlk::filters::Biquad::BiquadFilter<const Host, 8u, HostTables>;

}  // namespace vlk::effects::core
