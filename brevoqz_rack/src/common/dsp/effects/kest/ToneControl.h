#pragma once
// The Tape effect's tilt tone: one bipolar value raises the treble and lowers the bass, or the
// reverse, through a first-order shelf per channel whose gains and transition glide.

#include <cmath>

#include "dsp/effects/kest/KestBlocks.h"

namespace kestdsp {

using GainSmoother = SmoothedValue<float, ValueSmoothingTypes::Multiplicative>;

/** Gives both smoothers the value; the first ramps even towards the value it already targets. */
inline void setSmoothValues(GainSmoother* pair, float value) {
    pair[0].restartTargetValue(value);
    pair[1].setTargetValue(value);
}

/** Shelf coefficients: gain gl at 0 Hz, gh at Nyquist, turning over at fc. */
inline void calcShelf(ShelfFilter<float>& f, float gl, float gh, float fc, float fs) {
    if (gl == gh) {
        f.setCoefs({gl, 0.f}, {1.f, 0.f});
        return;
    }
    const float rho = std::sqrt(gh / gl);
    const float K = static_cast<float>(1.0 / std::tan(3.141592653589793 * fc / fs));
    const float D = 1.f + K / rho;
    f.setCoefs({(gl + (gh / rho) * K) / D, (gl - (gh / rho) * K) / D}, {1.f, (1.f - K / rho) / D});
}

class ToneStage {
  public:
    static constexpr int block_size = 8;

    void prepare(double sampleRate) {
        sample_rate = static_cast<float>(sampleRate);
        const int steps = static_cast<int>(std::floor(0.05 * sampleRate));
        for (int ch = 0; ch < 2; ++ch) {
            for (GainSmoother* s : {&low_gain[ch], &high_gain[ch], &transition_freq[ch]}) s->reset(steps);
            shelf[ch].reset();
            calcShelf(shelf[ch], low_gain[ch].getTargetValue(), high_gain[ch].getTargetValue(),
                      transition_freq[ch].getTargetValue(), sample_rate);
        }
    }

    void processBlock(float* left, float* right) {
        float* data[2] = {left, right};
        for (int ch = 0; ch < 2; ++ch) {
            if (low_gain[ch].isSmoothing() || high_gain[ch].isSmoothing() ||
                transition_freq[ch].isSmoothing()) {
                for (int j = 0; j < block_size; ++j) {
                    const float gl = low_gain[ch].getNextValue();
                    const float gh = high_gain[ch].getNextValue();
                    const float fc = transition_freq[ch].getNextValue();
                    calcShelf(shelf[ch], gl, gh, fc, sample_rate);
                    data[ch][j] = shelf[ch].processSample(data[ch][j]);
                }
            } else {
                shelf[ch].processBlock(data[ch], block_size);
            }
        }
    }

    ShelfFilter<float> shelf[2];
    GainSmoother low_gain[2]{GainSmoother{1.f}, GainSmoother{1.f}};
    GainSmoother high_gain[2]{GainSmoother{1.f}, GainSmoother{1.f}};
    GainSmoother transition_freq[2]{GainSmoother{500.f}, GainSmoother{500.f}};
    float sample_rate{44100.f};
};

class ToneControl {
  public:
    static constexpr float transition_hz = 800.f;

    void prepare(double sampleRate) { stage.prepare(sampleRate); }

    void set_params(float tone) {
        low_amount = high_amount = 0.f;
        if (tone > 0.f) {
            high_amount = std::fabs(tone);
            low_amount = -0.5f * std::fabs(tone);
        } else if (tone < 0.f) {
            low_amount = std::fabs(tone);
            high_amount = -0.5f * std::fabs(tone);
        }
    }

    void processBlockIn(float* left, float* right) {
        const float gl = std::pow(10.f, low_amount * 18.f * 0.05f);
        if (gl != stage.low_gain[0].getTargetValue()) setSmoothValues(stage.low_gain, gl);
        const float gh = std::pow(10.f, high_amount * 18.f * 0.05f);
        if (gh != stage.high_gain[0].getTargetValue()) setSmoothValues(stage.high_gain, gh);
        if (stage.transition_freq[0].getTargetValue() != transition_hz)
            setSmoothValues(stage.transition_freq, transition_hz);
        stage.processBlock(left, right);
    }

    ToneStage stage;
    float low_amount{0.f}, high_amount{0.f};
};

}  // namespace kestdsp
