#include "SpindrelKnobMapping.hpp"

#include <cmath>

namespace {

constexpr unsigned kMaxLength = 32;
constexpr unsigned kMaxShift = 31;

}  // namespace

unsigned clampRounded(float x, unsigned lo, unsigned hi) {
    const float r = std::round(x);
    // Written so that NaN fails the first test and lands on the lower bound.
    if (!(r > static_cast<float>(lo))) return lo;
    if (r >= static_cast<float>(hi)) return hi;
    return static_cast<unsigned>(r);
}

unsigned spindrelLength(float x) {
    return clampRounded(x, 1, kMaxLength);
}

unsigned spindrelHitCount(float x, unsigned length) {
    return clampRounded(static_cast<float>(length) * x, 0, length);
}

unsigned spindrelShift(float x, unsigned length) {
    if (length == 0) return 0;
    return clampRounded(x, 0, kMaxShift) % length;
}

unsigned spindrelVariation(float x, unsigned count) {
    if (count == 0) return 0;
    const unsigned last = count - 1;
    return clampRounded(static_cast<float>(last) * x, 0, last);
}
