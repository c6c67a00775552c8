#pragma once
// Aubrel: a cycle shape generator playing one recipe shape per cycle, with a variation walk, five
// transforms, each with CV and attenuverter, tempo or clock, speed steps, reset and one-shot.
#include "common/OnePoleSlew.hpp"
#include "shapes/AubrelEngine.hpp"
#include "shapes/CycleSpeed.hpp"
#include "shapes/FrameExchange.hpp"
#include "common/Settings.hpp"
#include "common/Timebase.hpp"

#include <rack.hpp>

#include <array>
#include <atomic>
#include <cstdint>

/** What the screen shows of the module, published every 2048 samples. */
struct AubrelFrame {
    shapes::AubrelEngine engine;
    int32_t treat = 0;
    int32_t range = 0;
    int32_t pendingShape = -1;
    float variation = 0.5f;
    float bpm = 120.f;
    int32_t appliedSpeed = 0;
    int32_t speed = 0;
};

struct Aubrel : rack::engine::Module {
    enum ParamIds {
        VARIATION_PARAM,
        SHAPE_PARAM,
        PREV_SHAPE_PARAM,
        NEXT_SHAPE_PARAM,
        VARIATION_AMOUNT_PARAM,
        TIMING_PARAM,
        LIFT_PARAM,
        SYMMETRY_PARAM,
        TILT_PARAM,
        DRIFT_PARAM,
        TIMING_AMOUNT_PARAM,
        LIFT_AMOUNT_PARAM,
        SYMMETRY_AMOUNT_PARAM,
        TILT_AMOUNT_PARAM,
        DRIFT_AMOUNT_PARAM,
        TEMPO_PARAM,
        RESET_PARAM,
        HALF_SPEED_PARAM,
        DOUBLE_SPEED_PARAM,
        SPEED_X1_PARAM,
        NUM_PARAMS
    };
    enum InputIds {
        VARIATION_INPUT,
        SHAPE_INPUT,
        TIMING_INPUT,
        LIFT_INPUT,
        SYMMETRY_INPUT,
        TILT_INPUT,
        DRIFT_INPUT,
        CLOCK_INPUT,
        RESET_INPUT,
        HALF_SPEED_INPUT,
        DOUBLE_SPEED_INPUT,
        NUM_INPUTS
    };
    enum OutputIds { MAIN_OUTPUT, UNUSED_OUTPUT, END_OF_CYCLE_OUTPUT, NUM_OUTPUTS };

    /** One CV-controlled knob: knob, CV input, amount, limits, fallback, unipolar, smooth. */
    struct Trimmed {
        int knob, input, amount;
        double min, max, fallback;
        bool unipolar, smooth;
    };
    static const std::array<Trimmed, 6> kTrimmed;

    /** The shape buttons' tooltip: the name of the shape a press would select. */
    struct ShapeQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
    };

    shapeui::Settings settings;
    // Options the menu writes and the audio thread reads at its next sample or control step.
    std::atomic<bool> cvPerCycle{false};
    std::atomic<bool> shapeAtCycleEnd{false};
    std::atomic<bool> speedAtCycleEnd{true};
    std::atomic<bool> resetOnPulse{true};
    std::atomic<bool> oneShot{false};
    std::atomic<int32_t> idleOutput{2};

    int32_t latchedShape = 0;
    int32_t currentShape = 0;
    shapes::Timebase timebase;
    shapes::CycleSpeed cycleSpeed;
    bool speedImmediate = false;
    bool oneShotEntered = false;
    bool oneShotIdle = false;
    double idleFirst = 0.0;
    double idleLast = 0.0;
    shapes::AubrelEngine engine;

    shapes::FramePair<AubrelFrame> frames;
    std::atomic<float> screenPhase{0.f};

    Aubrel();
    void process(const ProcessArgs& args) override;
    void evaluate(double position, bool boundary);
    double control(int i, double position, bool boundary);
    void onSampleRateChange(const SampleRateChangeEvent& e) override;
    void onReset(const ResetEvent& e) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;

    /** The panel side of the frame exchange: a consistent copy of the newest frame, or false when
     * none could be taken (a write came in between). */
    bool copyFrame(AubrelFrame& out) const;

  private:
    void publishFrame();
    void setDefaultOptions();

    int32_t controlCountdown_ = 0;
    bool controlled_ = false;
    double rampCurrent_ = 0.0, rampTarget_ = 0.0, rampStep_ = 0.0;
    int32_t rampLeft_ = 0;
    bool rampStarted_ = false;
    copperlad::OnePoleSlew<double> slew_;
    float sampleRate_ = 48000.f;
    float slewMsUsed_ = -1.f;
    std::array<float, 6> heldCv_{};
    float feedbackVolts_ = 0.f;
    double displayVariation_ = 0.5;
    shapes::EndPulse endPulse_;
    shapes::PressEdge prevShape_, nextShape_, halfButton_, doubleButton_, x1Button_, halfGate_, doubleGate_;
    int32_t publishCountdown_ = 2048;
    AubrelFrame scratch_;  // built here, then copied into the free slot
};

extern rack::plugin::Model* modelAubrel;
