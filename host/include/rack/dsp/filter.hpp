#pragma once
// Smoothing of control signals.
#include <cmath>

namespace rack::dsp {

/** Limits the rate of change, in units per second, separately for rising and falling. */
struct SlewLimiter {
    float rise = 0.f;
    float fall = 0.f;
    float out = 0.f;

    void reset() { out = 0.f; }
    void setRiseFall(float r, float f) {
        rise = r;
        fall = f;
    }
    float process(float deltaTime, float in) {
        float lo = out - fall * deltaTime;
        float hi = out + rise * deltaTime;
        out = std::fmax(lo, std::fmin(in, hi));
        return out;
    }
};

/** Moves toward the input at a speed proportional to the distance (time constant 1/lambda). */
struct ExponentialFilter {
    float out = 0.f;
    float lambda = 0.f;

    void reset() { out = 0.f; }
    void setLambda(float l) { lambda = l; }
    void setTau(float tau) { lambda = 1.f / tau; }
    float process(float deltaTime, float in) {
        float y = out + (in - out) * lambda * deltaTime;
        // Once the step no longer changes the value, land exactly on the input.
        if (y == out) y = in;
        out = y;
        return out;
    }
};

/** Exponential approach with separate rise and fall speeds. */
struct ExponentialSlewLimiter {
    float riseLambda = 0.f;
    float fallLambda = 0.f;
    float out = NAN;

    void reset() { out = NAN; }
    void setRiseFall(float rise, float fall) {
        riseLambda = rise;
        fallLambda = fall;
    }
    float process(float deltaTime, float in) {
        if (std::isnan(out)) {
            out = in;
        } else if (out < in) {
            float y = out + (in - out) * riseLambda * deltaTime;
            out = (out == y) ? in : y;
        } else if (out > in) {
            float y = out + (in - out) * fallLambda * deltaTime;
            out = (out == y) ? in : y;
        }
        return out;
    }
};

}  // namespace rack::dsp
