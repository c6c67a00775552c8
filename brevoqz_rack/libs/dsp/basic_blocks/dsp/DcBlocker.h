#pragma once
// The plug-in's one DC blocker, y = (x - x[n-1]) + pole * y[n-1], on one value or four lanes: the
// same operations in the same order on both, so a lane gives the bits the scalar form gives.
#include "basic_blocks/mechanics/SimdArithmetic.h"

namespace vlk::basic_blocks::dsp {

namespace dc_detail {
inline float add(float a, float b) {
    return a + b;
}
inline float sub(float a, float b) {
    return a - b;
}
inline float mul(float a, float b) {
    return a * b;
}
using mechanics::add;
using mechanics::mul;
using mechanics::sub;
}  // namespace dc_detail

/** One step over an owner's own state (the last input and output); returns the output. */
template <typename T>
inline T dcBlockStep(T x, T& lastIn, T& lastOut, T pole) {
    using namespace dc_detail;
    const T y = add(sub(x, lastIn), mul(pole, lastOut));
    lastIn = x;
    lastOut = y;
    return y;
}

/** What a DC blocker runs on: one value, or four lanes (named here, so the vector type is never a
 *  class template's argument, which would drop its attributes). */
struct OneLane {
    using Value = float;
};
struct FourLanes {
    using Value = __m128;
};

/** The DC blocker with its state. */
template <class Lanes = OneLane>
struct DcBlocker {
    using Value = typename Lanes::Value;
    Value pole{}, lastIn{}, lastOut{};

    void init(Value p) {
        pole = p;
        reset();
    }
    void reset() { lastIn = lastOut = Value{}; }
    Value process(Value x) { return dcBlockStep(x, lastIn, lastOut, pole); }
};

}  // namespace vlk::basic_blocks::dsp
