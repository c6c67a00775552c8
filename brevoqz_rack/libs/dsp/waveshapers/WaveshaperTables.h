#pragma once
// The process-wide shape tables: 1024 entries per type, entry i at x = (i - 512) / 32. Only types
// 1 to 5 are filled; the shapes and the engine storage's shape lookups read them.
#include "QuadWaveshaper.h"

#include <algorithm>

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

/** The table of shape `type`, out-of-range types held to the nearest one. */
inline const float* shapeTable(int type) {
    return globalWaveshaperTables.shapers[std::clamp(type, 0, n_ws_types - 1)];
}

/** The shape of `x` read from `table` between its entries; inline, as loops that shape every sample
 * pay more for a call than for the read. */
inline float shapeFrom(const float* table, float x) {
    const float y = 32.f * x + 512.f;
    // Limits decided on the float, so inputs far out of range (a driven, fed-back signal) and NaN
    // saturate alike on every target instead of converting out of the int range.
    if (y >= 1022.f) return 1.f;
    if (!(y >= 1.f)) return -1.f;
    const int i = static_cast<int>(y);
    const float w = y - static_cast<float>(i);
    return (1.f - w) * table[i] + w * table[i + 1];
}

}  // namespace vlk::waveshapers
