#pragma once
// A spring reverb for a stereo signal: a saturating feedback loop through a long fractional delay,
// a dispersive cascade of 16 nested allpasses carrying both channels, four reflection taps with a
// shelf, a damping low-pass, a wandering loop delay ("chaos") and a one-shot knock impulse.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <zazivi/simd.hpp>

#include "basic_blocks/dsp/MinimalStandardRandom.h"
#include "dsp/effects/kest/KestBlocks.h"

namespace kestdsp {

/**
 * Schroeder allpasses in series, each with a second allpass nested in its loop, over four lanes. All
 * the loops have one delay and one pair of coefficients, so one ring holds every loop's samples of a
 * step, side by side, and one position and one Thiran split serve every read: a step works out its
 * two slots once for the whole chain, and the stages' samples of one slot lie together in the cache.
 */
template <int Stages>
class SchroederAllpassChain {
  public:
    static_assert(Stages > 0);
    static constexpr int maximumDelay = 4096;
    static constexpr int stages = Stages;

    // Room for the longest ring is taken once here, so that preparing again for a higher rate
    // does not allocate; only the part in use is ever touched.
    SchroederAllpassChain() { ring.reserve(static_cast<size_t>(ringLength(maximumDelay)) * Stages); }

    /**
     * A cleared ring for delays up to longest samples (at most maximumDelay). A delay under 1.618
     * samples has no whole sample to lend the Thiran fraction and reads the slot about to be
     * written, as old as the ring is long; the reverb's shortest delay is 16 samples at 48 kHz.
     */
    void prepare(int longest) {
        upper = static_cast<float>(std::clamp(longest, 1, maximumDelay));
        const int size = ringLength(static_cast<int>(upper));
        ring.assign(static_cast<size_t>(size) * Stages, Pair{_mm_setzero_ps(), _mm_setzero_ps()});
        mask = size - 1;
        position = 0;
        for (auto& s : states) s = Pair{_mm_setzero_ps(), _mm_setzero_ps()};
        setDelay(delay);
    }
    void setDelay(float d) {
        const ThiranDelay split(d, upper);
        delay = split.delay;
        whole = split.whole;
        alpha = _mm_set1_ps(static_cast<float>(split.alpha));
    }
    float getDelay() const { return delay; }

    /** One step of x through every stage in turn. */
    __m128 process(__m128 x) {
        const Pair* x0 = slot((position + whole) & mask);
        const Pair* x1 = slot((position + whole + 1) & mask);
        Pair* written = slot(position);
        for (int k = 0; k < Stages; ++k) {
            // Thiran interpolation of each loop: y = x1 + alpha (x0 - previous y).
            Pair& state = states[k];
            const __m128 a = _mm_add_ps(x1[k].outer, _mm_mul_ps(alpha, _mm_sub_ps(x0[k].outer, state.outer)));
            const __m128 b = _mm_add_ps(x1[k].inner, _mm_mul_ps(alpha, _mm_sub_ps(x0[k].inner, state.inner)));
            state = Pair{a, b};
            const __m128 w = _mm_add_ps(a, _mm_mul_ps(innerCoefficient, b));
            const __m128 v = _mm_sub_ps(b, _mm_mul_ps(innerCoefficient, w));
            const __m128 z = _mm_add_ps(x, _mm_mul_ps(outerCoefficient, v));
            written[k] = Pair{z, w};
            x = _mm_sub_ps(v, _mm_mul_ps(outerCoefficient, z));
        }
        position = (position - 1) & mask;
        return x;
    }

    __m128 innerCoefficient{_mm_setzero_ps()};
    __m128 outerCoefficient{_mm_setzero_ps()};

  private:
    /** The power of two that holds a delay: a read reaches one sample past its whole part. */
    static int ringLength(int longest) {
        int size = 2;
        while (size < longest + 2) size *= 2;
        return size;
    }

    struct alignas(16) Pair {
        __m128 outer, inner;
    };
    Pair* slot(int i) { return ring.data() + static_cast<size_t>(i) * Stages; }

    std::vector<Pair> ring;  // slot by slot, each the stages' pairs in order
    Pair states[Stages]{};   // each stage's last two Thiran outputs
    int mask{0};
    int position{0};  // moves backwards: the slot written k steps ago is at position + k
    int whole{0};
    float delay{0.f};
    float upper{static_cast<float>(maximumDelay)};
    __m128 alpha{_mm_set1_ps(1.f)};
};

/** One nested allpass. */
using SchroederAllpass = SchroederAllpassChain<1>;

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
    float allpassDelay() const { return allpasses.getDelay(); }
    float tapDelayGain(int k) const { return reflections.tapGains[k]; }
    int knockCounter() const { return knockCounter_; }
    int knockLength() const { return knockLength_; }
    float lowpassCutoff() const { return lpf.cutoff; }

  private:
    float uniform() { return StorageRandom::unitOf(rng()); }

    DelayLine<float, DelayLineInterpolationTypes::Lagrange3rd> delay{maximumLoopDelay};
    float feedback{0.f};
    StateVariableFilter<float> dcBlocker;
    SchroederAllpassChain<numAllpasses> allpasses;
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
