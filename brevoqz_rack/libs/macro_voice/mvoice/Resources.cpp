#include "Resources.h"

#include <cmath>

namespace mvoice {
namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;

std::array<float, 1281> sineTable() {
    std::array<float, 1281> t{};
    for (int i = 0; i < 1281; ++i) t[i] = static_cast<float>(std::sin(kTwoPi * i / 1024.0));
    return t;
}

std::array<float, 257> svfShiftTable() {
    std::array<float, 257> t{};
    for (int i = 0; i < 257; ++i) {
        const double x = std::exp2(-i / 12.0);
        t[i] = static_cast<float>(1.0 - std::atan2(2.0 * x, 1.0 - x * x) / kTwoPi);
    }
    return t;
}
}  // namespace

// Built during the library's static initialisation, before any voice exists; read only afterwards.
const std::array<float, 1281> lut_sine = sineTable();
const std::array<float, 257> lut_svf_shift = svfShiftTable();

}  // namespace mvoice
