#pragma once
// Scalar helpers and the 2-D vector and rectangle the panels lay widgets out with.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rack::math {

/** Clamps x into [a, b]; when b < a the bounds swap roles, so the result is still within them.
 * The result is fmax(fmin(x, b), a) to the bit (a NaN x gives b, a NaN bound is ignored, a tie gives
 * the bound), written as comparisons: fmin and fmax are library calls, and modules clamp every
 * sample. */
inline float clamp(float x, float a = 0.f, float b = 1.f) {
    const float below = (x < b || b != b) ? x : b;
    return (below > a || a != a) ? below : a;
}
inline int clamp(int x, int a, int b) {
    return std::max(std::min(x, b), a);
}
/** Like clamp, but the order of the bounds does not matter. */
inline float clampSafe(float x, float a = 0.f, float b = 1.f) {
    return (a <= b) ? clamp(x, a, b) : clamp(x, b, a);
}
/** Maps x from [xMin, xMax] to [yMin, yMax] without clamping. */
inline float rescale(float x, float xMin, float xMax, float yMin, float yMax) {
    return yMin + (x - xMin) / (xMax - xMin) * (yMax - yMin);
}
inline float crossfade(float a, float b, float p) {
    return a + (b - a) * p;
}
inline float interpolateLinear(const float* p, float x) {
    int xi = static_cast<int>(x);
    float xf = x - static_cast<float>(xi);
    return crossfade(p[xi], p[xi + 1], xf);
}
/** Euclidean modulo: the result has the sign of b. */
inline int eucMod(int a, int b) {
    int m = a % b;
    if (m < 0) m += b;
    return m;
}
inline float eucMod(float a, float b) {
    float m = std::fmod(a, b);
    if (m < 0.f) m += b;
    return m;
}
inline int eucDiv(int a, int b) {
    int d = a / b;
    if (d * b != a && ((a < 0) ^ (b < 0))) d--;
    return d;
}
inline bool isEven(int x) {
    return x % 2 == 0;
}
inline bool isOdd(int x) {
    return x % 2 != 0;
}
inline bool isPow2(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}
inline bool isNear(float a, float b, float epsilon = 1e-6f) {
    return std::fabs(a - b) <= epsilon;
}
inline float chop(float x, float epsilon = 1e-6f) {
    return std::fabs(x) <= epsilon ? 0.f : x;
}
inline float sgn(float x) {
    return x > 0.f ? 1.f : (x < 0.f ? -1.f : 0.f);
}

struct Vec {
    float x = 0.f;
    float y = 0.f;

    Vec() = default;
    Vec(float xy) : x(xy), y(xy) {}
    Vec(float x, float y) : x(x), y(y) {}

    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }
    Vec neg() const { return {-x, -y}; }
    Vec plus(Vec b) const { return {x + b.x, y + b.y}; }
    Vec minus(Vec b) const { return {x - b.x, y - b.y}; }
    Vec mult(float s) const { return {x * s, y * s}; }
    Vec mult(Vec b) const { return {x * b.x, y * b.y}; }
    Vec div(float s) const { return {x / s, y / s}; }
    Vec div(Vec b) const { return {x / b.x, y / b.y}; }
    float dot(Vec b) const { return x * b.x + y * b.y; }
    float arg() const { return std::atan2(y, x); }
    float norm() const { return std::hypot(x, y); }
    float square() const { return x * x + y * y; }
    float area() const { return x * y; }
    Vec normalize() const { return div(norm()); }
    Vec rotate(float angle) const {
        float s = std::sin(angle), c = std::cos(angle);
        return {x * c - y * s, x * s + y * c};
    }
    Vec flip() const { return {y, x}; }
    Vec min(Vec b) const { return {std::fmin(x, b.x), std::fmin(y, b.y)}; }
    Vec max(Vec b) const { return {std::fmax(x, b.x), std::fmax(y, b.y)}; }
    Vec abs() const { return {std::fabs(x), std::fabs(y)}; }
    Vec round() const { return {std::round(x), std::round(y)}; }
    Vec floor() const { return {std::floor(x), std::floor(y)}; }
    Vec ceil() const { return {std::ceil(x), std::ceil(y)}; }
    bool equals(Vec b) const { return x == b.x && y == b.y; }
    bool isZero() const { return x == 0.f && y == 0.f; }
    bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }
    Vec crossfade(Vec b, float p) const { return plus(b.minus(*this).mult(p)); }
    Vec clamp(struct Rect bound) const;
    Vec clampSafe(struct Rect bound) const;

    Vec operator+(Vec b) const { return plus(b); }
    Vec operator-(Vec b) const { return minus(b); }
    Vec operator-() const { return neg(); }
    Vec operator*(float s) const { return mult(s); }
    Vec operator*(Vec b) const { return mult(b); }
    Vec operator/(float s) const { return div(s); }
    Vec operator/(Vec b) const { return div(b); }
    Vec& operator+=(Vec b) { return *this = plus(b); }
    Vec& operator-=(Vec b) { return *this = minus(b); }
    Vec& operator*=(float s) { return *this = mult(s); }
    Vec& operator/=(float s) { return *this = div(s); }
    bool operator==(Vec b) const { return equals(b); }
    bool operator!=(Vec b) const { return !equals(b); }
};

struct Rect {
    Vec pos;
    Vec size;

    Rect() = default;
    Rect(Vec pos, Vec size) : pos(pos), size(size) {}
    Rect(float posX, float posY, float sizeX, float sizeY) : pos(posX, posY), size(sizeX, sizeY) {}
    static Rect fromMinMax(Vec a, Vec b) { return Rect(a, b.minus(a)); }
    static Rect fromCorners(Vec a, Vec b) { return fromMinMax(a.min(b), a.max(b)); }
    static Rect inf() { return Rect(Vec(-INFINITY), Vec(INFINITY)); }

    bool contains(Vec v) const {
        return (pos.x <= v.x) && (size.x == INFINITY || v.x < pos.x + size.x) && (pos.y <= v.y) &&
               (size.y == INFINITY || v.y < pos.y + size.y);
    }
    bool contains(Rect r) const {
        return pos.x <= r.pos.x && r.pos.x + r.size.x <= pos.x + size.x && pos.y <= r.pos.y &&
               r.pos.y + r.size.y <= pos.y + size.y;
    }
    bool intersects(Rect r) const {
        return (r.size.x == INFINITY || pos.x < r.pos.x + r.size.x) &&
               (size.x == INFINITY || r.pos.x < pos.x + size.x) &&
               (r.size.y == INFINITY || pos.y < r.pos.y + r.size.y) &&
               (size.y == INFINITY || r.pos.y < pos.y + size.y);
    }
    bool equals(Rect r) const { return pos.equals(r.pos) && size.equals(r.size); }
    float getLeft() const { return pos.x; }
    float getRight() const { return pos.x + size.x; }
    float getTop() const { return pos.y; }
    float getBottom() const { return pos.y + size.y; }
    float getWidth() const { return size.x; }
    float getHeight() const { return size.y; }
    Vec getCenter() const { return pos.plus(size.mult(0.5f)); }
    Vec getTopLeft() const { return pos; }
    Vec getTopRight() const { return {pos.x + size.x, pos.y}; }
    Vec getBottomLeft() const { return {pos.x, pos.y + size.y}; }
    Vec getBottomRight() const { return pos.plus(size); }
    Rect clamp(Rect bound) const {
        Rect r;
        r.pos.x = math::clampSafe(pos.x, bound.pos.x, bound.pos.x + bound.size.x);
        r.pos.y = math::clampSafe(pos.y, bound.pos.y, bound.pos.y + bound.size.y);
        r.size.x = math::clamp(pos.x + size.x, bound.pos.x, bound.pos.x + bound.size.x) - r.pos.x;
        r.size.y = math::clamp(pos.y + size.y, bound.pos.y, bound.pos.y + bound.size.y) - r.pos.y;
        return r;
    }
    Rect nudge(Rect bound) const {
        Rect r = *this;
        r.pos.x = math::clampSafe(pos.x, bound.pos.x, bound.pos.x + bound.size.x - size.x);
        r.pos.y = math::clampSafe(pos.y, bound.pos.y, bound.pos.y + bound.size.y - size.y);
        return r;
    }
    Rect expand(Rect b) const { return fromMinMax(pos.min(b.pos), getBottomRight().max(b.getBottomRight())); }
    Rect intersect(Rect b) const {
        Vec a0 = pos.max(b.pos), a1 = getBottomRight().min(b.getBottomRight());
        return fromMinMax(a0, a0.max(a1));
    }
    Rect zeroPos() const { return Rect(Vec(), size); }
    Rect grow(Vec delta) const { return Rect(pos.minus(delta), size.plus(delta.mult(2.f))); }
    Rect shrink(Vec delta) const { return Rect(pos.plus(delta), size.minus(delta.mult(2.f))); }
    bool isFinite() const { return pos.isFinite() && size.isFinite(); }
    bool operator==(Rect r) const { return equals(r); }
};

inline Vec Vec::clamp(Rect bound) const {
    return {math::clamp(x, bound.pos.x, bound.pos.x + bound.size.x),
            math::clamp(y, bound.pos.y, bound.pos.y + bound.size.y)};
}
inline Vec Vec::clampSafe(Rect bound) const {
    return {math::clampSafe(x, bound.pos.x, bound.pos.x + bound.size.x),
            math::clampSafe(y, bound.pos.y, bound.pos.y + bound.size.y)};
}

}  // namespace rack::math
