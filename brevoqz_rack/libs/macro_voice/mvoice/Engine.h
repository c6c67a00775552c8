#pragma once
// The interface of the macro-oscillator voice's synthesis engines and the records the voice works
// from: the caller's controls (Patch), its modulation inputs (Modulations) and the per-block
// parameters the voice hands an engine (EngineParameters).
#include <cstdint>

#include "dsputil/BufferAllocator.h"

namespace mvoice {

struct Patch {
    float note;  // semitones, 69 = A 440 Hz
    float harmonics;
    float timbre;
    float morph;
    float fm_amount;  // -1..1 attenuverters
    float timbre_amount;
    float morph_amount;
    int32_t engine;  // 0..15
    float lpg_decay;
    float lpg_response;
};

struct Modulations {
    float engine;  // 1.0 spans all engines
    float note;    // semitones
    float frequency;
    float harmonics;
    float timbre;
    float morph;
    float trigger;
    float level;
    bool frequency_connected;
    bool timbre_connected;
    bool morph_connected;
    bool trigger_connected;
    bool level_connected;
};

// Bit 0: a rising trigger edge in this block. Unpatched: no trigger input at all (never with bit 0).
enum TriggerState { TRIGGER_LOW = 0, TRIGGER_RISING_EDGE = 1, TRIGGER_UNPATCHED = 2 };

struct EngineParameters {
    int trigger;
    float note;
    float timbre;
    float morph;
    float harmonics;
    float accent;
};

// Engines are members of the voice and never deleted through this interface.
class Engine {
  public:
    // Takes scratch memory from the allocator, which every engine shares: only the engine in use may
    // rely on what it took.
    virtual void Init(dsputil::BufferAllocator* allocator) = 0;
    // The voice switched to this engine.
    virtual void Reset() = 0;
    // Writes size samples to out and aux. already_enveloped holds the engine's own setting on entry;
    // an engine may change it for this block.
    virtual void Render(const EngineParameters& parameters, float* out, float* aux, unsigned int size,
                        bool* already_enveloped) = 0;

    void SetSettings(float out_gain, float aux_gain, bool already_enveloped) {
        out_gain_ = out_gain;
        aux_gain_ = aux_gain;
        already_enveloped_ = already_enveloped;
    }
    // A negative gain means: run the peak limiter with pre-gain -gain.
    float out_gain() const { return out_gain_; }
    float aux_gain() const { return aux_gain_; }
    bool already_enveloped() const { return already_enveloped_; }

  protected:
    Engine() = default;
    ~Engine() = default;

  private:
    float out_gain_{1.f};
    float aux_gain_{1.f};
    bool already_enveloped_{false};
};

}  // namespace mvoice
