#pragma once
// The plug-in's two small random generators. Each is one step on a 32-bit state the caller keeps,
// so a module's noise repeats from its seed and costs nothing to copy or reset.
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

}  // namespace copperlad
