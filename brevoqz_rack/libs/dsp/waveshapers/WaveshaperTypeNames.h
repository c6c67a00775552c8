#pragma once

namespace vlk::waveshapers {
constexpr int num_waveshaper_types = 43;

// Display names, index = waveshaper type.
extern const char wst_names[num_waveshaper_types][32];
}  // namespace vlk::waveshapers
