#pragma once

#include <algorithm>

#include "Oscillator.h"

// Stands in for an oscillator type whose engine is not part of the plug-in yet: it declares no
// parameters and renders silence, so a slot of that type stays usable.
template <int OscType>
class SilentOscillator : public Oscillator {
  public:
    static constexpr int type = OscType;

    using Oscillator::Oscillator;

    void init(float, bool, bool) override { clearOutputs(); }
    void process_block(float, float drift, bool, bool, float) override {
        blockDrift = drift;
        clearOutputs();
    }
    // The audio-input type cannot be plotted.
    bool allow_display() override { return OscType != ot_audioinput; }

  private:
    void clearOutputs() {
        std::fill(std::begin(outputLeft), std::end(outputLeft), 0.f);
        std::fill(std::begin(outputRight), std::end(outputRight), 0.f);
    }
};
