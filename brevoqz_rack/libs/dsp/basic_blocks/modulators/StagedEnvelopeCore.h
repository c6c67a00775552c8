#pragma once
// What the block-rate envelopes share: the stage codes, the ramp that plays a block's target out
// sample by sample (one block late), the stage shapes and the time-range policies.
#include <cmath>
#include <cstdint>

namespace vlk::basic_blocks::modulators {

/** Normalised time v (0..1) to the exponent x of a stage lasting 2^x seconds: 3.9 ms to 10 s. */
struct TenSecondRange {
    static constexpr float span = 11.321928f;  // log2 10 + 8
    static float exponent(float v) { return std::fma(v, span, -8.f); }
};

/** 3.9 ms to 120 s. */
struct TwoMinuteRange {
    static constexpr float span = 14.906891f;  // log2 120 + 8
    static float exponent(float v) { return std::fma(v, span, -8.f); }
};

/** Stage codes; callers compare the numbers. */
enum EnvelopeStage : uint8_t {
    s_delay = 0,
    s_attack = 1,
    s_decay = 2,
    s_sustain = 3,
    s_hold = 4,
    s_release = 5,
    s_analog_decay_tail = 6,
    s_analog_tail = 7,
    s_eoc = 8,
    s_complete = 9,
};

/** 0: square root (fast start), 2: cube; anything else linear. A level below zero (a sustain
 * modulated past its range) takes the mirror of the shape above zero, where the roots have no value. */
inline float shape(int code, float v) {
    if (code == 0) return v < 0.f ? -std::sqrt(-v) : std::sqrt(v);
    if (code == 2) return v * v * v;
    return v;
}

/** The level a shaped stage starts or ends at, taken back through its shape. */
inline float inverseShape(int code, float v) {
    if (code == 0) return v < 0.f ? -(v * v) : v * v;
    if (code == 2) {
        const double x = v;
        return static_cast<float>(v < 0.f ? -std::pow(-x, 1.0 / 3.0) : std::pow(x, 1.0 / 3.0));
    }
    return v;
}

template <typename Provider, int BlockSize>
class StagedEnvelopeCore {
  public:
    explicit StagedEnvelopeCore(Provider* s) : storage(s) {}

    float level{0};
    float levelCubed{0};
    float rampValues[BlockSize]{};
    float rampEnd{0};
    float rampValuesCubed[BlockSize]{};
    int32_t rampIndex{BlockSize};
    int32_t endCountdown{0};
    uint8_t stageCode{s_complete};
    Provider* storage;
    bool digitalMode{true};
    bool gatedMode{false};
    float stagePhase{0};
    float capValue{0};
    float capPrevious{0};
    bool discharging{false};
    float analogOffset{0};
    float releaseFrom{0};

  protected:
    static constexpr float kBlockFraction = 1.f / BlockSize;

    /** 2 - log2(sampleRate / blockSize): makes analog coefficients a quarter of the stage time. */
    float offsetForRate() const { return 2.f - std::log2(storage->sampleRate * kBlockFraction); }

    /** The fraction of a stage of 2^x seconds that one block covers. */
    float inc(float x) const { return storage->envelope_rate_linear_nowrap(x); }

    /** The per-block one-pole coefficient of a stage of 2^x seconds, at most 1. */
    static float coefficient(float offset, float x) { return std::pow(2.f, std::fmin(0.f, offset - x)); }

    void charge(float target, float c) { capValue += c * std::fmax(0.f, target - capValue); }
    void discharge(float c) { capValue -= c * std::fmax(0.f, capValue); }

    /** Output 0 for 10 ms, then idle. */
    void enterEndOfCycle() {
        stageCode = s_eoc;
        endCountdown = static_cast<int32_t>(std::lround(static_cast<double>(storage->sampleRate) * 0.01));
    }

    void resetForAttack(float startLevel) {
        rampIndex = BlockSize;
        endCountdown = 0;
        stagePhase = capValue = capPrevious = startLevel;
        discharging = false;
    }

    /**
     * Emits one sample: 0 while idle or in the end-of-cycle stage, else the next ramp entry; a used-up
     * ramp asks evaluate() for the next target and ramps to it over the coming block.
     */
    template <typename Evaluate>
    void step(Evaluate&& evaluate) {
        if (stageCode == s_complete) {
            level = levelCubed = 0.f;
            return;
        }
        if (stageCode == s_eoc) {
            level = levelCubed = 0.f;
            if (--endCountdown <= 0) stageCode = s_complete;
            return;
        }
        if (rampIndex < BlockSize) {
            level = rampValues[rampIndex];
            levelCubed = rampValuesCubed[rampIndex];
            ++rampIndex;
            return;
        }
        const float target = evaluate();
        const float start = rampEnd;
        const float stepSize = (target - start) * kBlockFraction;
        for (int i = 0; i < BlockSize; ++i) {
            rampValues[i] = start + stepSize * static_cast<float>(i);
            rampValuesCubed[i] = rampValues[i] * rampValues[i] * rampValues[i];
        }
        rampEnd = target;
        level = rampValues[0];
        levelCubed = rampValuesCubed[0];
        rampIndex = 1;
    }
};

}  // namespace vlk::basic_blocks::modulators
