#pragma once
// The checks' own random source: the inputs and knob positions of a check, from its seed.
#include <zazivi/Xorshift32.hpp>

#include <cstdint>

namespace zazivi::runner {

class CheckNoise : public Xorshift32 {
  public:
    explicit CheckNoise(uint64_t seed) : Xorshift32(fromSeed(seed, 2654435761u)) {}
};

}  // namespace zazivi::runner
