#pragma once
#include "common/ControlReaders.hpp"
#include "granular/RivorModule.hpp"

#include <atomic>

class Revvan : public RivorModule {
  public:
    enum ParamIds {
        SLICE_PARAM = HOLD_PARAM,
        TAP_PARAM = 2,
        TIME_PARAM,
        INTERVAL_PARAM,
        PITCH_PARAM,
        SHAPE_PARAM,
        FEEDBACK_PARAM,
        DRY_WET_PARAM,
        TIME_AMOUNT_PARAM,
        PITCH_AMOUNT_PARAM,
        SHAPE_AMOUNT_PARAM,
        FEEDBACK_AMOUNT_PARAM,
        DRY_WET_AMOUNT_PARAM,
        FILTER_PARAM,
        FILTER_AMOUNT_PARAM,
        REVERB_PARAM,
        REVERB_AMOUNT_PARAM,
        NUM_PARAMS
    };
    enum InputIds {
        TIME_CV_INPUT = 4,
        INTERVAL_CV_INPUT,
        PITCH_CV_INPUT,
        SHAPE_CV_INPUT,
        FEEDBACK_CV_INPUT,
        DRY_WET_CV_INPUT,
        FILTER_CV_INPUT,
        REVERB_CV_INPUT,
        NUM_INPUTS
    };
    enum OutputIds { NUM_OUTPUTS = 3 };
    enum LightIds { CLOCK_LIGHT = 4, NUM_LIGHTS };

    // The filter shown as its bipolar reading: "Off" in the dead zone, else the side and percent.
    struct FilterParamQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
    };

    Revvan();
    ~Revvan() override;

    void process(const ProcessArgs& args) override;
    void ReadControls(copperlad_rivor::BlockControls* controls) override;
    void onReset() override;

    std::atomic<bool> tempoSaved{false};
    bool tapPending = false;
    bool clockSeen = false;
    std::atomic<bool> clockPatched{false};
    std::atomic<uint8_t> clearTempoRequested{0};
    uint8_t tapButtonPrevious = 2;  // 2: not yet seen
    copperlad_rivor::KnobReader timeKnob, timeAmount;
    copperlad_rivor::CvReader timeCv;
    copperlad_rivor::KnobReader pitchKnob, pitchAmount;
    copperlad_rivor::CvReader pitchCv;
    copperlad_rivor::KnobReader shapeKnob, shapeAmount;
    copperlad_rivor::CvReader shapeCv;
    copperlad_rivor::KnobReader intervalKnob, filterKnob;
    copperlad_rivor::CvReader intervalCv, filterCv, feedbackCv, dryWetCv, reverbCv;
    float lastTime = -1.0f;
    float lastInterval = -1.0f;
    float lastTimeAmount = -1.0f;
    uint8_t gatePrevious = 2;
    float gateLight = 0.0f;
};

extern rack::plugin::Model* modelRevvan;
