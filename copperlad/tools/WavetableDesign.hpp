#pragma once
// Designs Pelmo's 12 banks of 16 single-cycle waves, each bank morphing from its first wave to
// its last, stored as centred running sums (the voice recovers each wave by differencing).
#include <cstdint>
#include <vector>

namespace copperlad_tools {

inline constexpr int kBanks = 12;
inline constexpr int kWavesPerBank = 16;
inline constexpr int kCycle = 256;
inline constexpr int kStride = 260;  // the cycle and 4 guard samples repeating its start
// Largest per-sample step of a wave: the voice plays step x 2^-9, so 512 is full scale (5 V).
inline constexpr int kMaxStep = 512;

// One wave of a bank at morph position t in [0, 1], one cycle of 256 samples, any scale.
std::vector<double> designWave(int bank, double t);
// The whole table, 12 x 16 x 260 int16 values.
std::vector<int16_t> designTable();

}  // namespace copperlad_tools
