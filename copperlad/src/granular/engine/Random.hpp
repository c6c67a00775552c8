#pragma once
#include <cstdint>

namespace copperlad_dsputil {

// One linear congruential state for the whole plug-in. Every draw of every engine instance
// advances it in call order, so the order of draws is part of the engine's behaviour. It is a
// plain global: all draws happen on the host's audio thread.
class Random {
  public:
    static uint32_t rng_state_;

    static uint32_t GetWord() {
        rng_state_ = Step(rng_state_);
        return rng_state_;
    }
    // Uniform in [0, 1).
    static float GetFloat() { return static_cast<float>(GetWord()) * (1.0f / 4294967296.0f); }
    // Uniform in [-1, 1).
    static float GetSignedFloat() { return static_cast<float>(GetWord()) * (1.0f / 2147483648.0f) - 1.0f; }
    static void Seed(uint32_t state) { rng_state_ = state; }
    // The generator's step, for an owner that keeps a state of its own.
    static constexpr uint32_t Step(uint32_t state) { return state * 1664525u + 1013904223u; }
};

}  // namespace copperlad_dsputil
