#pragma once
// The plug-in's one clamp for values that may come from ports or modulation.
#include <algorithm>
#include <cmath>

namespace vlk::basic_blocks::dsp {

/** x held to [lo, hi] for lo <= hi; a NaN x becomes lo (every ordered test fails for it), so a bad
 *  control cannot carry NaN into a filter's or an oscillator's state. With lo > hi, x below lo gives
 *  lo and any other x gives hi. */
inline float clampNanLow(float x, float lo, float hi) {
    if (!(x >= lo)) return lo;
    return x > hi ? hi : x;
}

/** x held to [lo, hi] for lo <= hi, and a NaN x becomes `ifNan`: for an owner whose answer to no
 *  number is a neutral value inside the range rather than its lower bound. */
template <typename T>
inline T clampNanTo(T x, T lo, T hi, T ifNan) {
    return std::isnan(x) ? ifNan : std::clamp(x, lo, hi);
}

}  // namespace vlk::basic_blocks::dsp
