#pragma once
#include "common/ControlReaders.hpp"
#include "granular/RivorModule.hpp"
#include "granular/ScalePitchLock.hpp"

#include <atomic>

class Mottly : public RivorModule {
  public:
    enum ParamIds {
        FREEZE_PARAM = HOLD_PARAM,
        TIME_PARAM = 2,
        DENSITY_PARAM,
        PITCH_PARAM,
        SIZE_PARAM,
        SHAPE_PARAM,
        FEEDBACK_PARAM,
        REVERB_PARAM,
        DRY_WET_PARAM,
        TIME_AMOUNT_PARAM,
        PITCH_AMOUNT_PARAM,
        SIZE_AMOUNT_PARAM,
        SHAPE_AMOUNT_PARAM,
        FEEDBACK_AMOUNT_PARAM,
        REVERB_AMOUNT_PARAM,
        DRY_WET_AMOUNT_PARAM,
        SEED_PARAM,
        NUM_PARAMS
    };
    enum InputIds {
        TIME_CV_INPUT = 4,
        DENSITY_CV_INPUT,
        PITCH_CV_INPUT,
        SIZE_CV_INPUT,
        SHAPE_CV_INPUT,
        FEEDBACK_CV_INPUT,
        REVERB_CV_INPUT,
        DRY_WET_CV_INPUT,
        NUM_INPUTS
    };
    enum OutputIds { NUM_OUTPUTS = 3 };
    enum LightIds { GRAIN_LIGHT = 4, SEED_LIGHT, NUM_LIGHTS };

    Mottly();
    ~Mottly() override;

    void process(const ProcessArgs& args) override;
    void ReadControls(copperlad_rivor::BlockControls* controls) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onReset() override;

    bool seedLocked = true;
    bool seedPressed = false;
    float seedHoldTime = 0.0f;
    float seedBlinkPhase = 0.0f;
    uint8_t seedButtonPrevious = 2;  // 2: not yet seen
    std::atomic<int> pitchScale{0};
    std::atomic<int> pitchRoot{0};
    std::atomic<uint8_t> pitchLockChanged{1};
    copperlad_rivor::ScalePitchLock pitchLock;
    copperlad_rivor::KnobReader timeKnob, timeAmount;
    copperlad_rivor::CvReader timeCv;
    copperlad_rivor::KnobReader sizeKnob, sizeAmount;
    copperlad_rivor::CvReader sizeCv;
    copperlad_rivor::KnobReader shapeKnob, shapeAmount;
    copperlad_rivor::CvReader shapeCv;
    copperlad_rivor::KnobReader pitchKnob, pitchAmount;
    copperlad_rivor::CvReader pitchCv;
    copperlad_rivor::KnobReader densityKnob;
    copperlad_rivor::CvReader densityCv, feedbackCv, dryWetCv, reverbCv;
    uint8_t grainGatePrevious = 2;
    float grainLight = 0.0f;

  private:
    void processSeedButton(float sampleTime);
};

extern rack::plugin::Model* modelMottly;
