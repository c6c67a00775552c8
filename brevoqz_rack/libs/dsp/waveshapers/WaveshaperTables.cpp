#include "WaveshaperTables.h"

#include <cmath>
#include <cstdint>

#include "filters/utilities/SincTable.h"

namespace vlk::waveshapers {

namespace {

uint32_t globalTablesGuard = 0;
constexpr uint32_t kBuiltBit = 1;

// The filters' sinc table is built just before, by the same initialisers.
[[maybe_unused]] const bool builtAtLoad =
    (filters::utilities::buildGlobalSincTable(), buildGlobalWaveshaperTables(), true);

/** Zero at x = 0 (up to single precision): q at x = 0 of the asymmetric curve. */
constexpr double kAsymmetricOffset = 0.48771031731465747;

}  // namespace

WaveshaperTables globalWaveshaperTables{WaveshaperTables::Empty{}};

void buildGlobalWaveshaperTables() {
    if (globalTablesGuard & kBuiltBit) return;
    globalTablesGuard |= kBuiltBit;
    globalWaveshaperTables.build();
}

WaveshaperTables::WaveshaperTables() {
    build();
}

void WaveshaperTables::build() {
    for (int i = 0; i < kSize; ++i) {
        const double x = (i - 512) * 0.03125;
        shapers[wst_soft][i] = static_cast<float>(std::tanh(x));
        const double hard = std::pow(std::tanh(std::pow(std::fabs(x), 5.0)), 0.2);
        shapers[wst_hard][i] = static_cast<float>(x < 0 ? -hard : hard);
        const double m = x + 0.5;
        const float q = static_cast<float>((std::exp(m) - std::exp(-1.2 * m)) / (std::exp(m) + std::exp(-m)));
        shapers[wst_asym][i] = static_cast<float>(q - kAsymmetricOffset);
        shapers[wst_sine][i] = static_cast<float>(std::sin((i - 512) * M_PI * 0.001953125));
        shapers[wst_digital][i] = static_cast<float>(std::tanh(x));
    }
}

}  // namespace vlk::waveshapers
