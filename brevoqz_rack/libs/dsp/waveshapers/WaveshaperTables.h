#pragma once
// The process-wide shape tables: 1024 entries per type, entry i at x = (i - 512) / 32. Only types
// 1 to 5 are filled; the shapes and the engine storage's shape lookups read them.
#include "QuadWaveshaper.h"

namespace vlk::waveshapers {

class WaveshaperTables {
  public:
    static constexpr int kSize = 1024;

    /** Fills tables 1 to 5. */
    WaveshaperTables();

    /** All zero: the process-wide instance, filled at load by buildGlobalWaveshaperTables. */
    struct Empty {};
    constexpr explicit WaveshaperTables(Empty) {}

    float shapers[n_ws_types][kSize]{};

  private:
    friend void buildGlobalWaveshaperTables();
    void build();
};

extern WaveshaperTables globalWaveshaperTables;

/**
 * Builds globalWaveshaperTables unless its guard bit says it is built; every static initialiser
 * that reads the tables calls it, so the first to run builds them.
 */
void buildGlobalWaveshaperTables();

}  // namespace vlk::waveshapers
