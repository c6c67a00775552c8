#pragma once
#include "QuadWaveshaper.h"

namespace vlk::waveshapers {
constexpr int num_waveshaper_types = n_ws_types;

// Display names, index = waveshaper type.
extern const char wst_names[num_waveshaper_types][32];
}  // namespace vlk::waveshapers
