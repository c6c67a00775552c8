#include "GrainSupport.h"

#include <cmath>
#include <numbers>

namespace grainfx {
namespace {

constexpr double kPi = std::numbers::pi;

std::array<int16_t, 256> expandULaw() {
    std::array<int16_t, 256> t{};
    for (int code = 0; code < 256; ++code) {
        const int u = ~code & 0xFF;
        const int magnitude = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
        t[static_cast<size_t>(code)] = static_cast<int16_t>((u & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
    }
    return t;
}

// Every table below is computed in double and rounded once, so both targets hold the same bits.
template <size_t N, typename F>
std::array<float, N> tabulate(F f) {
    std::array<float, N> t{};
    for (size_t i = 0; i < N; ++i) t[i] = static_cast<float>(f(static_cast<double>(i)));
    return t;
}

// The window is sin(theta(i)) with theta rising from 0 at 0 to pi/2 at 2048 and theta(2048 - i) =
// pi/2 - theta(i): that makes w[i]^2 + w[i + 2048]^2 = 1 exactly before rounding. theta follows a
// monotone cubic (Fritsch-Carlson) through the window's given values, mirrored about 1024 so the
// curve is the same seen from either end.
std::array<float, 4096> makeSineWindow() {
    struct Knot {
        double i, theta;
    };
    const double q = kPi / 2;
    const Knot lower[] = {{0, 0.0},
                          {1, std::asin(0.0001726)},
                          {16, std::asin(0.0054976)},
                          {48, std::acos(0.9997688)},  // the value at 2000, mirrored
                          {64, std::asin(0.0306639)},
                          {128, std::asin(0.0715996)},
                          {256, std::asin(0.164064)},
                          {512, std::asin(0.3598668)},
                          {768, std::asin(0.5453978)}};
    constexpr int kLower = sizeof(lower) / sizeof(lower[0]);
    constexpr int kKnots = 2 * kLower + 1;
    Knot k[kKnots];
    for (int j = 0; j < kLower; ++j) {
        k[j] = lower[j];
        k[kKnots - 1 - j] = {2048 - lower[j].i, q - lower[j].theta};
    }
    k[kLower] = {1024, q / 2};

    double h[kKnots - 1], delta[kKnots - 1], m[kKnots];
    for (int j = 0; j + 1 < kKnots; ++j) {
        h[j] = k[j + 1].i - k[j].i;
        delta[j] = (k[j + 1].theta - k[j].theta) / h[j];
    }
    for (int j = 1; j + 1 < kKnots; ++j) {
        const double a = delta[j - 1], b = delta[j];
        if (a * b <= 0) {
            m[j] = 0;
        } else {
            const double w1 = 2 * h[j] + h[j - 1], w2 = h[j] + 2 * h[j - 1];
            m[j] = (w1 + w2) / (w1 / a + w2 / b);
        }
    }
    auto endSlope = [](double h0, double h1, double d0, double d1) {
        double s = ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1);
        if (s * d0 <= 0) return 0.0;
        if (d0 * d1 <= 0 && std::fabs(s) > std::fabs(3 * d0)) return 3 * d0;
        return s;
    };
    m[0] = endSlope(h[0], h[1], delta[0], delta[1]);
    m[kKnots - 1] = endSlope(h[kKnots - 2], h[kKnots - 3], delta[kKnots - 2], delta[kKnots - 3]);

    auto theta = [&](double x) {
        int j = 0;
        while (j + 2 < kKnots && x > k[j + 1].i) ++j;
        const double t = (x - k[j].i) / h[j];
        const double t2 = t * t, t3 = t2 * t;
        return (2 * t3 - 3 * t2 + 1) * k[j].theta + (t3 - 2 * t2 + t) * h[j] * m[j] +
               (-2 * t3 + 3 * t2) * k[j + 1].theta + (t3 - t2) * h[j] * m[j + 1];
    };

    std::array<float, 4096> w{};
    for (int i = 0; i <= 1024; ++i) {
        const double th = i == 1024 ? q / 2 : theta(i);
        w[static_cast<size_t>(i)] = static_cast<float>(std::sin(th));
        w[static_cast<size_t>(2048 - i)] = static_cast<float>(std::cos(th));
    }
    for (int i = 1; i < 2048; ++i) w[static_cast<size_t>(4096 - i)] = w[static_cast<size_t>(i)];
    return w;
}

}  // namespace

uint8_t encodeULaw(int16_t sample) {
    int value = sample >> 2;
    int mask = 0xFF;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    }
    if (value > 8159) value = 8159;
    value += 33;
    int segment = 0;
    while (segment < 8 && value > (0x40 << segment) - 1) ++segment;
    if (segment >= 8) return static_cast<uint8_t>(0x7F ^ mask);
    return static_cast<uint8_t>(((segment << 4) | ((value >> (segment + 1)) & 0x0F)) ^ mask);
}

const std::array<int16_t, 256> lut_ulaw = expandULaw();
const std::array<float, 1281> lut_sin = tabulate<1281>([](double i) { return std::sin(2 * kPi * i / 1024); });
const std::array<float, 4097> lut_window =
    tabulate<4097>([](double i) { return (1 - std::cos(kPi * i / 4096)) / 2; });
const std::array<float, 257> lut_grain_size =
    tabulate<257>([](double i) { return std::floor(1024 * std::exp2(i / 64)); });
const std::array<float, 17> lut_xfade_in = {
    0.0f,         0.049940821f, 0.121572234f, 0.191937387f, 0.260303378f, 0.325958103f,
    0.388217747f, 0.446433842f, 0.5f,         0.548358321f, 0.591005027f, 0.627496064f,
    0.657451272f, 0.680558622f, 0.696577489f, 0.705340981f, 0.707106769f};
const std::array<float, 17> lut_xfade_out = [] {
    std::array<float, 17> t{};
    for (size_t i = 0; i < 17; ++i) t[i] = lut_xfade_in[16 - i];
    return t;
}();
const std::array<float, 4096> lut_sine_window_4096 = makeSineWindow();

}  // namespace grainfx
