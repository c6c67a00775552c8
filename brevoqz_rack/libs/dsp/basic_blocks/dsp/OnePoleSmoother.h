#pragma once
// The plug-in's one-pole glide of a control value toward its target, for oscillators and effects.
#include <cmath>

namespace vlk::basic_blocks::dsp {

// How a step's products meet their sums: each operation rounded apart, or a multiply-add rounded
// once where an owner's arithmetic has one. The two give different bits, and each owner's output is
// pinned to its own.
enum class StepRounding { Separate, Fused };

// A one-pole glide of a value toward its target; the first target after construction is taken at
// once (an owner that should glide from zero instead starts with `first` false). Rate and keep are
// the single-precision 0.004 and 0.996 unless the owner sets others, widened in the double form.
template <typename T, StepRounding R = StepRounding::Separate>
struct OnePoleSmoother {
    T value{0}, target{0};
    bool first{true};
    T rate{T(0.004f)}, keep{T(0.996f)};

    void setRate(float r, float k) {
        rate = T(r);
        keep = T(k);
    }
    void newValue(T t) {
        target = t;
        if (first) {
            value = t;
            first = false;
        }
    }
    void process() {
        if constexpr (R == StepRounding::Fused)
            value = std::fma(value, keep, target * rate);  // the target's product rounded first
        else
            value = value * keep + target * rate;
    }
    void snap() { value = target; }
    /** Value and target at t, as if it had always been there. */
    void snapTo(T t) {
        value = target = t;
        first = false;
    }
};

}  // namespace vlk::basic_blocks::dsp
