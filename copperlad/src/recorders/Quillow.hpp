#pragma once
// Quillow: a gesture loop recorder. It records a control voltage (the Gesture knob or the CV input)
// into a take, plays it back looped or once, synced to the bar clock or free, and keeps takes in
// the patch and in WAV files that its background task reads and writes.
#include "common/Finite.hpp"
#include "common/Seqlocked.hpp"
#include "common/SharedPath.hpp"
#include "recorders/QuillowEngine.hpp"
#include "recorders/ScreenText.hpp"
#include "common/DialogHandle.hpp"
#include "common/Timebase.hpp"

#include <DevaZazivi/AsyncThread.hpp>
#include <DevaZazivi/FileDialogs.hpp>
#include <DevaZazivi/MenuUndoFilter.hpp>
#include <rack.hpp>

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace recorders {

/** What the screen draws, published by the audio thread every 2048 samples. */
struct QuillowFrame {
    static constexpr int kColumns = 256;
    std::array<float, kColumns> raw{};
    std::array<float, kColumns> shown{};
    float playhead = 0.f;
    bool recording = false;
    float rangeStart = 0.f;
    float rangeEnd = 0.f;
    int32_t state = 0;
    bool empty = true;
    bool sync = true;
    bool loop = true;
    bool reverse = false;
    bool cvInput = false;
    bool unipolar = false;
    float bars = 1.f;
    int32_t lengthIndex = 2;
    float seconds = 0.f;
    float tempo = 120.f;
    float speedRatio = 1.f;
    float smoothMs = 0.f;
    std::array<char, 64> name{};
    bool modified = false;
    bool pendingLoad = false;
};

/** A Schmitt trigger that starts neither low nor high, so a level present at start is no edge. */
struct QuillowGate {
    enum Level : int8_t { UNKNOWN = -1, LOW = 0, HIGH = 1 };
    Level level = UNKNOWN;
    /** True on a low-to-high transition. */
    bool process(float volts) {
        volts = copperlad::finiteOr0(volts);
        if (volts >= 1.f) {
            bool edge = level == LOW;
            level = HIGH;
            return edge;
        }
        if (volts <= 0.1f) level = LOW;
        return false;
    }
    bool high() const { return level == HIGH; }
};

struct Quillow : rack::engine::Module, MenuUndoFilter {
    enum ParamIds {
        GESTURE_PARAM,
        RECORD_PARAM,
        PUNCH_PARAM,
        LENGTH_PARAM,
        SPEED_PARAM,
        SMOOTH_PARAM,
        REVERSE_PARAM,
        TEMPO_PARAM,
        TRIGGER_PARAM,
        PREV_FILE_PARAM,
        SAVE_PARAM,
        NEXT_FILE_PARAM,
        TIME_PARAM,
        PLAY_PARAM,
        NUM_PARAMS
    };
    enum InputIds {
        RECORD_INPUT,
        PUNCH_INPUT,
        CV_INPUT,
        SPEED_INPUT,
        SMOOTH_INPUT,
        REVERSE_INPUT,
        CLOCK_INPUT,
        TRIGGER_INPUT,
        PREV_FILE_INPUT,
        NEXT_FILE_INPUT,
        NUM_INPUTS
    };
    enum OutputIds { END_OF_CYCLE_OUTPUT, MAIN_OUTPUT, NUM_OUTPUTS };
    enum LightIds { RECORD_LIGHT, PUNCH_LIGHT, REVERSE_LIGHT, NUM_LIGHTS };

    struct GestureQuantity : rack::engine::ParamQuantity {
        float getDisplayValue() override;
        void setDisplayValue(float displayValue) override;
    };
    struct SpeedQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
        void setDisplayValueString(std::string s) override;
    };
    struct SmoothQuantity : rack::engine::ParamQuantity {
        float getDisplayValue() override;
        void setDisplayValue(float displayValue) override;
    };

    static constexpr size_t kMessageChars = 18;

    // Settings: the menu writes them, `process` reads them.
    std::atomic<int32_t> knobRange{0};
    std::atomic<int32_t> recordButtons{0};
    std::atomic<int32_t> reverseButton{1};
    std::atomic<bool> reversed{false};
    std::atomic<int32_t> startOn{0};
    std::atomic<int32_t> idleOutput{2};
    std::atomic<int32_t> pulsesPerCycle{4};
    std::atomic<bool> fileAtCycleEnd{false};
    copperlad::SharedFolder folder;

    recorders::QuillowEngine engine;
    shapes::Timebase timebase;

    // Shared with the panel and the worker.
    copperlad::Seqlocked<QuillowFrame> frame;
    std::atomic<float> livePlayhead{0.f};
    std::atomic<int32_t> engineState{0};
    std::atomic<bool> recordingNow{false};
    std::atomic<int32_t> recordStarts{0};
    std::atomic<bool> limitReached{false};
    std::atomic<int32_t> stepRequests{0};
    std::atomic<int32_t> saveRequests{0};
    std::atomic<int32_t> takeGeneration{0};

    // File worker (see QuillowWorker.cpp).
    copperlad::SharedName defaultFolder;
    bool defaultResolved = false;
    std::string listedFolder;
    std::string listedFor;
    std::vector<std::string> fileList;
    std::atomic<bool> rescan{true};
    bool cycleEndLoad = false;
    int32_t cycleEndSwaps = 0;
    copperlad::SharedPath<63> cycleEndName;
    bool savePending = false;
    std::string savePath;
    std::string saveFolder;
    int32_t saveGeneration = 0;
    int32_t seenRecordings = 0;
    int32_t seenPunches = 0;
    int32_t seenRecordStarts = 0;
    std::atomic<int32_t> saveAsRequest{0};
    std::atomic<int32_t> dialogState{0};
    std::string dialogPath;
    bool dialogIsSave = false;
    recorders::StatusLine<kMessageChars> message;

    /** The take the patch gave, passed from the interface thread to the worker. */
    std::atomic<json_t*> patchTake{nullptr};

    Quillow();
    ~Quillow() override;

    void process(const ProcessArgs& args) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onSampleRateChange(const SampleRateChangeEvent& e) override;
    void onReset(const ResetEvent& e) override;
    void filterMenuUndoJson(json_t* moduleJ) override;

    static json_t* takeToJson(const recorders::Take& take);
    /** Fills `take` from a take object; false (the take then empty) when the object is bad. */
    static bool takeFromJson(const json_t* object, recorders::Take& take);

    void serviceFiles();
    std::string fileFolder();
    void showMessage(const std::string& text) { message.show(text); }
    void newTakeGeneration();
    /** Opens the host's file dialog; its answer reaches this module only while it exists. */
    void fileDialog(osdialog_file_action action, const std::string& startFolder, const char* defaultName);

    // Worker operations, run only by serviceFiles.
    void loadFile(const std::string& path);
    void saveAs();
    void startSave(const std::string& path, const std::string& folderPath);
    void stepFile(int count);

  private:
    recorders::QuillowControls readControls(const ProcessArgs& args);
    void publishFrame(const recorders::QuillowControls& c, const recorders::QuillowStep& st);
    void takePatchTake();
    void resolveDefaultFolder();
    /** Copy of the patch's take that dataToJson writes until the engine installed it. */
    json_t* pendingRestoredTake();

    QuillowGate recordTrigger_, punchTrigger_, reverseTrigger_, prevFileTrigger_, nextFileTrigger_;
    bool prevFileHeld_ = true, saveHeld_ = true, nextFileHeld_ = true, reverseHeld_ = true;
    double pulseTimer_ = 0.0;
    float blinkPhase_ = 0.f;
    int32_t lightDivider_ = 0;
    int32_t traceColumn_ = 0;
    int32_t prevState_ = 0;
    float recordStartPos_ = 0.f;
    // The frame being filled before it is published; a member so the audio thread's stack stays small.
    QuillowFrame nextFrame_{};
    std::array<float, QuillowFrame::kColumns> traceRaw_{};
    std::array<float, QuillowFrame::kColumns> traceShown_{};

    // The restored take, from the worker taking it out of `patchTake` until the engine installs it.
    std::mutex restoreMutex_;
    json_t* restoredTake_ = nullptr;
    int32_t restoreInstallMark_ = 0;

    shapes::DialogHandle<Quillow> dialogHandle_{this};

  public:
    /** Last member: the task stops before anything it uses is torn down. */
    DevaZazivi::AsyncThread fileThread;
};

std::string quillowSpeedText(double ratio);

}  // namespace recorders

extern rack::plugin::Model* modelQuillow;
