#pragma once
// Grendl: three operators combined by one of eleven algorithms into a shape that repeats once per
// cycle, with tempo or clock, speed steps, reset, one-shot and preset files kept by a background
// task.
#include "common/OnePoleSlew.hpp"
#include "common/Seqlocked.hpp"
#include "common/SharedPath.hpp"
#include "shapes/CombineEngine.hpp"
#include "shapes/CycleSpeed.hpp"
#include "common/DialogHandle.hpp"
#include "shapes/FrameExchange.hpp"
#include "shapes/GrendlPresets.hpp"
#include "common/Settings.hpp"
#include "common/Timebase.hpp"

#include <DevaZazivi/AsyncThread.hpp>
#include <rack.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

/** What the screens show, published every 2048 samples. */
struct GrendlFrame {
    shapes::CombineControls controls;
    shapes::CombineEngine engine;
    double cycleStart = 0.0;
    int32_t treat = 0;
    bool traces[3] = {true, true, true};
    float history[4][256] = {};  // main, then the three operators' scaled values (Input-wave traces)
    float bpm = 120.f;
    int32_t appliedSpeed = 0;
    int32_t speed = 0;
    int32_t appliedAlgorithm = 0;
    int32_t pendingAlgorithm = -1;
    int32_t requestedRatio[3] = {3, 3, 3};
    bool hideZeroLevel = false;
    float phase = 0.f;
};

struct Grendl : rack::engine::Module {
    // Per operator k the parameter block starts at 8k, the input block at 4k.
    enum ParamIds {
        RATIO_PARAM = 0,
        WAVE_PARAM = 1,
        SHAPE_PARAM = 2,
        PHASE_PARAM = 3,
        LEVEL_PARAM = 4,
        SHAPE_CV_PARAM = 5,
        PHASE_CV_PARAM = 6,
        LEVEL_CV_PARAM = 7,
        NEXT_ALGORITHM_PARAM = 24,
        SPARE_PARAM,
        PREV_PRESET_PARAM,
        NEXT_PRESET_PARAM,
        TEMPO_PARAM,
        RESET_PARAM,
        TRACE_PARAM,
        HALF_SPEED_PARAM = 33,
        DOUBLE_SPEED_PARAM,
        SPEED_X1_PARAM,
        PREV_ALGORITHM_PARAM,
        SAVE_PRESET_PARAM,
        DELETE_PRESET_PARAM,
        NUM_PARAMS
    };
    enum InputIds {
        RATIO_INPUT = 0,
        SHAPE_INPUT = 1,
        PHASE_INPUT = 2,
        LEVEL_INPUT = 3,
        ALGORITHM_INPUT = 12,
        CLOCK_INPUT,
        RESET_INPUT,
        HALF_SPEED_INPUT,
        DOUBLE_SPEED_INPUT,
        NUM_INPUTS
    };
    enum OutputIds { MAIN_OUTPUT, INVERTED_OUTPUT, END_OF_CYCLE_OUTPUT, OPERATOR_OUTPUT, NUM_OUTPUTS = 6 };
    enum LightIds { OPERATOR_LIGHT = 0, TRACE_LIGHT = 9, NUM_LIGHTS = 12 };

    static constexpr float kWaveColors[shapes::kWaveCount][3] = {
        {0.f, 1.f, 0.25f},  {1.f, 0.9f, 0.f},  {0.1f, 0.4f, 1.f},     {0.6f, 0.2f, 1.f},
        {1.f, 0.1f, 0.1f},  {1.f, 0.5f, 0.f},  {1.f, 1.f, 1.f},       {0.6f, 0.85f, 1.f},
        {1.f, 0.55f, 0.6f}, {0.f, 1.f, 0.85f}, {0.45f, 0.45f, 0.45f}, {1.f, 0.f, 1.f}};

    struct AlgorithmQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
    };
    struct OperatorParamQuantity : rack::engine::ParamQuantity {
        std::string getLabel() override;
        std::string getUnit() override;
        std::string getDisplayValueString() override;
        void setDisplayValueString(std::string s) override;
        shapes::Wave wave();
    };

    shapeui::Settings settings;
    std::array<std::atomic<int32_t>, 3> waves;
    std::atomic<int32_t> algorithm{0};
    std::array<std::atomic<uint32_t>, 3> loopSeeds;
    // Options the menu writes and the audio thread reads at its next sample or control step.
    std::atomic<bool> newLoopOnReset{true};
    std::atomic<bool> oneShot{false};
    std::atomic<int32_t> idleOutput{2};
    std::atomic<bool> algorithmAtCycleEnd{false};
    std::atomic<bool> speedRatioAtCycleEnd{true};
    std::atomic<bool> resetOnPulse{true};
    std::atomic<bool> hideZeroLevelTraces{false};

    bool oneShotEntered = false;
    bool oneShotIdle = false;
    double idleFirst = 0.0, idleLast = 0.0;
    int32_t appliedAlgorithm = 0;
    int32_t requestedAlgorithm = 0;
    int32_t appliedRatio[3] = {3, 3, 3};
    int32_t requestedRatio[3] = {3, 3, 3};
    shapes::Timebase timebase;
    shapes::CycleSpeed cycleSpeed;
    bool speedNow = false;
    shapes::CombineEngine engine;

    // Controls replaced from outside the audio thread (preset, reset, saved state).
    std::atomic<uint8_t> controlsChanged{0};
    std::atomic<uint8_t> controlsPosted{0};
    std::atomic<uint8_t> reloaded{0};

    // Requests to the file worker.
    std::atomic<int32_t> presetStepRequests{0};
    std::atomic<int32_t> saveRequests{0};
    std::atomic<int32_t> deleteRequests{0};
    std::atomic<uint8_t> restoreRequest{0};
    std::atomic<int32_t> dialogRequest{0};
    std::atomic<uint8_t> rescanRequest{0};
    std::atomic<uint8_t> controlsStale{0};
    // The load request the worker posts and the audio thread applies.
    std::atomic<int32_t> loadPending{0};
    std::string loadName, loadFile;
    shapes::CombineControls loadControls;
    bool loadHasSeeds = false;
    uint32_t loadSeeds[3] = {};
    // The knobs as the audio thread last read them, handed to the worker: the host writes the
    // parameters (restoring a patch, for one) from its own thread without a hand-off, so the
    // worker never reads them itself, and does nothing until the first hand-off.
    copperlad::Seqlocked<shapes::CombineControls> knobControls;
    // The save dialog's answer, handed to the worker.
    std::atomic<int32_t> savePathState{0};
    std::string savePath;

    copperlad::SharedPath<1023> presetFolder;
    copperlad::SharedPath<255> presetName;
    copperlad::SharedPath<255> presetTitle;
    // Status texts of the file work: 26 characters, shown for 3 seconds.
    copperlad::SharedPath<26> statusText;
    std::atomic<double> statusUntil{0.0};

    shapes::FramePair<GrendlFrame> frames;

    DevaZazivi::AsyncThread fileThread;

    Grendl();
    ~Grendl() override;
    void process(const ProcessArgs& args) override;
    void evaluate(double position, bool boundary);
    void applyControls(const shapes::CombineControls& c);
    void showMessage(const std::string& text);
    void onSampleRateChange(const SampleRateChangeEvent& e) override;
    void onReset(const ResetEvent& e) override;
    void onRandomize(const RandomizeEvent& e) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;

    /** The panel side of the frame exchange: a consistent copy of the newest frame, or false. */
    bool copyFrame(GrendlFrame& out) const;
    /** The status text while it is shown, else empty. */
    std::string status() const;
    /** The controls as the parameters and options give them now (rounded ratios, no CV); read on
     * the audio thread only. */
    shapes::CombineControls currentControls();

    // File worker (one pass per run of the background task).
    void serviceFiles();
    std::string folderInUse();
    void scanPresets();
    int matchingPreset();
    void loadListed(const shapes::PresetEntry& entry);
    void stepPreset(int delta);
    void quickSave();
    void saveAs();
    void saveTo(std::string path, bool fromDialog);
    void deletePress();
    void restoreFactory();
    const std::vector<shapes::PresetEntry>& listedPresets() const { return presets_; }

  private:
    struct Ramp {
        double value = 0.0, target = 0.0, step = 0.0;
        int32_t remaining = 0;
    };

    void applyLoadRequest();
    void raiseFileRequests();
    void followWaveKnobs();
    void readAlgorithmAndSpeedButtons();
    void updateSlews();
    /** The operators' controls with their CV, feedback or drift, before ratios and algorithm. */
    shapes::CombineControls modulatedControls(double x);
    /** Applies requested ratios and algorithm where the options allow; true when controls were
     * posted from outside the audio thread. */
    bool applyAlgorithmAndRatios(shapes::CombineControls& c, double x, bool boundary);
    void treatOutputs(const shapes::CombineControls& c, const shapes::CombineOutput& out, int32_t range,
                      double treated[4]) const;
    void rampToward(const double treated[4], int32_t range);
    void keepHistory(double x, const double treated[4], const shapes::CombineOutput& out,
                     const shapes::CombineControls& c);
    void newSeedsForLoopWaves();
    void setDefaults();
    void publishFrame(double position);
    void presetDialog(const std::string& folder, const std::string& defaultName);

    int32_t controlCountdown_ = 0;
    bool firstControl_ = true;
    Ramp ramps_[4];
    int32_t glideSamples_ = 0;
    copperlad::OnePoleSlew<double> slews_[4];
    float lastSlewMs_ = -1.f;
    shapes::EndPulse endPulse_;
    float operatorVolts_[3] = {};
    float sampleRate_ = 48000.f;
    int32_t lastWaveParam_[3] = {-1, -1, -1};
    bool forceZero_ = false;
    double cycleStart_ = 0.0;
    shapes::CombineControls shownControls_;
    float history_[4][256] = {};
    int32_t publishCountdown_ = 0;
    GrendlFrame scratch_;
    shapes::PressEdge saveEdge_, deleteEdge_, prevPresetEdge_, nextPresetEdge_, prevAlgoEdge_, nextAlgoEdge_;
    shapes::PressEdge halfButton_, doubleButton_, x1Button_, halfGate_, doubleGate_;

    /** The knobs of the latest hand-off; the previous ones when no copy could be made. */
    const shapes::CombineControls& handedControls();

    // Worker-only state.
    shapes::CombineControls workerControls_;
    std::vector<shapes::PresetEntry> presets_;
    std::string listedFolder_;
    shapes::CombineControls lastControls_;
    std::string armedDelete_;
    double armedUntil_ = 0.0;
    shapes::DialogHandle<Grendl> dialogHandle_{this};
};

extern rack::plugin::Model* modelGrendl;
