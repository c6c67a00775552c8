#pragma once
// Worn tape: the chew alternates at random between a clean and a crinkled state (a power-law bend
// and a darker low-pass); the degrade adds noise, low-passes at a jittered corner and applies a
// jittered gain. Each owns its random sources, seeded once.

#include <cstdint>

#include "basic_blocks/dsp/MinimalStandardRandom.h"
#include "dsp/effects/kest/KestBlocks.h"
#include "effects/BlockRamp.h"

namespace kestdsp {

/** A uniform source over [lo, hi) on the minimal standard generator. */
struct UniformSource {
    UniformSource(uint32_t seed, float low, float high) : rng(seed), lo(low), hi(high) {}
    float operator()() { return lo + (hi - lo) * StorageRandom::unitOf(rng()); }

    StorageRandom rng;
    float lo, hi;
};

/** One draw from the host's generator: a source that differs from run to run as on the device, and
 * repeats when the host's run is seeded. */
uint32_t randomDeviceSeed();

/** A first-order low-pass whose corner glides multiplicatively. */
class SmoothedLowpass {
  public:
    static constexpr int block_size = 8;

    void setCutoff(float fc) { cutoff.setTargetValue(fc); }
    /** Rest at the targeted corner, with the given glide length (none when not positive). */
    void prepare(float fs, int rampSteps);
    void process(float* x);
    void calcCoefs(float fc);

    SmoothedValue<float, ValueSmoothingTypes::Multiplicative> cutoff{20000.f};
    float sample_rate{44100.f};
    float a0{1.f}, a1{0.f}, b0{1.f}, b1{0.f};
    float z{0.f};
};

class ChewProcessor {
  public:
    static constexpr int block_size = 8;

    ChewProcessor();
    explicit ChewProcessor(uint32_t seed);

    void prepare(double sampleRate, int blockSize);
    void set_params(float rateSetting, float newDepth, float newVariance) {
        rate = rateSetting;
        depth = newDepth;
        variance = newVariance;
    }
    void process_block(float* left, float* right);

    int dryTime();
    int wetTime();

    float rate{0.f}, depth{0.f}, variance{0.f};
    float mix_target{0.f}, power{0.f};
    SmoothedValue<float, ValueSmoothingTypes::Linear> mix_smoother{0.f};
    SmoothedValue<float, ValueSmoothingTypes::Linear> power_smoothers[2]{
        SmoothedValue<float, ValueSmoothingTypes::Linear>{0.f},
        SmoothedValue<float, ValueSmoothingTypes::Linear>{0.f}};
    SmoothedLowpass lowpass[2];
    UniformSource random_0_2, random_0_1;
    int samples_until_change{1000};
    bool crinkled{false};
    int sample_counter{0};
    float sample_rate{44100.f};

  private:
    int timeBetween(double startFactor, double endFactor, float v);
};

class DegradeProcessor {
  public:
    static constexpr int block_size = 8;

    struct Noise {
        float gain{0.f}, previous_gain{0.f};
        UniformSource source;
    };

    DegradeProcessor();
    explicit DegradeProcessor(uint32_t seed);

    void prepareToPlay(double sampleRate, int blockSize);
    void set_params(float depth, float amount, float variance);
    void process_block(float* left, float* right);

    Noise noise[2];
    SmoothedLowpass lowpass[2];
    vlk::effects::core::BlockRamp gain_ramp;
    UniformSource random_source;
    float sample_rate{44100.f};
};

}  // namespace kestdsp
