#include "SincTable.h"

#include <cmath>

namespace vlk::filters::utilities {

namespace {

double sinc(double x) {
    return std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
}

double blackman(double i, int n) {
    return 0.42 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1)) + 0.08 * std::cos(4.0 * M_PI * i / (n - 1));
}

}  // namespace

SincTable::SincTable() {
    for (int j = 0; j <= FIRipol_M; ++j) {
        double frac = static_cast<double>(j) / FIRipol_M;
        for (int i = 0; i < FIRipol_N; ++i) {
            double t = -static_cast<double>(i) + FIRipol_N / 2.0 + frac - 1.0;
            double w = blackman(i + frac, FIRipol_N + 1);
            SincTableF32[j * FIRipol_N * 2 + i] = static_cast<float>(0.455 * sinc(0.455 * t) * w);
            SincTableF32WideLowpass[j * FIRipol_N + i] = static_cast<float>(0.85 * sinc(0.85 * t) * w);
        }
        for (int i = 0; i < FIRipolI16_N; ++i) {
            double t = -static_cast<double>(i) + FIRipolI16_N / 2.0 + frac - 1.0;
            double w = blackman(i + frac, FIRipolI16_N + 1);
            SincTableI16[j * FIRipolI16_N + i] = static_cast<int16_t>(std::lround(sinc(t) * w * 16384.0));
        }
    }
    for (int j = 0; j <= FIRipol_M; ++j) {
        for (int i = 0; i < FIRipol_N; ++i) {
            float next = j < FIRipol_M ? SincTableF32[(j + 1) * FIRipol_N * 2 + i]
                                       : SincTableF32[j * FIRipol_N * 2 + i];
            SincTableF32[j * FIRipol_N * 2 + FIRipol_N + i] =
                (next - SincTableF32[j * FIRipol_N * 2 + i]) * static_cast<float>(1.0 / 65536.0);
        }
    }
}

}  // namespace vlk::filters::utilities
