#pragma once
// The plug-in's small random generators. Each is one step on a 32-bit state the caller keeps, so a
// module's noise repeats from its seed and costs nothing to copy or reset; the granular engine's
// shared generator is the linear congruential one on a single state for the whole plug-in.
#include <cstdint>

namespace copperlad {

/** xorshift32 (shifts 13, 17, 5): advances state and returns it. A state of 0 stays 0. */
constexpr uint32_t xorshift32(uint32_t& state) {
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

/** The output mix of mulberry32, applied to a state that has already taken its step. */
constexpr uint32_t mulberry32Mix(uint32_t z) {
    z = (z ^ (z >> 15)) * (z | 1u);
    z ^= z + (z ^ (z >> 7)) * (z | 61u);
    return z ^ (z >> 14);
}

/** mulberry32: advances state by its constant step and returns the mixed value. */
constexpr uint32_t mulberry32(uint32_t& state) {
    state += 0x6D2B79F5u;
    return mulberry32Mix(state);
}

/** The linear congruential step state * 1664525 + 1013904223 (mod 2^32): advances state and
 * returns it. */
constexpr uint32_t lcg32(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

}  // namespace copperlad

namespace copperlad_dsputil {

// One linear congruential state for the whole plug-in. Every draw of every engine instance (and of
// Pelmo's voice) advances it in call order, so the order of draws is part of the engine's behaviour.
// It is a plain global: all draws happen on the host's audio thread.
class Random {
  public:
    static inline uint32_t rng_state_ = 33;

    static uint32_t GetWord() { return copperlad::lcg32(rng_state_); }
    // Uniform in [0, 1).
    static float GetFloat() { return static_cast<float>(GetWord()) * (1.0f / 4294967296.0f); }
    // Uniform in [-1, 1).
    static float GetSignedFloat() { return static_cast<float>(GetWord()) * (1.0f / 2147483648.0f) - 1.0f; }
    static void Seed(uint32_t state) { rng_state_ = state; }
};

}  // namespace copperlad_dsputil
