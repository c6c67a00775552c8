#include "SincTable.h"

#include <cmath>

namespace vlk::filters::utilities {

namespace {

double sinc(double t) {
    return t == 0.0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t);
}

/** Blackman window over the kernel's span, 1 at its centre (x = 0). */
double blackman(double x, double span) {
    const double phase = (x - span / 2.0) / span;
    return 0.42 - 0.5 * std::cos(2.0 * M_PI * phase) + 0.08 * std::cos(4.0 * M_PI * phase);
}

// The cutoffs are the single-precision constants, widened.
constexpr double kNarrowCutoff = 0.455f;
constexpr double kWideCutoff = 0.85f;
constexpr float kDifferenceScale = 1.f / 65536.f;

bool globalSincTableBuilt = false;

// The table is needed by the first unit that loads, whichever it is.
[[maybe_unused]] const bool builtAtLoad = (buildGlobalSincTable(), true);

}  // namespace

SincTable globalSincTable{SincTable::Empty{}};

void buildGlobalSincTable() {
    if (globalSincTableBuilt) return;
    globalSincTableBuilt = true;
    globalSincTable.build();
}

SincTable::SincTable() {
    build();
}

void SincTable::build() {
    for (int i = 0; i < kRows; ++i) {
        const double position = i / 256.0;
        for (int j = 0; j < kTaps; ++j) {
            const double x = 5 - j + position;
            const double w = blackman(x, kTaps);
            sincNarrow[i][j] = static_cast<float>(w * kNarrowCutoff * sinc(kNarrowCutoff * x));
            sincWide[i][j] = static_cast<float>(w * kWideCutoff * sinc(kWideCutoff * x));
        }
        for (int k = 0; k < kShortTaps; ++k) {
            const double x = 3 - k + position;
            const float v = static_cast<float>(blackman(x, kShortTaps) * sinc(x));
            sincShortI16[i][k] = static_cast<int16_t>(v * kShortScale);
        }
    }
    for (int i = 0; i < kRows; ++i) {
        for (int j = 0; j < kTaps; ++j) {
            sincNarrow[i][kTaps + j] =
                i + 1 < kRows ? (sincNarrow[i + 1][j] - sincNarrow[i][j]) * kDifferenceScale : 0.f;
        }
    }
}

}  // namespace vlk::filters::utilities
