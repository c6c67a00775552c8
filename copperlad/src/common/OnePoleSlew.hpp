#pragma once
// The one-pole slew that smooths the plug-in's outputs and control inputs: each sample the value
// moves a fixed part (the coefficient) of the way to its target. Real is float or double as the
// caller computed before, so the rounding of every step stays as it was.
#include <cmath>
#include <concepts>

namespace copperlad {

/** The coefficient of a slew whose time constant is ms milliseconds at rate samples per second;
 * 1 (the value follows at once) when ms * rate is not above 0. */
template <std::floating_point Real>
Real slewCoefficient(Real ms, Real rate) {
    const Real span = ms * rate;
    return span > Real(0) ? Real(1) - std::exp(Real(-1000) / span) : Real(1);
}

template <std::floating_point Real>
struct OnePoleSlew {
    Real coefficient = 1;
    Real value = 0;

    /** Moves value the coefficient's part of the way to target. */
    Real step(Real target) {
        value += coefficient * (target - value);
        return value;
    }
    /** As step, but with a coefficient of 1 or more value takes target exactly. */
    Real follow(Real target) {
        value = coefficient < Real(1) ? value + coefficient * (target - value) : target;
        return value;
    }
};

}  // namespace copperlad
