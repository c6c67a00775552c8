#include "rack/color.hpp"

#include <cmath>
#include <cstdio>

namespace rack::color {

const NVGcolor BLACK_TRANSPARENT = nvgRGBAf(0, 0, 0, 0);
const NVGcolor WHITE_TRANSPARENT = nvgRGBAf(1, 1, 1, 0);
const NVGcolor BLACK = nvgRGBf(0, 0, 0);
const NVGcolor WHITE = nvgRGBf(1, 1, 1);
const NVGcolor RED = nvgRGBf(1, 0, 0);
const NVGcolor GREEN = nvgRGBf(0, 1, 0);
const NVGcolor BLUE = nvgRGBf(0, 0, 1);
const NVGcolor CYAN = nvgRGBf(0, 1, 1);
const NVGcolor MAGENTA = nvgRGBf(1, 0, 1);
const NVGcolor YELLOW = nvgRGBf(1, 1, 0);

namespace {
float clamp01(float v) {
    return std::fmin(std::fmax(v, 0.f), 1.f);
}
}  // namespace

bool isEqual(NVGcolor a, NVGcolor b) {
    for (int i = 0; i < 4; i++)
        if (a.rgba[i] != b.rgba[i]) return false;
    return true;
}

NVGcolor clamp(NVGcolor a) {
    for (float& c : a.rgba) c = clamp01(c);
    return a;
}

NVGcolor plus(NVGcolor a, NVGcolor b) {
    for (int i = 0; i < 3; i++) a.rgba[i] += b.rgba[i];
    return a;
}

NVGcolor minus(NVGcolor a, NVGcolor b) {
    for (int i = 0; i < 3; i++) a.rgba[i] -= b.rgba[i];
    return a;
}

NVGcolor mult(NVGcolor a, NVGcolor b) {
    for (int i = 0; i < 3; i++) a.rgba[i] *= b.rgba[i];
    return a;
}

NVGcolor mult(NVGcolor a, float x) {
    for (int i = 0; i < 3; i++) a.rgba[i] *= x;
    return a;
}

NVGcolor lerp(NVGcolor a, NVGcolor b, float t) {
    NVGcolor c;
    for (int i = 0; i < 4; i++) c.rgba[i] = a.rgba[i] + (b.rgba[i] - a.rgba[i]) * t;
    return c;
}

NVGcolor screen(NVGcolor a, NVGcolor b) {
    if (a.a == 0.f) return b;
    if (b.a == 0.f) return a;
    a = mult(a, a.a);
    b = mult(b, b.a);
    NVGcolor c = minus(plus(a, b), mult(a, b));
    c.a = a.a + b.a - a.a * b.a;
    c = mult(c, 1.f / c.a);
    return clamp(c);
}

NVGcolor alpha(NVGcolor a, float x) {
    a.a *= x;
    return a;
}

NVGcolor fromHexString(std::string s) {
    if (!s.empty() && s[0] == '#') s = s.substr(1);
    auto hex = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        return -1;
    };
    for (char ch : s)
        if (hex(ch) < 0) return BLACK;
    if (s.size() == 3) s = {s[0], s[0], s[1], s[1], s[2], s[2]};
    if (s.size() == 6) s += "ff";
    if (s.size() != 8) return BLACK;
    unsigned char v[4];
    for (int i = 0; i < 4; i++) v[i] = static_cast<unsigned char>(hex(s[2 * i]) * 16 + hex(s[2 * i + 1]));
    return nvgRGBA(v[0], v[1], v[2], v[3]);
}

std::string toHexString(NVGcolor c) {
    auto byte = [](float v) { return static_cast<unsigned>(std::lround(clamp01(v) * 255.f)); };
    char buf[16];
    if (byte(c.a) == 255)
        std::snprintf(buf, sizeof(buf), "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    else
        std::snprintf(buf, sizeof(buf), "#%02x%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b), byte(c.a));
    return buf;
}

}  // namespace rack::color
