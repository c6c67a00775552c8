#pragma once
#include <cstdint>

namespace rivor {

// 12 banks x 16 waves x 260 samples: wave w of bank b starts at (b x 16 + w) x 260. Each wave is
// one cycle of 256 running sums plus 4 guard samples repeating the first 4.
inline constexpr int kWaveBanks = 12;
inline constexpr int kWavesPerBank = 16;
inline constexpr int kWaveStride = 260;
extern const int16_t wav_integrated_waves[kWaveBanks * kWavesPerBank * kWaveStride];

}  // namespace rivor
