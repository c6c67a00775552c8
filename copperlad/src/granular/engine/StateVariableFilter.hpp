#pragma once
// A state-variable filter record: frequency coefficient g, damping r (1/Q), h = 1/(1 + g(g + r))
// and the two integrator states.

namespace rivor {

struct StateVariableFilter {
    float g;
    float r;
    float h;
    float state_1;
    float state_2;

    struct Outputs {
        float lp, bp, hp;
    };

    void SetCoefficients(float g_, float r_, float h_) {
        g = g_;
        r = r_;
        h = h_;
    }

    Outputs Process(float in) {
        float hp = (in - (g + r) * state_1 - state_2) * h;
        float bp = g * hp + state_1;
        state_1 = g * hp + bp;
        float lp = g * bp + state_2;
        state_2 = g * bp + lp;
        return {lp, bp, hp};
    }
};

}  // namespace rivor
