#pragma once
// Mimoran: records a control voltage as steps, fits them to a tempo grid and a loop, and plays the
// resulting sequence against a trigger, an internal clock or its own durations, with a quantizer.
// Up to eight MimoranChick expanders to its right add edit channels. Sequences are kept in the
// patch and as JSON files that the module's background task lists, saves, deletes and steps.
#include "common/Seqlocked.hpp"
#include "common/SharedPath.hpp"
#include "recorders/RecordingAnalysis.hpp"
#include "recorders/ScreenText.hpp"
#include "recorders/StepDetector.hpp"
#include "recorders/StepPlayer.hpp"
#include "recorders/StepSequence.hpp"
#include "common/DialogHandle.hpp"
#include "common/Timebase.hpp"

#include <DevaZazivi/AsyncThread.hpp>
#include <DevaZazivi/FileDialogs.hpp>
#include <DevaZazivi/MenuUndoFilter.hpp>
#include <rack.hpp>

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace recorders {

/** The recording behind a sequence: the take's log with its gridded and raw readings. */
struct Sources {
    recorders::StepSequence gridSequence;
    recorders::StepSequence rawSequence;
    recorders::EventLog log;
    double logEnd = 0.0;
    bool valid = false;
};

struct SequenceSlot {
    recorders::StepSequence sequence;
    Sources sources;
};

/** What the audio thread publishes for the screen, the menu, the quantities and the worker. */
struct MimoranSnapshot {
    recorders::StepSequence sequence;
    int32_t sequenceVersion = 0;
    int32_t sourcesVersion = 0;
    int32_t playStep = 0;
    int32_t editStep = 0;
    std::array<int32_t, 64> slotSteps{};
    int32_t slotRows = 0;
    int32_t editCount = 0;
    int32_t lastEditor = -1;
    int32_t editMode = 1;
    int32_t clockSource = 2;
    int32_t activeLength = 0;
    int32_t direction = 0;
    float clockBpm = 120.f;
    float triggerBpm = 0.f;
    bool recording = false;
    bool busy = false;
    bool triggerConnected = false;
    bool canUndo = false;
    bool canRebuild = false;
    int32_t eventCount = 0;
    int32_t eventFirst = 0;
    int32_t eventShown = 0;
    std::array<float, 64> eventValues{};
    int32_t loopCount = 0;
    int32_t loopSteps = 0;
    int32_t recLoop = 0;
    int32_t loopValueCount = 0;
    std::array<float, 256> loopValues{};
};

/** The read-only face of Mimoran for its screen. */
class MimoranView {
  public:
    virtual ~MimoranView() = default;
    virtual bool readSnapshot(MimoranSnapshot& out) = 0;
    virtual bool fixedScale(float& lo, float& hi) = 0;
    virtual bool colorBlindOn() const = 0;
    virtual bool readMessage(char* buffer, double now) = 0;
    virtual std::string sequenceTitle() = 0;
    virtual int alertCount() = 0;
};

namespace chick {
inline constexpr std::array<double, 8> kEditSpans = {0.0, 0.5, 1.0, 2.0, 3.0, 5.0, 7.0, 10.0};
/** The colour of an expander's channel (0..7) on the screens. */
NVGcolor color(int column);
}  // namespace chick

/** One knob that edits steps: the module's own Edit knob or an expander channel. */
struct EditCursor {
    double reference = 0.0;
    bool held = false;
    int32_t holdMode = 0;
    double holdTime = 0.0;
    double target = 0.0;
    double resyncTime = 0.0;
    bool cvConnected = false;
    int32_t boundStep = -1;
};

struct SequenceEntry {
    std::string stem;
    std::string fileName;
    recorders::StepSequence sequence;
};

struct MimoranChick;

struct Mimoran : rack::engine::Module, MenuUndoFilter, MimoranView {
    enum ParamIds {
        LENGTH_PARAM,
        SELECT_PARAM,
        EDIT_PARAM,
        TEMPO_PARAM,
        SHIFT_RIGHT_PARAM,
        RECORD_PARAM,
        DIRECTION_PARAM,
        RESET_PARAM,
        STEP_TRIGGER_PARAM,
        ADD_PARAM,
        NEXT_PARAM,
        SAVE_PARAM,
        PREVIOUS_PARAM,
        SHIFT_LEFT_PARAM,
        DELETE_PARAM,
        NUM_PARAMS
    };
    enum InputIds {
        CV_INPUT,
        TRIGGER_INPUT,
        RECORD_INPUT,
        RESET_INPUT,
        DIRECTION_INPUT,
        STEP_INPUT,
        LENGTH_INPUT,
        SELECT_INPUT,
        EDIT_INPUT,
        NUM_INPUTS
    };
    enum OutputIds { TRIGGER_OUTPUT, MAIN_OUTPUT, NUM_OUTPUTS };
    enum LightIds { RECORD_LIGHT, DIR_RED_LIGHT, DIR_GREEN_LIGHT, DIR_BLUE_LIGHT, NUM_LIGHTS };

    static constexpr size_t kMessageChars = 24;
    static constexpr int kChannels = 64;
    static constexpr float kNoTypedValue = 1.0e9f;

    struct StepsQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
        void setDisplayValueString(std::string s) override;
    };
    struct DirQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
        std::string getString() override;
    };
    struct EditQuantity : rack::engine::ParamQuantity {
        std::string getDisplayValueString() override;
        void setDisplayValueString(std::string s) override;
        void reset() override;
    };

    // Settings: the menu and the state write them, the audio thread reads them.
    std::atomic<int32_t> recordButtons{0};
    std::atomic<int32_t> editMode{1};
    std::atomic<bool> detectLoops{true};
    std::atomic<bool> rescaleDisplay{true};
    std::atomic<int32_t> editRange{3};
    std::atomic<bool> stopAtLoop{false};
    std::atomic<bool> shiftWithinLength{true};
    std::atomic<int32_t> quantizeScale{0};
    std::atomic<int32_t> quantizeRoot{0};
    std::atomic<bool> lockSteps{false};
    std::atomic<bool> oneShot{false};
    std::atomic<bool> stepWaits{true};
    std::atomic<int32_t> idleOutput{2};
    std::atomic<bool> detect{true};
    std::atomic<bool> colorBlind{false};
    std::atomic<int32_t> stepsPerBar{16};
    std::atomic<int32_t> threshold{3};
    std::atomic<int32_t> slew{0};
    std::atomic<int32_t> dir{0};

    // Sequence slots (audio thread).
    SequenceSlot current;
    SequenceSlot undoSlot;
    bool canUndo = false;

    // Recording (audio thread).
    bool recording = false;
    int32_t clockSource = 2;
    recorders::EventLog log;
    recorders::StepDetector detector;
    double recordTime = 0.0;
    bool stoppedByFull = false;
    bool busy = false;
    bool handoffPending = false;
    double takeEnd = 0.0;
    bool rewindPending = false;
    int32_t takeCounter = 0;

    // Analysis hand-over to the worker.
    std::atomic<int32_t> analysisState{0};
    recorders::EventLog analysisLog;
    double analysisEnd = 0.0;
    recorders::Analysis analysis;
    std::atomic<int32_t> loopCheckState{0};
    recorders::EventLog loopCheckLog;
    double loopCheckEnd = 0.0;
    recorders::Analysis loopCheck;
    int32_t loopCheckTake = 0;
    double nextCheckTime = 0.0;
    int32_t checkedCount = 0;
    int32_t candidateLength = 0;
    int32_t candidateSteps = 0;
    int32_t confirmedLength = 0;
    int32_t loopSteps = 0;
    int32_t loopCount = 0;
    recorders::StepSequence loopPreview;

    // Playback (audio thread).
    shapes::Timebase timebase;
    recorders::ClockTicker ticker;
    recorders::StepPlayer player;
    int32_t addressedStep = -1;
    int32_t activeLength = 0;

    // Requests and mailboxes.
    std::atomic<bool> undoRequested{false};
    std::atomic<int32_t> rebuildRequest{0};
    std::atomic<int32_t> stepRequests{0};
    std::atomic<int32_t> saveRequests{0};
    std::atomic<int32_t> deleteRequests{0};
    std::atomic<bool> scanRequested{true};
    std::atomic<bool> saveAsRequested{false};
    std::atomic<int32_t> loadState{0};
    SequenceSlot loadSlot;
    bool loadHasSources = false;
    bool loadSavesUndo = false;
    bool loadClearsUndo = false;
    bool loadSetsFullLength = false;  // a stepped-to sequence plays all its steps
    std::atomic<int32_t> outcomeCode{0};
    std::atomic<int32_t> outcomeLoop{0};
    std::atomic<int32_t> outcomeSwing{50};
    std::atomic<int32_t> outcomeCount{0};
    std::atomic<int32_t> alerts{0};
    std::atomic<int32_t> sequenceVersion{0};
    int32_t sourcesVersion = 0;
    bool dirty = true;

    // Editing (audio thread, Mimoran::edit).
    EditCursor mainCursor;
    std::array<EditCursor, kChannels> channels{};
    int32_t editStep = 0;
    int32_t selectLength = -1;
    int32_t seenEditMode = 1;
    int32_t lengthSeen = -1;
    std::array<uint8_t, recorders::kMaxSteps> owner{};
    std::atomic<float> typedVolts{kNoTypedValue};
    std::atomic<bool> restoreFlag{false};
    int32_t editCount = 0;
    int32_t lastEditor = -1;
    std::array<MimoranChick*, 8> chain{};
    int32_t chainCount = 0;

    // Published state.
    copperlad::Seqlocked<MimoranSnapshot> published;
    copperlad::Seqlocked<Sources> publishedSources;
    MimoranSnapshot scratchSnapshot;  // interface thread
    recorders::StatusLine<kMessageChars> message;

    // File worker (MimoranWorker.cpp).
    std::atomic<int32_t> dialogState{0};
    std::string dialogPath;
    copperlad::SharedFolder folderPath;
    copperlad::SharedName loadedName;
    copperlad::SharedName titleName;
    std::vector<SequenceEntry> sequenceList;
    std::string listedFolder;
    std::string deleteArmedName;
    double deleteDeadline = 0.0;
    bool titleDirty = true;
    int32_t titleSeenRevision = -1;
    int32_t titleSeenLength = -1;
    int32_t outcomeSeen = 0;
    MimoranSnapshot workerSnapshot;
    bool workerSnapshotTaken = false;
    recorders::StepSequence workerSequence;

    Mimoran();
    ~Mimoran() override;

    void process(const ProcessArgs& args) override;
    void fromJson(json_t* root) override;
    json_t* dataToJson() override;
    void dataFromJson(json_t* root) override;
    void onReset(const ResetEvent& e) override;
    void filterMenuUndoJson(json_t* moduleJ) override;

    bool readSnapshot(MimoranSnapshot& out) override { return published.read(out); }
    bool fixedScale(float& lo, float& hi) override;
    bool colorBlindOn() const override { return colorBlind.load(); }
    bool readMessage(char* buffer, double now) override;
    std::string sequenceTitle() override { return titleName.get(); }
    int alertCount() override { return alerts.load(); }

    void showMessage(const std::string& text) { message.show(text); }
    void postStatus(int32_t code, int32_t loop, int32_t swing);
    void sequenceReplaced(bool publishSources);
    void updateLength();
    /** The edit range of the module, volts. */
    void editSpan(double& lo, double& hi) const;

    // Editing (control block).
    /** One editing tick; with `resyncOnly` the knobs are only followed (recording, analysing). */
    void edit(double dt, bool resyncOnly = false);
    bool typeCursor(EditCursor& cursor, int step, float volts, int mode, double lo, double hi);
    bool jumpCursor(EditCursor& cursor, int step, int mode, double lo, double hi, double dt);
    void endHolds();

    // Sequence JSON (MimoranFiles.cpp).
    static void sequenceToJson(json_t* object, const recorders::StepSequence& seq);
    static std::vector<double> readArray(const json_t* object, const char* key, size_t limit);
    static void parseSequence(const json_t* object, recorders::StepSequence& seq);
    /** The file text of a sequence; empty when the dumper gives none. */
    static std::string sequenceFileText(const recorders::StepSequence& seq);

    // Worker (MimoranWorker.cpp).
    void workerPass();
    void serviceSequences();
    std::string sequenceFolder();
    void scanSequences();
    void saveTo(std::string path, bool fromDialog);
    void quickSave();
    void saveAs();
    void deletePress();
    void stepSequence(int direction);
    bool savedForm(recorders::StepSequence& out);
    int matchingSequence(const recorders::StepSequence& seq);
    void onDialogPath(char* path);

  private:
    bool takeWorkerSnapshot();
    bool workerBusy();
    void showOutcome();
    void refreshTitle();
    void postLoad(const SequenceSlot& slot, bool hasSources, bool savesUndo, bool clearsUndo);

    void takeLoad();
    void adoptAnalysis();
    void adoptLoopCheck();
    void startRecording(float cv);
    void stopRecording();
    /** What one sample's inputs, buttons and clock give the steps of process. */
    struct SampleFrame {
        double dt = 0.0;
        bool locked = false;
        float cv = 0.f;
        bool triggerConnected = false, triggerEdge = false;
        bool recordRise = false, recordFall = false, resetEdge = false;
        int direction = 0;
        double bpm = 120.0;
        bool tick = false, tickerReset = false, logged = false;
        int length = 0;
    };
    /** A button's press, ignored (and taken as held) during the lockout after construction. */
    static bool pressEdge(bool locked, bool down, bool& held);
    void takeHandOvers();
    void readInputs(SampleFrame& s);
    void noteTriggerInterval(double interval);
    void readButtons(const SampleFrame& s);
    void readLevels(SampleFrame& s);
    void runRecordingAndTicker(SampleFrame& s);
    void handOffTake();
    void checkForLoops();
    float pulseOut(bool start, double dt);
    void passThrough(const SampleFrame& s);
    recorders::PlayerInput playerInput(const SampleFrame& s);
    void play(const SampleFrame& s);
    void controlBlock(const SampleFrame& s);
    /** What one control block's editing works with. */
    struct EditFrame {
        double dt = 0.0;
        double lo = 0.0, hi = 0.0;
        int mode = 0, len = 0;
        bool locked = false, editCv = false, mainResyncTime = false;
        bool shiftLeft = false, shiftRight = false, stepTrigger = false;
    };
    /** An expander channel's resync and range for this block. */
    struct ChannelRead {
        bool resync = false;
        double lo = 0.0, hi = 0.0;
    };
    ChannelRead refreshChannel(int i, const EditFrame& f);
    void resyncAllCursors(const EditFrame& f);
    void selectEditStep(int len);
    void assignOwners(int len);
    void editWithOwnKnob(const EditFrame& f, bool mainResync);
    void editWithChannels(const EditFrame& f);
    void shiftOrToggle(const EditFrame& f);
    void scanChain();
    void publish();
    void setDirLight(int direction);
    int effectiveDirection() const;
    void resyncCursor(EditCursor& c, int step);
    void releaseHold(EditCursor& c, int step);

    static constexpr uint8_t kOwnKnob = 255;

    bool triggerHigh_ = false, recordGateHigh_ = false, resetInputHigh_ = false;
    bool stopAtLoopPending_ = false;
    double lockout_ = 0.25;
    bool recordLevel_ = true, resetLevel_ = true;
    bool directionHeld_ = true, previousHeld_ = true, nextHeld_ = true, saveHeld_ = true, deleteHeld_ = true;
    bool addHeld_ = true, shiftLeftHeld_ = true, shiftRightHeld_ = true, stepTriggerHeld_ = true;
    bool triggerWasConnected_ = false;
    double sinceEdge_ = 0.0;
    bool haveEdge_ = false;
    std::array<double, 4> intervals_{};
    int32_t intervalCount_ = 0;
    int32_t intervalNext_ = 0;
    float triggerBpm_ = 0.f;
    double pulseTimer_ = 0.0;
    int32_t lockStep_ = -1;
    float lockValue_ = 0.f;
    int32_t blockCounter_ = 0;
    int32_t blocksSincePublish_ = 0;
    bool editCvWasConnected_ = false;
    int32_t playStep_ = 0;
    MimoranSnapshot publishScratch_;
    // The interface thread's last consistent copies, written into the state when a read fails.
    recorders::StepSequence lastGoodSequence_;
    Sources lastGoodSources_;

    shapes::DialogHandle<Mimoran> dialogHandle_{this};

  public:
    /** Last member: the task stops before anything it uses is torn down. */
    DevaZazivi::AsyncThread fileThread;
};

bool mimoranEditText(rack::engine::Module* module, double knob, double span, std::string& text);
bool mimoranKnobForVolts(rack::engine::Module* module, float volts, double span, double& knob);

/** The highest "sequence N.json" of a folder listing plus one, as "Sequence %03d.json". */
std::string nextSequenceName(const std::vector<std::string>& names);

}  // namespace recorders

extern rack::plugin::Model* modelMimoran;
