#pragma once

namespace rack::engine {

/** The value of a knob, switch or button. The engine owns it; the quantity describes it. */
struct Param {
    float value = 0.f;

    float getValue() const { return value; }
    void setValue(float v) { value = v; }
};

}  // namespace rack::engine
