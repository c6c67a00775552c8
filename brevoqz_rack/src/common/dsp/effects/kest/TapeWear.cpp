#include "TapeWear.h"

#include <algorithm>
#include <cmath>
#include <rack/random.hpp>

namespace kestdsp {

uint32_t randomDeviceSeed() {
    return rack::random::u32();
}

void SmoothedLowpass::prepare(float fs, int rampSteps) {
    if (rampSteps > 0)
        cutoff.reset(rampSteps);
    else
        cutoff.setCurrentAndTargetValue(cutoff.getTargetValue());
    sample_rate = fs;
    z = 0.f;
    calcCoefs(cutoff.getTargetValue());
}

void SmoothedLowpass::calcCoefs(float fc) {
    const float wc = static_cast<float>(2 * 3.141592653589793 * fc / sample_rate);
    const float K = 1.f / std::tan(wc * 0.5f);
    b0 = b1 = 1.f / (1.f + K);
    a1 = (1.f - K) / (1.f + K);
}

void SmoothedLowpass::process(float* x) {
    for (int j = 0; j < block_size; ++j) {
        if (cutoff.isSmoothing()) calcCoefs(cutoff.getNextValue());
        const float y = z + b0 * x[j];
        z = b1 * x[j] - a1 * y;
        x[j] = y;
    }
}

ChewProcessor::ChewProcessor() : ChewProcessor(randomDeviceSeed()) {}

ChewProcessor::ChewProcessor(uint32_t seed)
    : random_0_2(seed, 0.f, 2.f), random_0_1(seed ^ 0x5bd1e995u, 0.f, 1.f) {
    for (auto& l : lowpass) l.cutoff.reset(200);
}

int ChewProcessor::timeBetween(double startFactor, double endFactor, float v) {
    const double fs = sample_rate;
    const int start = static_cast<int>(startFactor * fs * v);
    const int end = static_cast<int>(endFactor * fs * v);
    return start + static_cast<int>(static_cast<float>(end - start) * random_0_1());
}

int ChewProcessor::dryTime() {
    const float t = std::pow(rate, 0.1f);
    const float v = std::pow(random_0_2(), variance);  // drawn before the position in the interval
    return timeBetween(1.f - t, 2.f - 1.99f * t, v);
}

int ChewProcessor::wetTime() {
    const float t = std::pow(rate, 0.1f);
    const float v = std::pow(random_0_2(), variance);
    const float A = 0.2f + 0.8f * depth, B = 0.001f + 0.01f * depth;
    return timeBetween(1.f - t, A + (1.f - t) - t * (A - B), v);
}

void ChewProcessor::prepare(double sampleRate, int /*blockSize*/) {
    sample_rate = static_cast<float>(sampleRate);
    mix_smoother.reset(static_cast<int>(std::floor(0.01 * sampleRate)));
    for (auto& p : power_smoothers) p.reset(static_cast<int>(std::floor(0.005 * sampleRate)));
    for (auto& l : lowpass) l.prepare(sample_rate, static_cast<int>(0.02 * sampleRate));
    crinkled = false;
    samples_until_change = dryTime();
    sample_counter = 0;
}

void ChewProcessor::process_block(float* left, float* right) {
    const float high = std::min(0.49f * sample_rate, 22000.f);
    const float swing = high - 5000.f;
    auto corners = [&](float fc) {
        for (auto& l : lowpass) l.setCutoff(fc);
    };
    if (rate == 0.f) {
        mix_target = 0.f;
        corners(high);
    } else if (rate == 1.f) {
        mix_target = 1.f;
        power = 3.f * depth;
        corners(high - depth * swing);
    } else if (sample_counter >= samples_until_change) {
        sample_counter = 0;
        crinkled = !crinkled;
        if (crinkled) {
            mix_target = 1.f;
            power = depth * (1.f + random_0_2());
            corners(high - depth * swing);
            samples_until_change = wetTime();
        } else {
            mix_target = 0.f;
            corners(high);
            samples_until_change = dryTime();
        }
    } else {
        power = depth * (1.f + random_0_2());
        if (crinkled) corners(high - depth * swing);
    }

    mix_smoother.setTargetValue(mix_target);
    for (auto& p : power_smoothers) p.setTargetValue(1.f + power);

    if (mix_target != 0.f || mix_smoother.isSmoothing()) {
        float* data[2] = {left, right};
        for (int j = 0; j < block_size; ++j) {
            const float m = mix_smoother.getNextValue();
            for (int ch = 0; ch < 2; ++ch) {
                const float p = power_smoothers[ch].getNextValue();
                const float x = data[ch][j];
                const float sgn = x > 0.f ? 1.f : (x < 0.f ? -1.f : 0.f);
                data[ch][j] = (1.f - m) * x + m * sgn * std::pow(std::fabs(x), p);
            }
        }
    }
    lowpass[0].process(left);
    lowpass[1].process(right);
    sample_counter += block_size;
}

DegradeProcessor::DegradeProcessor() : DegradeProcessor(randomDeviceSeed()) {}

DegradeProcessor::DegradeProcessor(uint32_t seed)
    : noise{{0.f, 0.f, UniformSource(seed, -0.5f, 0.5f)},
            {0.f, 0.f, UniformSource(seed ^ 0x9e3779b9u, -0.5f, 0.5f)}},
      random_source(seed ^ 0x85ebca6bu, -0.5f, 0.5f) {
    for (auto& l : lowpass) l.cutoff.reset(200);
    gain_ramp.setInstant(1.f);
}

void DegradeProcessor::prepareToPlay(double sampleRate, int /*blockSize*/) {
    sample_rate = static_cast<float>(sampleRate);
    for (auto& n : noise) n.previous_gain = n.gain;
    for (auto& l : lowpass) l.prepare(sample_rate, 20);
}

void DegradeProcessor::set_params(float depth, float amount, float variance) {
    const float freq = 200.f * std::pow(100.f, 1.f - amount);
    for (auto& n : noise) n.gain = 0.5f * depth * amount;
    const float spread = variance * freq / 0.6f;
    for (auto& l : lowpass) l.setCutoff(std::min(freq + spread * random_source(), 0.49f * sample_rate));
    const float g = std::min(variance * 36.f * random_source(), 3.f);
    gain_ramp.setTargetSmoothed(std::pow(10.f, g * 0.05f));
}

void DegradeProcessor::process_block(float* left, float* right) {
    float* data[2] = {left, right};
    for (int ch = 0; ch < 2; ++ch) {
        Noise& n = noise[ch];
        if (n.gain == n.previous_gain) {
            for (int j = 0; j < block_size; ++j) data[ch][j] += n.source() * n.gain;
        } else {
            for (int j = 0; j < block_size; ++j) {
                const float w = static_cast<float>(j) / block_size;
                data[ch][j] += n.source() * ((1.f - w) * n.previous_gain + w * n.gain);
            }
            n.previous_gain = n.gain;
        }
    }
    lowpass[0].process(left);
    lowpass[1].process(right);
    for (int j = 0; j < block_size; ++j) {
        left[j] *= gain_ramp.ramp[j];
        right[j] *= gain_ramp.ramp[j];
    }
}

}  // namespace kestdsp
