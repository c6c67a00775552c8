#include "granular/engine/Tables.hpp"

#include <cmath>

namespace rivor {
float lut_sine[1281];
float lut_ulaw_f[256];

const float kRatio[22] = {1.0f / 16, 1.0f / 16, 1.0f / 8,  1.0f / 8,  1.0f / 4,  1.0f / 4, 1.0f / 2, 1.0f / 2,
                          1.0f,      1.0f,      1.0f,      1.0f,      1.0f / 2,  1.0f / 3, 1.0f / 4, 1.0f / 6,
                          1.0f / 8,  1.0f / 10, 1.0f / 12, 1.0f / 16, 1.0f / 16, 1.0f / 16};

const int32_t kDivisionRatios[8] = {1, 2, 3, 4, 6, 8, 12, 16};

namespace {
// G.711 mu-law decoding of one code to a 16-bit value.
int32_t DecodeMuLaw(uint8_t code) {
    int32_t inverted = static_cast<uint8_t>(~code);
    int32_t exponent = (inverted >> 4) & 7;
    int32_t mantissa = inverted & 15;
    int32_t magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return (inverted & 0x80) ? -magnitude : magnitude;
}

// Built while the library loads, before init runs and before any module exists.
struct TableBuilder {
    TableBuilder() {
        const double kTwoPi = 6.283185307179586;
        for (int i = 0; i < 1281; ++i) lut_sine[i] = static_cast<float>(std::sin(kTwoPi * i / 1024.0));
        for (int i = 0; i < 256; ++i) {
            double decoded = DecodeMuLaw(static_cast<uint8_t>(i)) / 32768.0;
            lut_ulaw_f[i] = static_cast<float>(std::round(decoded * 1e5) / 1e5);
        }
    }
};
const TableBuilder kTableBuilder;
}  // namespace
}  // namespace rivor
