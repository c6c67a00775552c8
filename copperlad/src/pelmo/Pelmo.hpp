#pragma once
#include "pelmo/WavetableVoice.hpp"
#include "plugin.hpp"

#include <atomic>

// Pelmo: a wavetable oscillator scanning twelve banks of sixteen single-cycle waves.
class Pelmo : public rack::engine::Module {
  public:
    enum ParamIds {
        PITCH_PARAM,
        POSITION_PARAM,
        POSITION_AMOUNT_PARAM,
        BANK_PARAM,
        BANK_AMOUNT_PARAM,
        NUM_PARAMS
    };
    enum InputIds { PITCH_INPUT, BANK_INPUT, POSITION_INPUT, NUM_INPUTS };
    enum OutputIds { AUDIO_OUTPUT, NUM_OUTPUTS };

    Pelmo();
    ~Pelmo() override;
    void process(const ProcessArgs& args) override;
    void onSampleRateChange(const SampleRateChangeEvent& e) override;
    void onReset(const ResetEvent& e) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;

    copperlad_rivor::PelmoVoice voice;
    int bankCount = 12;
    float bankHysteresis = 0.048f;
    float bankScale = 12.0f;
    float bankOffset = -0.5f;
    int bank = 0;
    float sampleRate = 48000.0f;
    std::atomic<int> oversampling{1};
    std::atomic<int> displayBank{0};
    std::atomic<float> displayPosition{0.0f};

  private:
    void resetBankState();
};

extern rack::plugin::Model* modelPelmo;
