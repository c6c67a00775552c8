#pragma once
// The checks' own random source: a 32-bit xorshift, so a seed gives the same inputs and knob
// positions on every target and a failing case repeats.
#include <cstdint>

namespace zazivi::runner {

class CheckNoise {
  public:
    explicit CheckNoise(uint64_t seed) : state_(uint32_t(seed * 2654435761u) | 1u) {}
    /** Uniform in [-10, 10] V. */
    float volts() { return float(next()) * (20.f / 4294967296.f) - 10.f; }
    /** Uniform in [0, 1), from the top 24 bits. */
    float unit() { return float(next() >> 8) * (1.f / 16777216.f); }

  private:
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    uint32_t state_;
};

}  // namespace zazivi::runner
