#pragma once
// Two smoothers the effect cores share: a per-block gain ramp and a linear step ramp. Each is
// computed once per control update and read sample by sample. (The one-pole glide is
// basic_blocks/dsp/OnePoleSmoother.h.)

namespace vlk::effects::core {

/** One control value ramped across the 8 samples of a block. */
struct BlockRamp {
    static constexpr int size = 8;

    float ramp[size]{};
    float target{0.f};
    float current{0.f};

    /** The target moves a quarter of the way to x; the block ramps from the old target to the new. */
    void setTargetSmoothed(float x) { rampFrom(target, 0.75f * target + 0.25f * x); }
    /** The block ramps from the old target straight to x. */
    void setTarget(float x) { rampFrom(target, x); }
    /** Flat at the target. */
    void instantize() {
        for (float& r : ramp) r = target;
        current = target;
    }
    /** Flat at x, as if it had always been there. */
    void setInstant(float x) {
        target = x;
        instantize();
    }

    /** Both channels of a block times the ramp, in place. */
    void scaleStereo(float* left, float* right) const {
        for (int k = 0; k < size; ++k) {
            left[k] *= ramp[k];
            right[k] *= ramp[k];
        }
    }
    /** Fades from the dry block (ramp 0) to the wet one (ramp 1), written over the dry block. */
    void crossfadeStereo(float* dryLeft, float* dryRight, const float* wetLeft, const float* wetRight) const {
        for (int k = 0; k < size; ++k) {
            const float w = ramp[k], d = 1.f - w;
            dryLeft[k] = dryLeft[k] * d + wetLeft[k] * w;
            dryRight[k] = dryRight[k] * d + wetRight[k] * w;
        }
    }

  private:
    // Computed as the two four-lane halves are: the first half from the old value, the second half
    // one half-block step above it, so sample k is old + (new - old) * (k + 1) / 8.
    void rampFrom(float old, float next) {
        target = next;
        const float d = (next - old) * 0.5f;
        static constexpr float quarters[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        for (int k = 0; k < 4; ++k) {
            ramp[k] = old + d * quarters[k];
            ramp[k + 4] = ramp[k] + d;
        }
        current = next;
    }
};

/** A linear ramp from the previous target to the new one over one control period. */
struct StepRamp {
    float value{0.f};
    float target{0.f};
    float step{0.f};
    float step_factor;
    bool first_run{true};

    explicit StepRamp(float factor = 0.125f) : step_factor(factor) {}

    void newValue(float x) {
        value = target;
        target = x;
        if (first_run) {
            value = x;
            first_run = false;
        }
        step = (target - value) * step_factor;
    }
    void advance() { value += step; }
};

}  // namespace vlk::effects::core
