#include "ferrow/FerrowColors.hpp"

#include "common/TableIndex.hpp"
#include "common/Screen.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace ferrow {

namespace {
constexpr Rgb hex(uint32_t v) {
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
}  // namespace

const ColorScheme kSchemes[kSchemeCount] = {
    {"ferrow",
     "Ferrow",
     {hex(0x101418), hex(0x51667a), hex(0xc0c8d0), hex(0x505860), hex(0x3fa9f5), hex(0xe8e4da), hex(0xff8a3d),
      hex(0xe6eaf0), hex(0xffb23e), hex(0x3fd6ff), hex(0x808a94), hex(0xffffff)}},
    {"darkroom",
     "Darkroom",
     {hex(0x0a0303), hex(0x3a1210), hex(0xb83a28), hex(0x4a1a14), hex(0xf0306a), hex(0xffe2d8), hex(0xff9a1e),
      hex(0xffb4a2), hex(0xff9a1e), hex(0xf0306a), hex(0x8a3a30), hex(0xffd8cc)}},
    {"paper",
     "Paper",
     {hex(0xece7dc), hex(0xbdb6a8), hex(0x2a2e33), hex(0xa8a296), hex(0x00897b), hex(0x4a4640), hex(0xc2185b),
      hex(0x1c1f23), hex(0xc2185b), hex(0x00897b), hex(0x5e5a52), hex(0x000000)}},
    {"cyanotype",
     "Cyanotype",
     {hex(0x0c2440), hex(0x2d5680), hex(0xf0f6ff), hex(0x3d5e80), hex(0x5cf0b4), hex(0xffffff), hex(0xff7ab4),
      hex(0xffffff), hex(0xff7ab4), hex(0x5cf0b4), hex(0x8faacc), hex(0xffffff)}},
    {"thermal",
     "Thermal",
     {hex(0x0b0714), hex(0x3a2456), hex(0xf4e8ff), hex(0x4a3a60), hex(0x9a70ff), hex(0xfff4ec), hex(0xffa020),
      hex(0xfff6e0), hex(0xffc233), hex(0xd05cff), hex(0x9a8ab0), hex(0xffffff)}},
    {"bakelite",
     "Bakelite",
     {hex(0x1c1612), hex(0x5c4b3b), hex(0xede0c8), hex(0x5e5244), hex(0xa8c070), hex(0xefe3cc), hex(0xc88ac4),
      hex(0xf2e8d6), hex(0xc88ac4), hex(0xa8c070), hex(0x9c8c78), hex(0xffffff)}},
    {"anaglyph",
     "Anaglyph",
     {hex(0x0e0f11), hex(0x45494f), hex(0xe4e6ea), hex(0x4c5056), hex(0xff4048), hex(0xf2f2f2), hex(0x30e0f0),
      hex(0xffffff), hex(0xff4048), hex(0x30e0f0), hex(0x8a8e94), hex(0xffffff)}},
};

Rgb Blend(Rgb a, Rgb b, float t) {
    auto channel = [t](uint8_t x, uint8_t y) {
        float v = static_cast<float>(x) + t * (static_cast<float>(y) - static_cast<float>(x)) + 0.5f;
        return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
    };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

NVGcolor toNvg(Rgb rgb) {
    // The screens' luminance curve: one table for every colour mapping of the plug-in.
    const std::array<float, 256>& curve = shapeui::luminanceCurve();
    const float kSaturation = 1.65625f;
    float c[3] = {static_cast<float>(rgb.r), static_cast<float>(rgb.g), static_cast<float>(rgb.b)};
    auto luminance = [&c] { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; };
    float y = luminance();
    if (y > 0.0f) {
        int i = copperlad::tableIndex(y, 254);
        float target = curve[i] + (y - static_cast<float>(i)) * (curve[i + 1] - curve[i]);
        float gain = std::min(target / y, 255.0f / std::max({c[0], c[1], c[2]}));
        for (float& x : c) x *= gain;
        y = luminance();
    }
    float s = kSaturation;
    for (float x : c) {
        if (x > y + 0.001f) s = std::min(s, (255.0f - y) / (x - y));
        if (x < y - 0.001f) s = std::min(s, y / (y - x));
    }
    s = std::max(s, 1.0f);
    uint8_t out[3];
    for (int k = 0; k < 3; ++k) {
        float v = y + s * (c[k] - y);
        out[k] = v < -0.5f ? 0 : (v > 254.5f ? 255 : static_cast<uint8_t>(v + 0.5f));
    }
    return nvgRGB(out[0], out[1], out[2]);
}

}  // namespace ferrow
