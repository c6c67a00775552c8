#include "SpringReverbProc.h"

#include <algorithm>
#include <cmath>
#include <rack/random.hpp>

namespace kestdsp {

namespace {

constexpr double kPi = 3.141592653589793;

/** A rational approximation of tanh, exact enough for the loop's soft limit. */
float saturate(float w) {
    const float w2 = w * w;
    const float w4 = w2 * w2;
    const float w6 = w4 * w2;
    return w * (135135.f + 17325.f * w2 + 378.f * w4 + w6) /
           (135135.f + 62370.f * w2 + 3150.f * w4 + 28.f * w6);
}
}  // namespace

// Seeded from the host's generator: two instances differ, and a seeded run of the host repeats.
SpringReverbProc::SpringReverbProc() : SpringReverbProc(rack::random::u32()) {}

SpringReverbProc::SpringReverbProc(uint32_t seed) : rng(seed) {}

float SpringReverbProc::allpassCoefficient(int lane) const {
    alignas(16) float v[4];
    _mm_store_ps(v, allpasses.innerCoefficient);
    return v[lane];
}

void SpringReverbProc::prepare(float fs, int blockSize) {
    haveParams = false;
    sampleRate = fs;
    const auto n = static_cast<uint32_t>(blockSize);
    delay.prepare({fs, n, 2});
    dcBlocker.prepare(fs, 2);
    dcBlocker.setCutoffFrequency(40.f);
    // The longest allpass delay setParams asks for, at Size 1.
    const int longestAllpass = static_cast<int>(std::ceil((0.35f + 3.f) / 1000.f * fs)) + 1;
    allpasses.prepare(longestAllpass);
    lpf.prepare(fs, 2);
    reflections.sampleRate = fs;
    reflections.taps.prepare({fs, n, 2});
    reflections.shelf.reset();

    chaosSmoother.reset(static_cast<int>(std::floor(0.05f * fs)));

    knockCounter_ = -1;
    knockBuffer.assign(static_cast<size_t>(static_cast<int>(fs * 0.001f * 3.f) + 8), 0.f);
    knockLength_ = static_cast<int>(knockBuffer.size());
    lanes = _mm_setzero_ps();
}

void SpringReverbProc::setParams(const Params& p, int blockSize) {
    const float fs = sampleRate;
    if (p.knock && knockCounter_ < 0) {
        const float u = uniform();
        const int count = static_cast<int>((1.f + 0.5f * p.size) * (0.0005f + 0.0005f * u) * fs);
        knockCounter_ = count;
        knockLength_ = count + 8;
        std::fill(knockBuffer.begin(), knockBuffer.end(), 0.f);
        for (int i = 0; i < count; ++i)
            knockBuffer[i] = 2.f * static_cast<float>(std::sin(2 * kPi * i / (2.0 * count)));
    } else if (!p.knock && knockCounter_ == 0) {
        knockCounter_ = -1;  // released after the pulse: the next press knocks again
    }

    bool t60Changed = false;
    if (!haveParams || p.size != lastParams.size || p.decay != lastParams.decay) {
        t60 = 0.5f * std::pow(9.f, 0.95f * p.decay - 0.7f * (1.f - p.size * p.size));
        delayBase = 1000.f + 0.099f * p.size * fs;
        t60Changed = true;
    }

    chaosSmoother.setTargetValue(uniform() * delayBase * 0.07f);
    chaosSmoother.skip(blockSize);

    const float d = delayBase + chaosSmoother.getCurrentValue() * (p.chaos * p.chaos * p.chaos);
    delay.setDelay(d);
    feedback = std::pow(0.001f, d / (t60 * fs));

    if (!haveParams || p.size != lastParams.size || p.spin != lastParams.spin) {
        const float g = 0.5f - 0.4f * p.spin;
        const __m128 coefficients = _mm_setr_ps(g, -g, g, -g);
        const float apDelay = std::max(0.f, (0.35f + 3.f * p.size) / 1000.f * fs);
        allpasses.innerCoefficient = allpasses.outerCoefficient = coefficients;
        allpasses.setDelay(apDelay);
    }

    if (!haveParams || p.damping != lastParams.damping)
        lpf.setCutoffFrequency(4000.f * std::pow(4.5f, 1.f - p.damping));

    if (!haveParams || t60Changed || p.damping != lastParams.damping ||
        p.reflections != lastParams.reflections) {
        auto& net = reflections;
        const float Q = (0.735f + 0.235f * p.size) * (0.95f * p.reflections * p.reflections * 0.23f);
        for (int k = 0; k < 4; ++k) {
            const float dk = p.size * ReflectionNetwork::factors[k] * fs;
            net.taps.setDelay(dk);
            net.tapInt[k] = net.taps.integerDelay();
            net.tapFrac[k] = net.taps.fractionalDelay();
            const LagrangeWeights w(net.tapFrac[k]);
            net.c1[k] = w.c1;
            net.c2[k] = w.c2;
            net.c3[k] = w.c3;
            net.c4[k] = w.c4;
            net.tapGains[k] = Q * std::pow(0.001f, dk / (t60 * fs));
        }
        const float K = std::pow(10.f, (-9.f * p.damping - 1.f) * 0.05f);
        const float Z = 1.f / std::tan(2513.2741228718346f / fs);
        const float rootK = std::sqrt(K);
        const float norm = 1.f + Z / rootK;
        const float b[2] = {(1.f + rootK * Z) / norm, (1.f - rootK * Z) / norm};
        const float a[2] = {1.f, (1.f - Z / rootK) / norm};
        net.shelf.setCoefs(b, a);
    }

    lastParams = p;
    haveParams = true;
}

void SpringReverbProc::processBlock(float* left, float* right, int n) {
    std::fill(std::begin(knockBlock), std::end(knockBlock), 0.f);
    if (knockCounter_ > 0) {
        const int start = knockLength_ - knockCounter_ - 8;
        std::copy_n(knockBuffer.begin() + start, std::min(n, 8), knockBlock);
        knockCounter_ = std::max(knockCounter_ - n, 0);
    }

    // The lanes are built from registers, not written a float at a time and read back whole: a
    // vector load of fresh scalar stores stalls until they drain, once per sample.
    for (int i = 0; i < n; ++i) {
        alignas(16) float previous[4];
        _mm_store_ps(previous, lanes);
        const float* input[2] = {&left[i], &right[i]};
        float entering[2];
        for (int ch = 0; ch < 2; ++ch) {
            const float y = delay.popSample(ch);
            const float t = saturate(*input[ch] - feedback * y);
            entering[ch] = dcBlocker.step(ch, t).high + knockBlock[i];
        }

        __m128 v = _mm_setr_ps(entering[0], previous[1], entering[1], previous[3]);
        v = allpasses.process(v);
        alignas(16) float lane[4];
        _mm_store_ps(lane, v);

        float leaving[2];
        for (int ch = 0; ch < 2; ++ch) {
            delay.pushSample(ch, lane[2 * ch + 1]);
            const float r = reflections.reflect(ch);
            float x = lane[2 * ch] - reflections.shelf.processSample(0.25f * r);
            reflections.taps.pushSample(ch, x);
            leaving[ch] = lpf.step(ch, x).low;
        }
        left[i] = leaving[0];
        right[i] = leaving[1];
        lanes = _mm_setr_ps(leaving[0], leaving[0], leaving[1], leaving[1]);
    }
}

}  // namespace kestdsp
