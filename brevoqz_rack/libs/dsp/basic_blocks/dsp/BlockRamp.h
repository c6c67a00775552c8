#pragma once
// The plug-in's one linear ramp of a control value across a block, for oscillators, effects and
// the macro voice: the block's values from the last target to the new one, in a table (BlockRamp)
// or a step at a time (StepRamp). (The one-pole glide is OnePoleSmoother.h.)

#include <type_traits>

namespace vlk::basic_blocks::dsp {

// How a ramp's values are rounded. Each owner's output is pinned to its own, so the ramp keeps
// every owner's order of operations:
// - Scaled: sample k is from + (to - from) * (k + 1) / N, the product rounded before the division;
// - HalfBlocks: as two four-lane halves are computed, with d = (to - from) / 2 the first half is
//   from + d * (k + 1) / (N / 2) and the second half the first plus d.
enum class RampRounding { Scaled, HalfBlocks };

/** One control value ramped across the N samples of a block, from the old target to the new. */
template <int N, RampRounding R = RampRounding::Scaled>
struct BlockRamp {
    static constexpr int size = N;

    float ramp[N]{};
    float target{0.f};

    /** The block ramps from the old target straight to x. */
    void setTarget(float x) { rampFrom(target, x); }
    /** The target moves a quarter of the way to x; the block ramps from the old target to the new. */
    void setTargetSmoothed(float x) { rampFrom(target, 0.75f * target + 0.25f * x); }
    /** Flat at the target. */
    void instantize() {
        for (float& r : ramp) r = target;
    }
    /** Flat at x, as if it had always been there. */
    void setInstant(float x) {
        target = x;
        instantize();
    }

    /** Both channels of a block times the ramp, in place. */
    void scaleStereo(float* left, float* right) const {
        for (int k = 0; k < N; ++k) {
            left[k] *= ramp[k];
            right[k] *= ramp[k];
        }
    }
    /** Fades from the dry block (ramp 0) to the wet one (ramp 1), written over the dry block. */
    void crossfadeStereo(float* dryLeft, float* dryRight, const float* wetLeft, const float* wetRight) const {
        for (int k = 0; k < N; ++k) {
            const float w = ramp[k], d = 1.f - w;
            dryLeft[k] = dryLeft[k] * d + wetLeft[k] * w;
            dryRight[k] = dryRight[k] * d + wetRight[k] * w;
        }
    }

  private:
    void rampFrom(float old, float next) {
        target = next;
        if constexpr (R == RampRounding::HalfBlocks) {
            static_assert(N % 2 == 0);
            constexpr int half = N / 2;
            const float d = (next - old) * 0.5f;
            for (int k = 0; k < half; ++k) {
                ramp[k] = old + d * (static_cast<float>(k + 1) / static_cast<float>(half));
                ramp[k + half] = ramp[k] + d;
            }
        } else {
            const float d = next - old;
            for (int k = 0; k < N; ++k) ramp[k] = old + d * static_cast<float>(k + 1) / static_cast<float>(N);
        }
    }
};

// How a step ramp's step is made from the distance: times the owner's factor, or divided by the
// owner's count of samples (which differ in the last bit where the count is not a power of two).
enum class StepScale { Factor, Count };

/**
 * A value walked linearly a step a sample. `newValue` starts from the old target (the first target
 * is taken at once), so the ramp runs one control period behind. The owner reads `value` and calls
 * `advance`, or takes `next()`, which advances first. With Value = float& the ramp walks an owner's
 * stored value in place, from where it stands to a target given at construction.
 */
template <StepScale S = StepScale::Factor, typename Value = float>
struct StepRamp {
    Value value;
    float target{0.f};
    float step{0.f};
    float scale;
    bool first_run{true};

    /** Factor: the step is the distance times `s`; Count: the distance divided by `s`. */
    explicit StepRamp(float s = S == StepScale::Factor ? 0.125f : 8.f) requires(!std::is_reference_v<Value>)
        : value(0.f), scale(s) {}
    /** From `from` as it stands to `to`. */
    StepRamp(Value from, float to, float s) : value(from), target(to), scale(s), first_run(false) {
        stepToTarget();
    }

    void newValue(float x) {
        value = target;
        target = x;
        if (first_run) {
            value = x;
            first_run = false;
        }
        stepToTarget();
    }
    void advance() { value += step; }
    float next() { return value += step; }

  private:
    void stepToTarget() {
        if constexpr (S == StepScale::Factor)
            step = (target - value) * scale;
        else
            step = (target - value) / scale;
    }
};

}  // namespace vlk::basic_blocks::dsp
