#pragma once
// The gate and trigger reading of the modulator modules: a Schmitt trigger with a third, unset
// state at start, so that an input already high when the module starts does not fire. Rises at
// 0.55 V or more, falls at 0.45 V or less, both inclusive; values between change nothing. The state
// is one byte so modules keep arrays of them per channel.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vlk::brevoqz_rack::modules {

struct ThreeStateTrigger {
    enum State : uint8_t { LOW = 0, HIGH = 1, UNSET = 2 };

    /** True on a rising edge from the low state; from unset a high reading only arms. */
    static bool process(uint8_t& state, float v) {
        if (v >= 0.55f) {
            const bool edge = state == LOW;
            state = HIGH;
            return edge;
        }
        if (v <= 0.45f) state = LOW;
        return false;
    }
};

/** The nearest integer of a parameter or port value, halves away from zero; NaN reads as 0 and
 * anything beyond a million as a million, so the conversion is defined for every input. */
inline int nearestInt(double x) {
    if (std::isnan(x)) return 0;
    // Within a million the whole part converts exactly and the fraction left is exact too, so this
    // is std::lround without the library call, which modules pay for several knobs every sample.
    const double clamped = std::clamp(x, -1.0e6, 1.0e6);
    int whole = static_cast<int>(clamped);
    const double fraction = clamped - static_cast<double>(whole);
    if (fraction >= 0.5) ++whole;
    if (fraction <= -0.5) --whole;
    return whole;
}

}  // namespace vlk::brevoqz_rack::modules
