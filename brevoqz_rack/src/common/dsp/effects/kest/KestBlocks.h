#pragma once
// The building blocks the Kest effects share: parameter smoothers, fractional delay lines with three
// interpolation laws, an envelope follower, a state-variable filter and a first-order IIR section.
// They run on the audio thread inside the effect that owns them and allocate only when prepared.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include <zazivi/simd.hpp>

namespace kestdsp {

/** What a delay line is prepared with; the lines read only the channel count. */
struct ProcessSpec {
    double sampleRate;
    uint32_t maximumBlockSize;
    uint32_t numChannels;
};

enum class ValueSmoothingTypes { Linear, Multiplicative };

/** A value that glides to its target over a fixed number of steps; 0 steps jumps. */
template <typename T, ValueSmoothingTypes Law>
class SmoothedValue {
  public:
    explicit SmoothedValue(T initial = T(0)) : current(initial), target(initial) {}
    virtual ~SmoothedValue() = default;

    void reset(int numSteps) {
        stepsToTarget = numSteps;
        current = target;
        countdown = 0;
    }
    void setCurrentAndTargetValue(T v) {
        current = target = v;
        countdown = 0;
    }
    void setTargetValue(T v) {
        if (v == target) return;  // a ramp under way to the same value carries on
        restartTargetValue(v);
    }
    /** As setTargetValue, but a ramp starts even towards the value already targeted. */
    void restartTargetValue(T v) {
        if (stepsToTarget <= 0) return setCurrentAndTargetValue(v);
        target = v;
        countdown = stepsToTarget;
        if constexpr (Law == ValueSmoothingTypes::Linear)
            step = (target - current) / static_cast<T>(countdown);
        else
            step = std::exp((std::log(std::fabs(target)) - std::log(std::fabs(current))) /
                            static_cast<T>(countdown));
    }
    T getNextValue() {
        if (countdown <= 0) return target;
        --countdown;
        if (countdown == 0)
            current = target;  // the last step lands exactly
        else if constexpr (Law == ValueSmoothingTypes::Linear)
            current += step;
        else
            current *= step;
        return current;
    }
    /** n steps at once (the linear law only). */
    void skip(int n) {
        if (n >= countdown) {
            current = target;
            countdown = 0;
        } else {
            countdown -= n;
            current += static_cast<T>(n) * step;
        }
    }
    T getCurrentValue() const { return current; }
    T getTargetValue() const { return target; }
    bool isSmoothing() const { return countdown > 0; }

  private:
    T current;
    T target;
    int countdown{0};
    T step{0};
    int stepsToTarget{0};
};

enum class DelayLineInterpolationTypes { Linear, Lagrange3rd, Thiran };

/** Four float lanes handled by one vector operation; a class, so it can be a container element. */
struct alignas(16) Float4 {
    __m128 v;
};

namespace detail {
template <typename T>
T splat(float x) {
    if constexpr (std::is_same_v<T, float>)
        return x;
    else
        return {_mm_set1_ps(x)};
}
inline float add(float a, float b) {
    return a + b;
}
inline float sub(float a, float b) {
    return a - b;
}
inline float mul(float a, float b) {
    return a * b;
}
// By reference: the platform's calling convention aligns stack arguments to 8 bytes only.
inline Float4 add(const Float4& a, const Float4& b) {
    return {_mm_add_ps(a.v, b.v)};
}
inline Float4 sub(const Float4& a, const Float4& b) {
    return {_mm_sub_ps(a.v, b.v)};
}
inline Float4 mul(const Float4& a, const Float4& b) {
    return {_mm_mul_ps(a.v, b.v)};
}
}  // namespace detail

/** The interface every delay line offers, whatever its law. */
template <typename T>
class DelayLineBase {
  public:
    virtual ~DelayLineBase() = default;
    virtual void setDelay(float newDelay) = 0;
    virtual float getDelay() const = 0;
    virtual void prepare(const ProcessSpec& setup) = 0;
    virtual void reset() = 0;
    virtual void pushSample(int channel, const T& sample) = 0;
    virtual T popSample(int channel) = 0;
    virtual T popSample(int channel, float delayInSamples, bool updateReadPointer) = 0;
    virtual void incrementReadPointer(int channel) = 0;
};

/**
 * A Thiran read's split of a delay: whole samples and a fraction kept in 0.618..1.618 where it can be,
 * the range in which the first-order allpass interpolates smoothly.
 */
struct ThiranDelay {
    float delay;  // the request clamped to 0..upper; NaN lands on 0
    int whole;
    float fraction;
    double alpha;  // the allpass coefficient (1 - fraction) / (1 + fraction)

    ThiranDelay(float request, float upper) {
        delay = request > 0.f ? (request < upper ? request : upper) : 0.f;
        const float below = std::floor(delay);
        whole = static_cast<int>(below);
        fraction = delay - below;
        if (fraction < 0.618f && whole > 0) {
            whole -= 1;
            fraction += 1.f;
        }
        alpha = (1.0 - fraction) / (1.0 + fraction);
    }
};

/** Lagrange third-order weights of a fractional position; the read is x0·c1 + f(x1·c2 + x2·c3 + x3·c4). */
struct LagrangeWeights {
    float c1, c2, c3, c4;
    explicit LagrangeWeights(float frac) {
        const float d1 = frac - 1.f, d2 = frac - 2.f, d3 = frac - 3.f;
        c1 = -d1 * d2 * d3 / 6.f;
        c2 = d2 * d3 * 0.5f;
        c3 = -d1 * d3 * 0.5f;
        c4 = d1 * d2 / 6.f;
    }
};

/**
 * A multi-channel fractional delay of at most maximumDelay samples. Each channel keeps its ring
 * twice over, one copy after the other, so any read takes up to four consecutive elements without
 * wrapping; positions move backwards so that the read index is position + integer delay.
 */
template <typename T, DelayLineInterpolationTypes Law>
class DelayLine final : public DelayLineBase<T> {
  public:
    // A Lagrange read at the very largest delay reaches three elements past the two copies.
    static constexpr int spare = 3;

    explicit DelayLine(int maximumDelay) : totalSize(maximumDelay + 1) {}

    void setDelay(float newDelay) override {
        // The split depends on the request alone: a repeat (a line held at one delay is set every
        // sample) would work out the same fields again.
        if (newDelay == requested) return;
        requested = newDelay;
        const float upper = static_cast<float>(totalSize - 1);
        if constexpr (Law == DelayLineInterpolationTypes::Thiran) {
            const ThiranDelay split(newDelay, upper);
            delay = split.delay;
            delayInt = split.whole;
            delayFrac = split.fraction;
            alpha = split.alpha;
        } else {
            // Written so that NaN lands on 0 as well.
            delay = newDelay > 0.f ? (newDelay < upper ? newDelay : upper) : 0.f;
            const float whole = std::floor(delay);
            delayInt = static_cast<int>(whole);
            delayFrac = delay - whole;
            if constexpr (Law == DelayLineInterpolationTypes::Lagrange3rd) {
                if (delayInt > 0) {
                    delayInt -= 1;
                    delayFrac += 1.f;
                }
                // Every read until the next change uses the same weights.
                weights = LagrangeWeights(delayFrac);
            }
        }
    }
    float getDelay() const override { return delay; }

    void prepare(const ProcessSpec& setup) override {
        const size_t channels = setup.numChannels;
        stride = 2 * totalSize + spare;
        buffer.assign(channels * stride, detail::splat<T>(0.f));
        state.assign(channels, detail::splat<T>(0.f));
        writePos.assign(channels, 0);
        readPos.assign(channels, 0);
        size = totalSize;
        // Assigned rather than resized: GCC 12 cannot bound the old length that a resize moves and
        // warns of an oversized copy.
        channelData.assign(channels, nullptr);
        for (size_t c = 0; c < channels; ++c) channelData[c] = buffer.data() + c * stride;
    }
    void reset() override {
        for (auto& p : writePos) p = 0;
        for (auto& p : readPos) p = 0;
        for (auto& s : state) s = detail::splat<T>(0.f);
        for (auto& x : buffer) x = detail::splat<T>(0.f);
    }

    void pushSample(int channel, const T& sample) override {
        int& w = writePos[channel];
        channelData[channel][w] = sample;
        channelData[channel][w + totalSize] = sample;
        w = w == 0 ? totalSize - 1 : w - 1;
    }
    T popSample(int channel) override {
        const T out = interpolate(channel);
        incrementReadPointer(channel);
        return out;
    }
    T popSample(int channel, float delayInSamples, bool updateReadPointer) override {
        setDelay(delayInSamples);
        const T out = interpolate(channel);
        if (updateReadPointer) incrementReadPointer(channel);
        return out;
    }
    void incrementReadPointer(int channel) override {
        int& r = readPos[channel];
        r = r + totalSize - 1;
        if (r >= totalSize) r -= totalSize;
    }

    int integerDelay() const { return delayInt; }
    float fractionalDelay() const { return delayFrac; }
    double thiranAlpha() const { return alpha; }
    /** Channel storage and its read position, for users that read several taps in one step. */
    const T* channel(int c) const { return channelData[c]; }
    int readPosition(int c) const { return readPos[c]; }

  private:
    T interpolate(int channel) {
        using namespace detail;
        const T* x = channelData[channel] + readPos[channel] + delayInt;
        if constexpr (Law == DelayLineInterpolationTypes::Linear) {
            return add(x[0], mul(splat<T>(delayFrac), sub(x[1], x[0])));
        } else if constexpr (Law == DelayLineInterpolationTypes::Lagrange3rd) {
            const LagrangeWeights& w = weights;
            const T tail =
                add(add(mul(x[1], splat<T>(w.c2)), mul(x[2], splat<T>(w.c3))), mul(x[3], splat<T>(w.c4)));
            return add(mul(x[0], splat<T>(w.c1)), mul(splat<T>(delayFrac), tail));
        } else {
            T& v = state[channel];
            const T y = add(x[1], mul(splat<T>(static_cast<float>(alpha)), sub(x[0], v)));
            v = y;
            return y;
        }
    }

    std::vector<T> buffer;
    std::vector<T> state;
    std::vector<int> writePos;
    std::vector<int> readPos;
    int size{0};
    double alpha{0.0};
    LagrangeWeights weights{0.f};
    std::vector<T*> channelData;
    float delay{0.f};
    float delayFrac{0.f};
    int delayInt{0};
    float requested{std::numeric_limits<float>::quiet_NaN()};  // the last setDelay's request; none yet
    int totalSize;
    int stride{0};
};

/** Coefficients of a peak follower; its user steps it: level = x + c (level - x). */
class LevelDetector {
  public:
    void reset(double sampleRate) {
        expFactor = static_cast<float>(-6283.185307179586 / sampleRate);
        level = 0.f;
        other = 0.f;
    }
    void set_attack_time(float ms) { attack = coefficient(ms); }
    void set_release_time(float ms) { release = coefficient(ms); }

    /** One step of the level towards x: attack while rising, release otherwise. */
    float step(float x) {
        const float c = x > level ? attack : release;
        level = x + c * (level - x);
        return level;
    }

    float attack{0.f};
    float release{0.f};
    float expFactor{0.f};
    float level{0.f};
    float other{0.f};

  private:
    float coefficient(float ms) const { return ms < 0.001f ? 0.f : std::exp(expFactor / ms); }
};

/** A trapezoidal state-variable filter; its users inline the per-sample step. */
template <typename T>
class StateVariableFilter {
  public:
    StateVariableFilter() { update(); }

    void setCutoffFrequency(T hz) {
        cutoff = hz;
        update();
    }
    void prepare(T fs, int channels) {
        sampleRate = fs;
        s1.assign(channels, T(0));
        s2.assign(channels, T(0));
        update();
    }

    struct Outputs {
        T low, band, high;
    };
    /** One step on a channel, states moving after the outputs are formed. */
    Outputs step(int ch, T x) {
        const T B = gh * (x - gR2 * s1[ch] - s2[ch]);
        const T high = B / g;
        const T band = s1[ch] + B;
        const T L = g * band;
        const T low = s2[ch] + L;
        s1[ch] += B + B;
        s2[ch] += L + L;
        return {low, band, high};
    }

    T g{}, h{}, R2{}, gh{}, gR2{}, g2{};
    std::vector<T> s1, s2;
    double sampleRate{44100.0};
    T cutoff{1000};
    T resonance{static_cast<T>(0.70710677)};

  private:
    void update() {
        const double limited = std::fmin(static_cast<double>(cutoff), 0.49 * sampleRate);
        g = static_cast<T>(std::tan(3.141592653589793 * limited / sampleRate));
        R2 = T(1) / resonance;
        h = T(1) / (T(1) + R2 * g + g * g);
        gh = g * h;
        gR2 = g + R2;
        g2 = g + g;
    }
};

/** A first-order section: y = b0 x + z1; z1 = b1 x - a1 y (a0 taken as 1). */
template <unsigned Order, typename T>
class IIRFilter {
    static_assert(Order == 1, "first order only");

  public:
    virtual void reset() { z[0] = z[1] = T(0); }
    virtual void processBlock(T* buffer, int n) {
        for (int i = 0; i < n; ++i) buffer[i] = processSample(buffer[i]);
    }
    virtual void setCoefs(const T (&bs)[2], const T (&as)[2]) {
        b[0] = bs[0];
        b[1] = bs[1];
        a[0] = as[0];
        a[1] = as[1];
    }
    T processSample(T x) {
        const T y = b[0] * x + z[1];
        z[1] = b[1] * x - a[1] * y;
        return y;
    }

    T a[2]{1, 0};
    T b[2]{1, 0};
    T z[2]{0, 0};
};

/** A first-order shelf; its coefficients are computed by its user. */
template <typename T>
class ShelfFilter : public IIRFilter<1u, T> {};

}  // namespace kestdsp
