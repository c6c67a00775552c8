#pragma once
// Windowed-sinc kernels at 257 sub-sample positions (row i is the position i / 256): fractional-delay
// reads and band-limited impulse placement become 8 or 12 multiply-adds with no transcendentals.
#include <cstdint>

namespace vlk::filters::utilities {

class SincTable {
  public:
    static constexpr int kRows = 257;
    static constexpr int kTaps = 12;
    static constexpr int kShortTaps = 8;
    /** The 14 fraction bits of the short kernel's fixed point. */
    static constexpr float kShortScale = 16384.f;

    /** Fills the three tables. */
    SincTable();

    /** Left empty (all zero): the process-wide instance, filled at load by buildGlobalSincTable. */
    struct Empty {};
    constexpr explicit SincTable(Empty) {}

    /** Taps 0..11 at cutoff 0.455, then the 12 differences to the next row divided by 65536. */
    alignas(16) float sincNarrow[kRows][2 * kTaps]{};
    /** Taps at cutoff 0.85. */
    alignas(16) float sincWide[kRows][kTaps]{};
    /** 8 taps at cutoff 1, scaled by 16384. */
    alignas(16) int16_t sincShortI16[kRows][kShortTaps]{};

  private:
    friend void buildGlobalSincTable();
    void build();
};

/** The process-wide table: built once at load, read-only afterwards. */
extern SincTable globalSincTable;

/**
 * Builds globalSincTable unless its guard bit says it is built. Every static initialiser that reads
 * the table calls it, so the first one to run builds it; loading is single-threaded.
 */
void buildGlobalSincTable();

}  // namespace vlk::filters::utilities
