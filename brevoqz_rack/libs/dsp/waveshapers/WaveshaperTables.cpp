#include "WaveshaperTables.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlk::waveshapers {

namespace {

std::vector<float> build() {
    std::vector<float> t(static_cast<size_t>(n_ws_types) * ws_table_size, 0.f);
    for (int i = 0; i < ws_table_size; ++i) {
        double x = (i - 512) / 32.0;
        t[1 * ws_table_size + i] = static_cast<float>(std::tanh(x));              // Soft
        t[2 * ws_table_size + i] = static_cast<float>(std::clamp(x, -1.0, 1.0));  // Hard
        t[4 * ws_table_size + i] =
            static_cast<float>(std::sin((i - 512) * M_PI / 512.0));  // Sine: one period
    }
    return t;
}

}  // namespace

const float* globalWaveshaperTables() {
    static const std::vector<float> tables = build();
    return tables.data();
}

namespace {
// Built while the plug-in loads, so that the first lookup on an audio thread finds the tables
// ready instead of allocating them.
const float* const builtAtLoad = globalWaveshaperTables();
}  // namespace

}  // namespace vlk::waveshapers
