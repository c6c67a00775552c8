#include "LanczosResampler.h"

namespace vlk::basic_blocks::dsp {
namespace {
constexpr double kPi = 3.14159265358979323846;

double kernel(double x) {
    if (std::fabs(x) < 1e-7) return 1.0;
    return 4.0 * std::sin(kPi * x) * std::sin(kPi * x / 4.0) / (kPi * kPi * x * x);
}
}  // namespace

LanczosTables::LanczosTables() {
    for (size_t i = 0; i <= kSteps; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(kSteps);
        for (size_t k = 0; k < kTaps; ++k)
            table[i][k] = static_cast<float>(kernel(x + static_cast<double>(k) - 4.0));
    }
    for (size_t i = 0; i < kSteps; ++i)
        for (size_t k = 0; k < kTaps; ++k) tableDX[i][k] = table[i + 1][k] - table[i][k];
    // Only read at a fraction of 0, where it is weighted by 0.
    for (size_t k = 0; k < kTaps; ++k) tableDX[kSteps][k] = tableDX[0][k];
}

const LanczosTables& LanczosTables::get() {
    static const LanczosTables tables;
    return tables;
}

}  // namespace vlk::basic_blocks::dsp
