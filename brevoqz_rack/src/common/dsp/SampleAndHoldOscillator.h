#pragma once
// Oscillator type 3: sample-and-hold noise locked to the pitch. Each voice holds a random level
// for Width of the period, then another for the rest; the jumps are band-limited impulses turned
// into steps by the leaky integrator. Correlation ties each level to the previous one.
#include <random>

#include "AbstractBlitOscillator.h"
#include "basic_blocks/dsp/MinimalStandardRandom.h"
#include "OscillatorCutFilters.h"

class SampleAndHoldOscillator : public AbstractBlitOscillator {
  public:
    enum Params {
        shn_correlation = 0,
        shn_width,
        shn_lowcut,
        shn_highcut,
        shn_sync,
        shn_unison_detune,
        shn_unison_voices
    };

    SampleAndHoldOscillator(BrevoStorage* storage, OscillatorStorage* slot, pdata* values);

    void init(float pitch, bool is_display = false, bool random_drift_start = true) override;
    void init_ctrltypes() override;
    void init_default_values() override;
    void process_block(float pitch, float drift = 0.f, bool stereo = false, bool FM = false,
                       float FMdepth = 0.f) override;
    void handleStreamingMismatches(int streamingRevision, int currentRevision) override;
    void applyFilter();

    // Uniform values in [-1, 1) from the plug-in's minimal-standard generator. Held inline: init
    // runs on the audio thread, where nothing may be allocated.
    struct NoiseSource {
        StorageRandom generator;
        std::uniform_real_distribution<float> distribution{-1.f, 1.f};
        void seed(uint32_t s) {
            generator.seed(s);
            distribution.reset();
        }
        float operator()() { return distribution(generator); }
    };

    OscillatorBlockRamp leak_ramp;
    OscillatorCutFilters cut;
    float last_value[max_unison]{};
    float width_latched[max_unison]{};
    float pitch{60};
    OnePoleSmoother<double> l_pw, l_correlation, l_sync;
    int id_correlation{0}, id_pw{0}, id_lowcut{0}, id_highcut{0}, id_sync{0}, id_detune{0};
    int fm_sample{0};
    float fm_rate_inverse{1};
    NoiseSource noise_source;

  private:
    template <bool FM>
    void convolute(int voice, bool stereo);
    void setTargets();
    float leakCoefficient() const;
    float value(int id) const { return paramValues[id].f; }
};
