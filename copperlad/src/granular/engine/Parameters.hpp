#pragma once
// The per-block controls the engine host hands the granular processor.
#include "granular/engine/RandomizedParameter.hpp"
#include "granular/engine/SeedButtonState.hpp"

namespace rivor {

// Quantises grain pitches in semitones; Mottly's scale lock implements it.
class PitchLock {
  public:
    virtual float Quantize(float semitones) const = 0;

  protected:
    ~PitchLock() = default;
};

struct Parameters {
    RandomizedParameter time;   // grain position, or delay time in delay mode
    RandomizedParameter size;   // grain size; tone filter in delay mode
    RandomizedParameter shape;  // grain or tap envelope
    RandomizedParameter pitch;  // semitones
    bool sort_flag = false;
    const PitchLock* pitch_lock = nullptr;
};

// The density (Mottly) or interval (Revvan) knob and its modulation, 5 V = 1.0.
struct ModulatedParameter {
    float value = 0.0f;
    float cv = 0.0f;
};

}  // namespace rivor
