#pragma once
// Tune: a tuner showing note, octave, frequency and cents, a pitch voltage out and a scope
// synchronised to the measured frequency.
#include "plugin.hpp"
#include "tuner/FrequencyTracker.hpp"

#include <array>
#include <atomic>
#include <cstdint>

class Tune : public rack::engine::Module {
  public:
    enum ParamIds { SCOPE_WIDTH_PARAM, NUM_PARAMS };
    enum InputIds { AUDIO_INPUT, NUM_INPUTS };
    enum OutputIds { FREQUENCY_OUTPUT, AUDIO_OUTPUT, NUM_OUTPUTS };
    static constexpr int kScopeSize = 1024;
    static constexpr std::array<int32_t, 3> kSkipChoices = {0, 1, 3};

    Tune();
    void process(const ProcessArgs& args) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onSampleRateChange(const SampleRateChangeEvent& e) override;

    /** Menu and state loading set it; the audio thread hands it to the trackers at its next tick. */
    std::atomic<int32_t> analysisSkip{1};

    // Read by the screens while the audio thread writes them: each value is whole on its own,
    // and a scope drawn mid-sweep shows the old and new sweep side by side, as a scope does.
    std::atomic<float> displayFrequency{-1.f};
    std::array<std::atomic<float>, kScopeSize> scope{};

    const DualRangeTracker& trackers() const { return trackers_; }
    float cycles() const { return cycles_; }

  private:
    void configure(float sampleRate);
    void applySkip();
    void sweepScope(float x, float f);

    DualRangeTracker trackers_;
    float phase_ = 0.f;
    float phaseStep_ = 0.f;
    bool waiting_ = false;
    float sampleRate_ = 48000.f;
    int32_t tickCounter_ = 0;
    bool connected_ = false;
    float cycles_ = 2.f;
    float previousSample_ = 0.f;
    bool sweeping_ = false;
    float position_ = 0.f;
    int32_t lastIndex_ = 0;
};

/** Note name, octave and cents of a frequency, as the readout shows them. */
struct TuneNote {
    const char* name;
    int octave;
    int cents;
    float note;  // unrounded MIDI note
    int nearest;
    static TuneNote of(float frequency);
};

extern rack::plugin::Model* modelTune;
