#pragma once
// The host's one random source for checks and test patches: a 32-bit xorshift, integer only, so a
// seed gives the same sequence on every target and a failing case repeats.
#include <cstdint>

namespace zazivi {

class Xorshift32 {
  public:
    /** The state must not be 0, or the sequence stays 0. */
    explicit constexpr Xorshift32(uint32_t state) : state_(state) {}
    /** A nonzero start from a run's seed; each sequence of a run spreads the seed by its own odd
        multiplier, so the sequences differ. */
    static constexpr Xorshift32 fromSeed(uint64_t seed, uint32_t spread) {
        return Xorshift32(uint32_t(seed * spread) | 1u);
    }

    constexpr uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    /** Uniform in [0, 1), from the top 24 bits. */
    constexpr float unit() { return float(next() >> 8) * (1.f / 16777216.f); }
    /** Uniform in [-10, 10] V, from all 32 bits. */
    constexpr float volts() { return float(next()) * (20.f / 4294967296.f) - 10.f; }
    /** Uniform in 0 .. n - 1 (n > 0), by the remainder. */
    constexpr int below(int n) { return int(next() % uint32_t(n)); }

  private:
    uint32_t state_;
};

}  // namespace zazivi
