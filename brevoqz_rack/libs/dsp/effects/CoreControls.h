#pragma once
// What an effect core reads from the engine that runs it: the slot's twelve values, its flags, the
// sample rate and the tempo, which it reads straight from where the engine keeps them, and, through
// the Host interface the engine implements, the engine's conversion tables. All of it is read on
// the audio thread; nothing here allocates.

#include "filters/BiquadFilter.h"

namespace vlk::effects::core {

class Host {
  public:
    /** The value shown over the parameter's extended range, and whether that range is on. */
    virtual bool extended(int param) const = 0;
    virtual float extendedValue(int param, float x) const = 0;

    virtual float dbToLinear(float db) const = 0;
    virtual float noteToPitchIgnoringTuning(float note) const = 0;
    virtual float noteToPitchInv(float note) const = 0;
    virtual float envelopeRateLinear(float x) const = 0;
    /** Uniform in 0..1 from the engine's generator (shared with its other users on this thread). */
    virtual float rand01() const = 0;

  protected:
    ~Host() = default;
};

/** Where the engine keeps one slot parameter's flags. */
struct ParamFlags {
    const bool* deactivated;
    const bool* temposynced;
    const int* deformType;
};

/** A core's controls: where the slot's values, flags, the rate and the tempo live, and the host. */
struct Controls {
    static constexpr int slotCount = 12;

    float* const* floatValue;  // the twelve cells, float view
    int* const* intValue;      // the same cells, integer view
    ParamFlags flags[slotCount];
    const float* sampleRateHz;
    const double* sampleRateInverse;  // seconds a sample
    const float* tempoRatioValue;     // tempo / 120
    const float* tempoRatioInverseValue;
    const Host* host;

    float floatParam(int i) const { return *floatValue[i]; }
    int intParam(int i) const { return *intValue[i]; }
    bool paramDeactivated(int i) const { return *flags[i].deactivated; }
    bool paramTemposynced(int i) const { return *flags[i].temposynced; }
    int paramDeformType(int i) const { return *flags[i].deformType; }
    bool paramExtended(int i) const { return host->extended(i); }
    float paramExtendedValue(int i, float x) const { return host->extendedValue(i, x); }

    float tempoRatio() const { return *tempoRatioValue; }
    float tempoRatioInverse() const { return *tempoRatioInverseValue; }
    bool tempoKnown() const { return *tempoRatioInverseValue != 0.f; }
    float sampleRate() const { return *sampleRateHz; }
    double sampleRateInv() const { return *sampleRateInverse; }

    float dbToLinear(float db) const { return host->dbToLinear(db); }
    float noteToPitchIgnoringTuning(float n) const { return host->noteToPitchIgnoringTuning(n); }
    float noteToPitchInv(float n) const { return host->noteToPitchInv(n); }
    float envelopeRateLinear(float x) const { return host->envelopeRateLinear(x); }
    float rand01() const { return host->rand01(); }
};

/** The biquad's tables and sample time, read through the controls. */
struct ControlsTables {
    static double dbToLinear(const Controls* c, double db) { return c->dbToLinear(static_cast<float>(db)); }
    static double noteToPitchIgnoringTuning(const Controls* c, double note) {
        return c->noteToPitchIgnoringTuning(static_cast<float>(note));
    }
    static double sampleRateInv(const Controls* c) { return c->sampleRateInv(); }
};

using Biquad = vlk::filters::Biquad::BiquadFilter<const Controls, 8u, ControlsTables>;

}  // namespace vlk::effects::core
