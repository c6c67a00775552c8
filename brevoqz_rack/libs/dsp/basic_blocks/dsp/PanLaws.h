#pragma once
// Equal-power panning by the fifth-order Taylor polynomials of sine and cosine.
#include <cmath>

namespace vlk::basic_blocks::dsp::pan_laws {

namespace detail {
/** x + x^3 (-1/6 + x^2 / 120): the bracket fused in float, the rest in double. */
inline float taylorSine(float x) {
    const float bracket = std::fma(x * x, 0.008333334f, -0.16666667f);
    return static_cast<float>(static_cast<double>(x) + std::pow(static_cast<double>(x), 3.0) * bracket);
}
}  // namespace detail

/** x in 0..pi/2; s and c about 0.7071 at pi/4; c(0) is about 1.0045 (the series is truncated). */
inline void sinCos(float& s, float& c, float x) {
    s = detail::taylorSine(x);
    c = detail::taylorSine(1.5707964f - x);
}

}  // namespace vlk::basic_blocks::dsp::pan_laws
