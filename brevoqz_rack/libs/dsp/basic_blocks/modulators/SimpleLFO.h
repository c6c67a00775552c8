#pragma once
// A block-rate LFO with eight shapes, a deform control and a replaceable random source. Once per
// block it computes one value and fills the block with a ramp (or, for the stepped shapes, a step
// placed inside the block) toward it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include <zazivi/simd.hpp>

#include "basic_blocks/dsp/MinimalStandardRandom.h"

namespace vlk::basic_blocks::modulators {

template <typename Provider, int BlockSize>
class SimpleLFO {
  public:
    enum Shape { SINE = 0, RAMP_UP, RAMP_DOWN, TRIANGLE, PULSE, SMOOTH_NOISE, SH_NOISE, RANDOM_TRIGGER };

    SimpleLFO(const SimpleLFO&) = delete;  // the random source refers to this object
    SimpleLFO& operator=(const SimpleLFO&) = delete;

    SimpleLFO(Provider* s, unsigned long seed) : storage(s) {
        generator.seed(static_cast<uint32_t>(seed % LfoRandom::modulus));
        randomSource = [this] { return defaultDraw(); };
        startRandomSequence();
    }

    /** On a reset or trigger: the cycle restarts; the noise carries on. */
    void resetCycle() {
        cyclePhase = 0;
        appliedOffset = 0;
        std::fill(std::begin(blockOutput), std::end(blockOutput), 0.f);
    }

    void shiftPhaseOffset(float offset) {
        if (offset == appliedOffset) return;
        cyclePhase += offset - appliedOffset;
        if (cyclePhase > 1) cyclePhase -= 1;
        appliedOffset = offset;
    }

    /** A repeatable picture: fixed generator state and a fresh random sequence. */
    void attackForDisplay(int) {
        cyclePhase = 0;
        appliedOffset = 0;
        std::fill(std::begin(blockOutput), std::end(blockOutput), 0.f);
        randomLow = -1.f;
        randomHigh = 1.f;
        generator.seed(kDisplaySeed);
        randomSource = [this] { return defaultDraw(); };
        startRandomSequence();
        outputScale = 1;
    }

    /** rate: log2 of the frequency in Hz. */
    void process_block(float rate, float deform, int shape, bool reverse) {
        const float forwardInc = storage->envelope_rate_linear_nowrap(-rate);
        const float inc = reverse ? -forwardInc : forwardInc;
        cyclePhase += inc;
        int n = 0;
        bool forwardWrap = false;
        if (!std::isfinite(cyclePhase)) cyclePhase = 0;
        if (cyclePhase > 1) {
            if (shape == SMOOTH_NOISE || shape == SH_NOISE) correlatedNoiseStep(deform);
            cyclePhase = withinCycle(cyclePhase);
            forwardWrap = true;
            // Where in the block the cycle started: the step of the stepped shapes lands there.
            n = std::clamp(static_cast<int>(std::lrint(forwardInc / std::max(cyclePhase, 0.00001f))), 0,
                           BlockSize - 1);
        } else if (cyclePhase < 0) {
            if (shape == SMOOTH_NOISE || shape == SH_NOISE) correlatedNoiseStep(deform);
            cyclePhase = withinCycle(cyclePhase);
        }
        const float v = shapeValue(shape, deform, forwardWrap) * outputScale;
        const bool stepped = shape == PULSE || shape == SH_NOISE || shape == RANDOM_TRIGGER;
        if (n > 0 && stepped) {
            for (int i = 0; i < BlockSize; ++i) blockOutput[i] = i < n ? blockEndValue : v;
        } else {
            for (int i = 0; i < BlockSize; ++i) {
                blockOutput[i] = blockEndValue + (v - blockEndValue) * static_cast<float>(i) / BlockSize;
            }
        }
        blockEndValue = v;
    }

    Provider* storage;
    LfoRandom generator;
    float randomLow{-1.f}, randomHigh{1.f};
    std::function<float()> randomSource;
    float noiseState[2]{};
    float noiseHistory[4]{};
    float noiseValue{0};
    float blockEndValue{0};
    float blockOutput[BlockSize]{};
    float cyclePhase{0};
    float appliedOffset{0};
    float outputScale{1};
    int32_t pulseBlocksLeft{0};

  private:
    static constexpr uint32_t kDisplaySeed = 9200909u;

    /** One step of the generator, uniform over [low, high) by a fused multiply-add. */
    float defaultDraw() { return std::fma(generator.nextUnit(), randomHigh - randomLow, randomLow); }

    void startRandomSequence() {
        noiseState[0] = randomSource();
        noiseState[1] = randomSource();
        for (int i = 0; i < 4; ++i) correlatedNoiseStep(0.f);
    }

    /** A phase past either end of the cycle, brought into it in one step however far it went (a rate
     * or offset modulated far past its range moves it by many cycles in a block): the same as adding
     * or taking one cycle for a phase less than one cycle out. */
    static float withinCycle(float p) {
        if (p > 1 && p <= 2) return p - 1;
        if (p < 0 && p >= -1) return p + 1;
        return p - std::floor(p);
    }

    /** Positive correlation low-passes the noise, negative alternates it; m keeps the level. Each
     * pole of the filter sits at -w, |w| = k: it decays while |k| < 1. k = 2a - a^2 reaches 1 at a
     * deform of +-1.5625, where m = 1/sqrt(1 - k) has no value, falls again beyond and reaches -1 at
     * +-(1 + sqrt 2) / 0.64 = +-3.7722, past which the noise would grow without bound: k is held just
     * inside both edges and nowhere else. A deform of no number correlates nothing. */
    void correlatedNoiseStep(float deform) {
        static constexpr float kEdge = 0.99999994f;  // the float just below 1
        const float correlation = std::isnan(deform) ? 0.f : deform;
        const float r = randomSource();
        const float wf = static_cast<float>(0.8 * static_cast<double>(correlation));
        const float a = 0.8f * std::fabs(wf);
        float k = 2 * a - a * a;
        if (!(k > -kEdge)) k = -kEdge;  // an infinite deform gives no number here: the far edge
        if (k > kEdge) k = kEdge;
        const float w = wf > 0 ? k : -k;
        noiseState[1] = (1 - k) * r - w * noiseState[1];
        noiseState[0] = (1 - k) * noiseState[1] - w * noiseState[0];
        const float m = zazivi::simd::rsqrtEstimate(1 - k);
        noiseValue = noiseState[0] * m;
        for (int i = 3; i > 0; --i) noiseHistory[i] = noiseHistory[i - 1];
        noiseHistory[0] = noiseValue;
    }

    static float bendTwice(float x, float deform) {
        const double k = std::clamp(deform, -3.f, 3.f) / 2.0;
        const auto bend = [k](double v) { return v + k * (1 - v * v); };
        return static_cast<float>(bend(static_cast<float>(bend(x))));
    }

    float shapeValue(int shape, float deform, bool forwardWrap) {
        const float p = cyclePhase;
        switch (shape) {
            case SINE:
                return bendTwice(static_cast<float>(std::sin(2 * M_PI * p)), deform);
            case RAMP_UP:
                return bendTwice(2 * p - 1, deform);
            case RAMP_DOWN:
                return bendTwice(2 * (1 - p) - 1, deform);
            case TRIANGLE: {
                float q = p + 0.25f;
                if (q > 1) q -= 1;
                if (q > 0.5f) q = 1 - q;
                return bendTwice(4 * q - 1, deform);
            }
            case PULSE:
                return static_cast<double>(p) < (static_cast<double>(deform) + 1) / 2 ? 1.f : -1.f;
            case SMOOTH_NOISE: {
                const float h0 = noiseHistory[0], h1 = noiseHistory[1], h2 = noiseHistory[2],
                            h3 = noiseHistory[3];
                const float a = h0 - h1 - h3 + h2;
                return a * p * p * p + (h3 - h2 - a) * p * p + (h1 - h3) * p + h2;
            }
            case SH_NOISE:
                return noiseValue;
            case RANDOM_TRIGGER:
                if (forwardWrap && randomSource() > -deform) {
                    pulseBlocksLeft = static_cast<int32_t>(
                        std::lround(static_cast<double>(storage->sampleRate) * 0.01 * (1.0 / BlockSize)));
                }
                if (pulseBlocksLeft > 0) {
                    --pulseBlocksLeft;
                    return 1.f;
                }
                return -1.f;
            default:
                return 0.f;
        }
    }
};

}  // namespace vlk::basic_blocks::modulators
