#pragma once
// A spring reverb for a stereo signal: a saturating feedback loop through a long fractional delay,
// a dispersive cascade of 16 nested allpasses carrying both channels, four reflection taps with a
// shelf, a damping low-pass, a wandering loop delay ("chaos") and a one-shot knock impulse.

#include <cstdint>
#include <vector>

#include <zazivi/simd.hpp>

#include "basic_blocks/dsp/MinimalStandardRandom.h"
#include "dsp/effects/kestdsp/KestBlocks.h"

namespace kestdsp {

/** A Schroeder allpass with a second allpass nested in its loop, over four lanes. */
struct SchroederAllpass {
    using Line = DelayLine<Float4, DelayLineInterpolationTypes::Thiran>;
    static constexpr int maximumDelay = 4096;

    Line outer{maximumDelay};
    Line inner{maximumDelay};
    __m128 innerCoefficient{_mm_setzero_ps()};
    __m128 outerCoefficient{_mm_setzero_ps()};

    void prepare(const ProcessSpec& setup) {
        outer.prepare(setup);
        inner.prepare(setup);
    }
    void setDelay(float d) {
        outer.setDelay(d);
        inner.setDelay(d);
    }
    __m128 process(const __m128& x) {
        const __m128 a = outer.popSample(0).v;
        const __m128 b = inner.popSample(0).v;
        const __m128 w = _mm_add_ps(a, _mm_mul_ps(innerCoefficient, b));
        inner.pushSample(0, {w});
        const __m128 v = _mm_sub_ps(b, _mm_mul_ps(innerCoefficient, w));
        const __m128 z = _mm_add_ps(x, _mm_mul_ps(outerCoefficient, v));
        outer.pushSample(0, {z});
        return _mm_sub_ps(v, _mm_mul_ps(outerCoefficient, z));
    }
};

/** Four delayed taps of the reverb's own output, fed back through a shelf. */
struct ReflectionNetwork {
    using TapDelay = DelayLine<float, DelayLineInterpolationTypes::Lagrange3rd>;
    static constexpr int maximumDelay = 262144;
    static constexpr float factors[4] = {0.07f, 0.17f, 0.23f, 0.29f};

    float sampleRate{48000.f};
    TapDelay taps{maximumDelay};
    int tapInt[4]{};
    float tapFrac[4]{};
    float c1[4]{}, c2[4]{}, c3[4]{}, c4[4]{};
    float tapGains[4]{};
    ShelfFilter<float> shelf;

    /** The four taps of a channel read, then its read position moved on. */
    float reflect(int ch) {
        const float* u = taps.channel(ch) + taps.readPosition(ch);
        float t[4];
        for (int k = 0; k < 4; ++k) {
            const float* x = u + tapInt[k];
            t[k] = x[0] * c1[k] + tapFrac[k] * (x[1] * c2[k] + x[2] * c3[k] + x[3] * c4[k]);
        }
        taps.incrementReadPointer(ch);
        const float s = t[0] + t[1] + t[2] + t[3];
        float r = 0.f;
        for (int k = 0; k < 4; ++k) r += tapGains[k] * (t[k] - 0.5f * s);
        return r;
    }
};

class SpringReverbProc {
  public:
    struct Params {
        float size;
        float decay;
        float reflections;
        float spin;
        float damping;
        float chaos;
        bool knock;
    };

    static constexpr int maximumLoopDelay = 131072;
    static constexpr int numAllpasses = 16;

    /** Seeded from the system's random device. */
    SpringReverbProc();
    /** Seeded with a given value, so a run repeats. */
    explicit SpringReverbProc(uint32_t seed);

    void prepare(float fs, int blockSize);
    void setParams(const Params& p, int blockSize);
    void processBlock(float* left, float* right, int n);

    // State the effect's tests look at.
    float getFeedback() const { return feedback; }
    float getT60() const { return t60; }
    float getDelayBase() const { return delayBase; }
    float getLoopDelay() const { return delay.getDelay(); }
    float allpassCoefficient(int lane) const;
    float allpassDelay() const { return allpasses[0].outer.getDelay(); }
    float tapDelayGain(int k) const { return reflections.tapGains[k]; }
    int knockCounter() const { return knockCounter_; }
    int knockLength() const { return knockLength_; }
    float lowpassCutoff() const { return lpf.cutoff; }

  private:
    float uniform() { return StorageRandom::unitOf(rng()); }

    DelayLine<float, DelayLineInterpolationTypes::Lagrange3rd> delay{maximumLoopDelay};
    float feedback{0.f};
    StateVariableFilter<float> dcBlocker;
    SchroederAllpass allpasses[numAllpasses];
    StorageRandom rng;
    SmoothedValue<float, ValueSmoothingTypes::Linear> chaosSmoother;
    bool haveParams{false};
    Params lastParams{};
    float t60{0.f};
    float delayBase{0.f};
    __m128 lanes{_mm_setzero_ps()};
    float sampleRate{48000.f};
    StateVariableFilter<float> lpf;
    ReflectionNetwork reflections;
    int knockCounter_{-1};
    std::vector<float> knockBuffer;
    int knockLength_{0};
    float knockBlock[8]{};
};

}  // namespace kestdsp
