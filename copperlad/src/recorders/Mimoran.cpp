// Mimoran's audio side: recording, the hand-over of takes to the analysis, playback, the control
// block (expanders, length, Add, editing, lights, snapshot) and the module state.
#include "recorders/Mimoran.hpp"
#include "common/Finite.hpp"
#include "files/HostVolumes.hpp"

#include "common/ControlReaders.hpp"
#include "recorders/MimoranChick.hpp"
#include "common/PresetFolder.hpp"
#include "common/Settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace recorders {

using copperlad::clampVolts;
using copperlad::finiteOr0;

namespace {

constexpr std::array<const char*, 4> kDirectionNames = {"Forward", "Ping-pong", "Random", "Reverse"};
constexpr std::array<int32_t, 8> kStepsPerBar = {1, 2, 3, 4, 6, 8, 12, 16};

Mimoran* mimoranOf(rack::engine::Module* module) {
    return dynamic_cast<Mimoran*>(module);
}

/** Schmitt level: high from 1.0 V, low from 0.1 V; anything not finite is low. */
bool schmitt(bool& high, float volts) {
    if (!std::isfinite(volts) || volts <= 0.1f)
        high = false;
    else if (volts >= 1.f)
        high = true;
    return high;
}

int32_t integerIn(const json_t* value, int32_t low, int32_t high, int32_t fallback) {
    if (!json_is_integer(value)) return fallback;
    json_int_t v = json_integer_value(value);
    return v >= low && v <= high ? static_cast<int32_t>(v) : fallback;
}

bool booleanOr(const json_t* value, bool fallback) {
    return json_is_boolean(value) ? json_is_true(value) : fallback;
}

/** A whole number of a float that may come from a port: defined for NaN and any size. */
int32_t roundedIn(double v, int32_t low, int32_t high) {
    if (!(v >= low)) return low;
    if (v >= high) return high;
    return static_cast<int32_t>(std::lround(v));
}

int clampedLength(const recorders::StepSequence& seq) {
    return std::clamp(seq.length, 0, recorders::kMaxSteps);
}

void rangeOf(int32_t editRange, double& lo, double& hi) {
    switch (editRange) {
        case 0:
            lo = -5.0, hi = 5.0;
            break;
        case 1:
            lo = 0.0, hi = 10.0;
            break;
        case 2:
            lo = 0.0, hi = 5.0;
            break;
        default:
            lo = -10.0, hi = 10.0;
            break;
    }
}

}  // namespace

namespace chick {
NVGcolor color(int column) {
    static const std::array<NVGcolor, 8> palette = {
        nvgRGB(255, 153, 153), nvgRGB(255, 194, 138), nvgRGB(255, 236, 146), nvgRGB(176, 236, 156),
        nvgRGB(133, 236, 217), nvgRGB(203, 185, 255), nvgRGB(255, 159, 232), nvgRGB(255, 208, 212)};
    return palette[static_cast<size_t>(std::clamp(column, 0, 7))];
}
}  // namespace chick

// --- quantities ------------------------------------------------------------------------------

std::string Mimoran::StepsQuantity::getDisplayValueString() {
    Mimoran* m = mimoranOf(module);
    MimoranSnapshot s;
    if (!m || !m->readSnapshot(s)) return "no steps";
    const int len = clampedLength(s.sequence);
    if (len < 1) return "no steps";
    if (paramId == SELECT_PARAM)
        return rack::string::f("step %d of %d", std::clamp(s.editStep + 1, 1, len), len);
    return rack::string::f("%d of %d steps", std::clamp(s.activeLength, 1, len), len);
}

void Mimoran::StepsQuantity::setDisplayValueString(std::string text) {
    Mimoran* m = mimoranOf(module);
    MimoranSnapshot s;
    if (!m || !m->readSnapshot(s)) return;
    const int len = clampedLength(s.sequence);
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || len < 1) return;
    setValue(len == 1 ? 1.f : static_cast<float>(std::clamp((n - 1.0) / (len - 1.0), 0.0, 1.0)));
}

std::string Mimoran::DirQuantity::getDisplayValueString() {
    Mimoran* m = mimoranOf(module);
    MimoranSnapshot s;
    if (!m || !m->readSnapshot(s)) return "";
    return kDirectionNames[static_cast<size_t>(std::clamp(s.direction, 0, 3))];
}

std::string Mimoran::DirQuantity::getString() {
    return getDisplayValueString();
}

std::string Mimoran::EditQuantity::getDisplayValueString() {
    std::string text;
    if (mimoranEditText(module, getValue(), 0.0, text)) return text;
    return ParamQuantity::getDisplayValueString();
}

void Mimoran::EditQuantity::setDisplayValueString(std::string text) {
    char* end = nullptr;
    float volts = std::strtof(text.c_str(), &end);
    double knob = 0.0;
    if (end != text.c_str() && mimoranKnobForVolts(module, volts, 0.0, knob)) {
        setValue(static_cast<float>(knob));
        mimoranOf(module)->typedVolts = std::clamp(volts, -10.f, 10.f);
        return;
    }
    ParamQuantity::setDisplayValueString(text);
}

void Mimoran::EditQuantity::reset() {
    Mimoran* m = mimoranOf(module);
    if (m) m->restoreFlag = true;
    ParamQuantity::reset();
    if (m) m->restoreFlag = true;
}

namespace {

/** What the knob texts of Mimoran and its expanders work from: the range (the span, or the
 * module's own when 0), the edit mode and the published sequence, read into the module's scratch. */
struct EditContext {
    double lo, hi;
    int mode;
    const recorders::StepSequence* sequence;
};

EditContext editContextOf(Mimoran& m, double span) {
    EditContext c{};
    if (span > 0.0)
        c.lo = -span, c.hi = span;
    else
        m.editSpan(c.lo, c.hi);
    c.mode = std::clamp(m.editMode.load(), 0, 2);
    m.readSnapshot(m.scratchSnapshot);
    c.sequence = &m.scratchSnapshot.sequence;
    return c;
}

}  // namespace

bool mimoranEditText(rack::engine::Module* module, double knob, double span, std::string& text) {
    Mimoran* m = mimoranOf(module);
    if (!m) return false;
    const EditContext c = editContextOf(*m, span);
    text = rack::string::f("%+.3f V", recorders::valueForKnob(*c.sequence, knob, c.mode, c.lo, c.hi));
    return true;
}

bool mimoranKnobForVolts(rack::engine::Module* module, float volts, double span, double& knob) {
    Mimoran* m = mimoranOf(module);
    if (!m || !std::isfinite(volts)) return false;
    const EditContext c = editContextOf(*m, span);
    const recorders::StepSequence& seq = *c.sequence;
    const float snapped = recorders::valueForKnob(
        seq, recorders::knobForValue(seq, volts, c.mode, c.lo, c.hi), c.mode, c.lo, c.hi);
    knob = recorders::knobForValue(seq, snapped, c.mode, c.lo, c.hi);
    return true;
}

// --- construction ----------------------------------------------------------------------------

Mimoran::Mimoran() : fileThread(nullptr, [this] { workerPass(); }) {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, NUM_LIGHTS);
    auto steps = [this](int id, float def, const char* name) {
        auto* q = configParam<StepsQuantity>(id, 0.f, 1.f, def, name);
        q->randomizeEnabled = false;
    };
    steps(LENGTH_PARAM, 1.f, "Length");
    steps(SELECT_PARAM, 0.f, "Select");
    configParam<EditQuantity>(EDIT_PARAM, 0.f, 1.f, 0.5f, "Edit")->randomizeEnabled = false;
    shapeui::configBpm(this, TEMPO_PARAM);
    configButton(SHIFT_RIGHT_PARAM, "Shift right");
    configButton<copperlad_rivor::LitButtonQuantity<rack::engine::ParamQuantity>>(RECORD_PARAM, "Record")
        ->stateText = [this] {
        return std::string("Record: ") +
               (lights[RECORD_LIGHT].getBrightness() > 0.f ? "Recording" : "Stopped");
    };
    auto* dirQ = configParam<DirQuantity>(DIRECTION_PARAM, 0.f, 1.f, 0.f, "Direction");
    dirQ->randomizeEnabled = false;
    dirQ->snapEnabled = true;
    configButton(RESET_PARAM, "Reset");
    configButton(STEP_TRIGGER_PARAM, "Step trigger");
    configButton(ADD_PARAM, "Add");
    configButton(NEXT_PARAM, "Next sequence");
    configButton(SAVE_PARAM, "Save sequence");
    configButton(PREVIOUS_PARAM, "Previous sequence");
    configButton(SHIFT_LEFT_PARAM, "Shift left");
    configButton(DELETE_PARAM, "Delete saved sequence");

    const char* inputNames[NUM_INPUTS] = {"CV",      "Trigger in", "Record gate", "Reset",  "Direction CV",
                                          "Step CV", "Length CV",  "Select CV",   "Edit CV"};
    for (int i = 0; i < NUM_INPUTS; ++i) configInput(i, inputNames[i]);
    configOutput(TRIGGER_OUTPUT, "Trigger out");
    configOutput(MAIN_OUTPUT, "Main");

    current.sequence = recorders::defaultSequence();
    player.rngState = static_cast<uint32_t>(rack::random::u32());
    for (EditCursor& c : channels) c.target = c.reference = 0.5;
    mainCursor.target = mainCursor.reference = 0.5;
    lastGoodSequence_ = current.sequence;
    publishedSources.publish(current.sources);
    publish();
    outcomeSeen = outcomeCount.load();
    fileThread.start();
}

Mimoran::~Mimoran() {
    fileThread.stop();
    dialogHandle_.invalidate();
}

void Mimoran::editSpan(double& lo, double& hi) const {
    rangeOf(editRange.load(), lo, hi);
}

bool Mimoran::fixedScale(float& lo, float& hi) {
    if (rescaleDisplay.load()) return false;
    double l, h;
    editSpan(l, h);
    lo = static_cast<float>(l);
    hi = static_cast<float>(h);
    return true;
}

bool Mimoran::readMessage(char* buffer, double now) {
    std::string text = message.text();
    std::memset(buffer, 0, kMessageChars + 1);
    std::memcpy(buffer, text.data(), std::min(text.size(), kMessageChars));
    return message.showing(now);
}

void Mimoran::postStatus(int32_t code, int32_t loop, int32_t swing) {
    outcomeCode = code;
    outcomeLoop = loop;
    outcomeSwing = swing;
    outcomeCount.fetch_add(1);
}

void Mimoran::sequenceReplaced(bool publishSources) {
    player.clampTo(clampedLength(current.sequence));
    lockStep_ = -1;
    selectLength = -1;
    mainCursor.holdTime = 0.0;
    for (EditCursor& c : channels) c.holdTime = 0.0;
    if (publishSources) {
        ++sourcesVersion;
        publishedSources.publish(current.sources);
    }
    sequenceVersion.fetch_add(1);
    dirty = true;
}

int Mimoran::effectiveDirection() const {
    float cv = inputs[DIRECTION_INPUT].getVoltage();
    double steps = std::floor(std::clamp(static_cast<double>(finiteOr0(cv)), -10.0, 10.0) * 0.4);
    int d = (dir.load() + static_cast<int>(steps)) % 4;
    return d < 0 ? d + 4 : d;
}

void Mimoran::setDirLight(int direction) {
    static constexpr float colours[4][3] = {
        {0.f, 1.f, 0.f}, {1.f, 0.8f, 0.f}, {1.f, 1.f, 1.f}, {0.2f, 0.5f, 1.f}};
    for (int i = 0; i < 3; ++i) lights[DIR_RED_LIGHT + i].setBrightness(colours[direction][i]);
}

// --- audio -----------------------------------------------------------------------------------

void Mimoran::takeLoad() {
    int32_t ready = 2;
    if (!loadState.compare_exchange_strong(ready, 3)) return;
    const bool withSources = loadHasSources;
    // The Length knob belongs to the audio thread's side of the engine: the worker asks, this sets.
    if (loadSetsFullLength) params[LENGTH_PARAM].setValue(1.f);
    if (withSources) {
        if (loadSavesUndo) {
            undoSlot = current;
            canUndo = true;
        }
        current = loadSlot;
        if (loadClearsUndo) canUndo = false;
    } else {
        current.sequence = loadSlot.sequence;
    }
    loadState = 0;
    sequenceReplaced(withSources);
}

void Mimoran::adoptAnalysis() {
    busy = false;
    rewindPending = true;
    if (analysis.status == recorders::ANALYSIS_TOO_FEW) {
        postStatus(1, 0, 50);
        analysisState = 0;
        return;
    }
    undoSlot = current;
    canUndo = true;
    current.sequence = detectLoops.load() ? analysis.loopSequence : analysis.gridSequence;
    params[LENGTH_PARAM].setValue(1.f);
    current.sources.gridSequence = analysis.gridSequence;
    current.sources.rawSequence = analysis.rawSequence;
    current.sources.log = analysisLog;
    current.sources.logEnd = analysisEnd;
    current.sources.valid = true;
    if (clockSource == 2) {
        double t = current.sequence.tempoBpm;
        params[TEMPO_PARAM].setValue(
            static_cast<float>(shapeui::bpmOf(std::isfinite(t) && t > 0.0 ? t : 120.0)));
    }
    current.sequence.refBpm = shapeui::bpmOf(params[TEMPO_PARAM].getValue());
    const int32_t swing = static_cast<int32_t>(std::lround(analysis.fit.swing * 100.0));
    if (stoppedByFull)
        postStatus(2, 0, 50);
    else if (analysis.truncated)
        postStatus(3, 0, 50);
    else if (analysis.status == recorders::ANALYSIS_NO_GRID)
        postStatus(4, 0, 50);
    else if (detectLoops.load() && analysis.loopLength > 0)
        postStatus(5, analysis.loopLength, swing);
    else
        postStatus(6, 0, swing);
    analysisState = 0;
    sequenceReplaced(true);
}

void Mimoran::adoptLoopCheck() {
    const recorders::Analysis& a = loopCheck;
    const int32_t L = a.loopLength;
    const int32_t n = a.gridSteps;
    if (recording && loopCheckTake == takeCounter && detectLoops.load() &&
        a.status == recorders::ANALYSIS_GRID && L > 0) {
        if (L == candidateLength && L <= n - candidateSteps && n - a.loopStart >= 8 && L != confirmedLength) {
            const bool first = confirmedLength == 0;
            confirmedLength = L;
            loopPreview = a.loopSequence;
            loopSteps = L;
            ++loopCount;
            dirty = true;
            if (first && stopAtLoop.load()) stopAtLoopPending_ = true;
        } else if (L != candidateLength) {
            candidateLength = L;
            candidateSteps = n;
        }
    }
    loopCheckState = 0;
}

void Mimoran::startRecording(float cv) {
    clockSource = inputs[TRIGGER_INPUT].isConnected() ? 0 : (detect.load() ? 2 : 1);
    detector.slewMode = slew.load();
    detector.detectMode = clockSource == 2;
    detector.threshold = recorders::kThresholds[static_cast<size_t>(std::clamp(threshold.load(), 0, 4))];
    detector.start(log, cv, clockSource != 2);
    recording = true;
    stoppedByFull = false;
    stopAtLoopPending_ = false;
    recordTime = 0.0;
    ++takeCounter;
    nextCheckTime = 0.25;
    checkedCount = candidateLength = candidateSteps = confirmedLength = 0;
    dirty = true;
}

void Mimoran::stopRecording() {
    detector.stop(log);
    recording = false;
    busy = true;
    dirty = true;
    if (log.count == 0) {
        postStatus(1, 0, 50);
        rewindPending = true;
        busy = false;
        return;
    }
    takeEnd = recordTime;
    handoffPending = true;
}

void Mimoran::process(const ProcessArgs& args) {
    SampleFrame s;
    s.dt = args.sampleTime;
    takeHandOvers();
    if (lockout_ > 0.0) lockout_ -= s.dt;
    s.locked = lockout_ > 0.0;
    readInputs(s);
    readButtons(s);
    s.direction = effectiveDirection();
    readLevels(s);
    runRecordingAndTicker(s);
    if (s.logged && !s.triggerConnected) pulseTimer_ = 0.001;
    handOffTake();
    checkForLoops();
    if (clampedLength(current.sequence) != lengthSeen) updateLength();
    s.length = clampedLength(current.sequence);
    if (recording || busy)
        passThrough(s);
    else
        play(s);
    if (blockCounter_ == 0) controlBlock(s);
    blockCounter_ = (blockCounter_ + 1) % 32;
}

bool Mimoran::pressEdge(bool locked, bool down, bool& held) {
    const bool edge = !locked && down && !held;
    held = locked || down;
    return edge;
}

void Mimoran::takeHandOvers() {
    takeLoad();
    if (analysisState.load() == 2) adoptAnalysis();
    if (loopCheckState.load() == 2) adoptLoopCheck();
    if (recording || busy) return;
    if (undoRequested.exchange(false) && canUndo) {
        std::swap(current, undoSlot);
        sequenceReplaced(true);
    }
    const int32_t rebuild = rebuildRequest.exchange(0);
    if ((rebuild == 1 || rebuild == 2) && current.sources.valid) {
        undoSlot = current;
        canUndo = true;
        const double ref = current.sequence.refBpm;
        current.sequence = rebuild == 1 ? current.sources.gridSequence : current.sources.rawSequence;
        current.sequence.refBpm = ref;
        recorders::resetMatchingSet(current.sequence);
        sequenceReplaced(false);
    }
}

void Mimoran::readInputs(SampleFrame& s) {
    float cv = inputs[CV_INPUT].getVoltage();
    s.cv = clampVolts(cv);
    s.triggerConnected = inputs[TRIGGER_INPUT].isConnected();
    const bool wasHigh = triggerHigh_;
    s.triggerEdge = schmitt(triggerHigh_, inputs[TRIGGER_INPUT].getVoltage()) && !wasHigh;
    if (s.triggerConnected) {
        sinceEdge_ += s.dt;
        if (s.triggerEdge) {
            if (haveEdge_) noteTriggerInterval(sinceEdge_);
            haveEdge_ = true;
            sinceEdge_ = 0.0;
        }
    } else if (triggerWasConnected_) {
        intervalCount_ = intervalNext_ = 0;
        haveEdge_ = false;
        sinceEdge_ = 0.0;
    }
    triggerWasConnected_ = s.triggerConnected;
    triggerBpm_ = 0.f;
    if (intervalCount_ > 0) {
        double mean = 0.0;
        for (int i = 0; i < intervalCount_; ++i) mean += intervals_[static_cast<size_t>(i)];
        mean /= intervalCount_;
        if (mean > 0.0 && sinceEdge_ <= 2.0 * mean)
            triggerBpm_ = static_cast<float>(240.0 / (std::clamp(stepsPerBar.load(), 1, 16) * mean));
    }
}

void Mimoran::noteTriggerInterval(double interval) {
    double mean = 0.0;
    for (int i = 0; i < intervalCount_; ++i) mean += intervals_[static_cast<size_t>(i)];
    if (intervalCount_ > 0) mean /= intervalCount_;
    if (interval < 0.001) return;
    // A pause, or an interval far longer than the recent ones, starts the measurement again.
    if (interval >= 4.0 || (intervalCount_ > 0 && interval > 2.0 * mean)) {
        intervalCount_ = intervalNext_ = 0;
    } else {
        intervals_[static_cast<size_t>(intervalNext_)] = interval;
        intervalNext_ = (intervalNext_ + 1) % 4;
        intervalCount_ = std::min(intervalCount_ + 1, 4);
    }
}

void Mimoran::readButtons(const SampleFrame& s) {
    auto pressed = [&](int param, bool& held) {
        return pressEdge(s.locked, params[param].getValue() > 0.5f, held);
    };
    if (pressed(DIRECTION_PARAM, directionHeld_)) dir = (dir.load() + 1) % 4;
    if (pressed(PREVIOUS_PARAM, previousHeld_)) stepRequests.fetch_sub(1);
    if (pressed(NEXT_PARAM, nextHeld_)) stepRequests.fetch_add(1);
    if (pressed(SAVE_PARAM, saveHeld_)) saveRequests.fetch_add(1);
    if (pressed(DELETE_PARAM, deleteHeld_)) deleteRequests.fetch_add(1);
}

void Mimoran::readLevels(SampleFrame& s) {
    // While locked out, both levels read high, so a button held from the start is no press.
    const bool gate = schmitt(recordGateHigh_, inputs[RECORD_INPUT].getVoltage());
    const bool recordLevel = s.locked || gate || params[RECORD_PARAM].getValue() > 0.5f;
    s.recordRise = recordLevel && !recordLevel_;
    s.recordFall = !recordLevel && recordLevel_;
    recordLevel_ = recordLevel;
    const bool resetInput = schmitt(resetInputHigh_, inputs[RESET_INPUT].getVoltage());
    const bool resetLevel = s.locked || resetInput || params[RESET_PARAM].getValue() > 0.5f;
    s.resetEdge = resetLevel && !resetLevel_;
    resetLevel_ = resetLevel;
}

void Mimoran::runRecordingAndTicker(SampleFrame& s) {
    s.bpm = shapeui::bpmOf(params[TEMPO_PARAM].getValue());
    const int perBar = std::max(stepsPerBar.load(), 1);
    if (!recording && !busy && s.recordRise) {
        ticker.reset();
        s.tick = ticker.process(timebase, s.bpm, perBar, s.dt);
        startRecording(s.cv);
        const int before = log.count;
        const bool gateNow = clockSource == 0 ? s.triggerEdge : s.tick;
        detector.process(log, 0.0, s.cv, clockSource != 2, gateNow, s.tick);
        s.logged = log.count > before;
    } else if (recording) {
        s.tick = ticker.process(timebase, s.bpm, perBar, s.dt);
        detector.slewMode = slew.load();
        detector.detectMode = clockSource == 2;
        detector.threshold = recorders::kThresholds[static_cast<size_t>(std::clamp(threshold.load(), 0, 4))];
        recordTime += s.dt;
        const int before = log.count;
        const bool gateNow = clockSource == 0 ? s.triggerEdge : s.tick;
        detector.process(log, recordTime, s.cv, clockSource != 2, gateNow, s.tick);
        s.logged = log.count > before;
        const bool stop = (recordButtons.load() == 0 ? s.recordRise : s.recordFall) || detector.full() ||
                          stopAtLoopPending_;
        if (detector.full()) stoppedByFull = true;
        if (stop) stopRecording();
    } else {
        if (!busy && (s.resetEdge || rewindPending)) {
            ticker.reset();
            s.tickerReset = true;
        }
        s.tick = ticker.process(timebase, s.bpm, perBar, s.dt);
    }
}

void Mimoran::handOffTake() {
    if (!handoffPending || analysisState.load() != 0) return;
    analysisLog = log;
    analysisEnd = takeEnd;
    handoffPending = false;
    analysisState = 1;
}

void Mimoran::checkForLoops() {
    if (!(recording && detectLoops.load() && recordTime >= nextCheckTime &&
          log.count > std::max(checkedCount, 1) && loopCheckState.load() == 0 && !detector.waiting()))
        return;
    loopCheckLog = log;
    loopCheckEnd = recordTime;
    loopCheckTake = takeCounter;
    checkedCount = log.count;
    nextCheckTime = recordTime + 0.25;
    loopCheckState = 1;
}

float Mimoran::pulseOut(bool start, double dt) {
    if (start) {
        pulseTimer_ = 0.001;
        return 10.f;
    }
    if (pulseTimer_ > 0.0) {
        pulseTimer_ -= dt;
        return 10.f;
    }
    return 0.f;
}

void Mimoran::passThrough(const SampleFrame& s) {
    outputs[MAIN_OUTPUT].setVoltage(s.cv);
    outputs[TRIGGER_OUTPUT].setVoltage(s.triggerConnected ? clampVolts(inputs[TRIGGER_INPUT].getVoltage())
                                                          : pulseOut(false, s.dt));
}

recorders::PlayerInput Mimoran::playerInput(const SampleFrame& s) {
    recorders::PlayerInput in;
    in.mode = s.triggerConnected ? recorders::PLAY_TRIGGER
                                 : (detect.load() ? recorders::PLAY_FREE : recorders::PLAY_CLOCK);
    in.connected = s.triggerConnected;
    in.trigger = triggerHigh_;
    in.reset = s.resetEdge || s.tickerReset;
    in.tick = s.tick;
    in.dt = s.dt;
    in.direction = s.direction;
    in.playLength = activeLength;
    in.rate = 1.0;
    if (in.mode == recorders::PLAY_FREE) {
        // Free play runs the durations at the sequence's own tempo scaled to the knob's.
        const recorders::StepSequence& seq = current.sequence;
        double ref = std::isfinite(seq.refBpm) && seq.refBpm > 0.0
                         ? shapeui::bpmOf(static_cast<float>(seq.refBpm))
                     : std::isfinite(seq.tempoBpm) && seq.tempoBpm > 0.0
                         ? shapeui::bpmOf(static_cast<float>(seq.tempoBpm))
                         : 120.0;
        in.rate = ref / s.bpm;
    }
    in.oneShot = oneShot.load();
    if (inputs[STEP_INPUT].isConnected()) {
        addressedStep =
            recorders::addressStep(finiteOr0(inputs[STEP_INPUT].getVoltage()), activeLength, addressedStep);
        in.addressed = addressedStep;
    } else {
        in.addressed = -1;
    }
    in.stepWaits = stepWaits.load();
    return in;
}

void Mimoran::play(const SampleFrame& s) {
    if (s.tickerReset && rewindPending) {
        player.rewind();
        rewindPending = false;
    }
    const recorders::PlayerStep ps = player.process(current.sequence, playerInput(s));
    playStep_ = std::clamp(ps.step, 0, std::max(s.length - 1, 0));
    if (s.length == 0) {
        passThrough(s);
        return;
    }
    float value;
    if (ps.idle) {
        value = current.sequence.values[static_cast<size_t>(idleOutput.load() == 1 ? 0 : playStep_)];
        lockStep_ = -1;
    } else {
        value = current.sequence.values[static_cast<size_t>(playStep_)];
        if (lockSteps.load()) {
            // A locked step keeps the value it had when playback reached it.
            if (ps.advanced || lockStep_ != playStep_) {
                lockStep_ = playStep_;
                lockValue_ = value;
            }
            value = lockValue_;
        } else {
            lockStep_ = -1;
        }
    }
    value = recorders::quantizeToScale(value, quantizeScale.load(), quantizeRoot.load());
    if (ps.idle && idleOutput.load() == 2) value = 0.f;
    outputs[MAIN_OUTPUT].setVoltage(value);
    outputs[TRIGGER_OUTPUT].setVoltage(
        pulseOut(ps.advanced && current.sequence.trigOff[static_cast<size_t>(playStep_)] == 0, s.dt));
}

void Mimoran::controlBlock(const SampleFrame& s) {
    scanChain();
    updateLength();
    if (pressEdge(s.locked, params[ADD_PARAM].getValue() > 0.5f, addHeld_)) {
        if (!recording && !busy && s.length > 0) {
            if (!recorders::doubleSteps(current.sequence, activeLength)) {
                postStatus(7, 0, 50);
                alerts.fetch_add(1);
            } else {
                endHolds();
                params[LENGTH_PARAM].setValue(1.f);
                sequenceReplaced(false);
            }
        }
    }
    if (recording || busy) {
        resyncCursor(mainCursor, -1);
        for (EditCursor& c : channels) resyncCursor(c, -1);
        edit(0.0, true);
    } else {
        edit(32.0 * s.dt, false);
    }
    lights[RECORD_LIGHT].setBrightness(recording ? 1.f : 0.f);
    setDirLight(s.direction);
    if (dirty || ++blocksSincePublish_ >= 64) {
        publish();
        dirty = false;
    }
}

void Mimoran::scanChain() {
    chainCount = 0;
    rack::engine::Module* next = rightExpander.module;
    const int len = clampedLength(current.sequence);
    const int32_t playing = recording || busy || len == 0 ? 0 : playStep_ + 1;
    while (next && chainCount < 8) {
        auto* x = dynamic_cast<MimoranChick*>(next);
        if (!x) break;
        x->chainIndex = chainCount;
        x->sequenceLength = len;
        x->playStepPlusOne = playing;
        x->heartbeat.fetch_add(1);
        chain[static_cast<size_t>(chainCount++)] = x;
        next = x->rightExpander.module;
    }
    for (int i = chainCount; i < 8; ++i) chain[static_cast<size_t>(i)] = nullptr;
}

void Mimoran::updateLength() {
    const int len = clampedLength(current.sequence);
    if (len == 0) {
        activeLength = 0;
        lengthSeen = 0;
        return;
    }
    float lengthCv = inputs[LENGTH_INPUT].getVoltage();
    double e = params[LENGTH_PARAM].getValue() + (std::isfinite(lengthCv) ? 0.1 * lengthCv : 0.0);
    e = std::clamp(e, 0.0, 1.0);
    const double x = (len - 1) * e;
    if (!(len == lengthSeen && std::fabs(x - (activeLength - 1)) <= 0.8))
        activeLength = std::clamp(static_cast<int32_t>(std::lround(x)) + 1, 1, len);
    lengthSeen = len;
}

void Mimoran::publish() {
    MimoranSnapshot& s = publishScratch_;
    s.sequence = current.sequence;
    s.sequenceVersion = sequenceVersion.load();
    s.sourcesVersion = sourcesVersion;
    s.playStep = playStep_;
    s.editStep = editStep;
    for (int i = 0; i < kChannels; ++i)
        s.slotSteps[static_cast<size_t>(i)] = channels[static_cast<size_t>(i)].boundStep;
    s.slotRows = chainCount;
    s.editCount = editCount;
    s.lastEditor = lastEditor;
    s.editMode = std::clamp(editMode.load(), 0, 2);
    s.clockSource = clockSource;
    s.activeLength = activeLength;
    s.direction = effectiveDirection();
    s.clockBpm = static_cast<float>(shapeui::bpmOf(params[TEMPO_PARAM].getValue()));
    s.triggerBpm = triggerBpm_;
    s.recording = recording;
    s.busy = busy;
    s.triggerConnected = inputs[TRIGGER_INPUT].isConnected();
    s.canUndo = canUndo;
    s.canRebuild = current.sources.valid;
    if (recording) {
        s.eventCount = log.count;
        s.eventFirst = std::max(0, log.count - 64);
        s.eventShown = std::min(log.count, 64);
        for (int i = 0; i < s.eventShown; ++i)
            s.eventValues[static_cast<size_t>(i)] = log.values[static_cast<size_t>(s.eventFirst + i)];
    } else {
        s.eventCount = s.eventFirst = s.eventShown = 0;
    }
    s.loopCount = loopCount;
    s.loopSteps = loopSteps;
    s.recLoop = recording ? confirmedLength : 0;
    s.loopValueCount = std::clamp(loopPreview.length, 0, 256);
    std::copy_n(loopPreview.values.begin(), 256, s.loopValues.begin());
    published.publish(s);
    blocksSincePublish_ = 0;
}

// --- editing ---------------------------------------------------------------------------------

void Mimoran::releaseHold(EditCursor& c, int step) {
    recorders::StepSequence& seq = current.sequence;
    if (c.held && c.holdMode != recorders::EDIT_MATCHING && step >= 0 && step < clampedLength(seq))
        recorders::addToSet(seq, seq.values[static_cast<size_t>(step)]);
    c.held = false;
}

void Mimoran::resyncCursor(EditCursor& c, int step) {
    releaseHold(c, step);
    c.reference = c.target;
    c.holdTime = 0.0;
}

void Mimoran::endHolds() {
    resyncCursor(mainCursor, editStep);
    for (EditCursor& c : channels) resyncCursor(c, c.boundStep);
}

bool Mimoran::jumpCursor(EditCursor& c, int step, int mode, double lo, double hi, double dt) {
    recorders::StepSequence& seq = current.sequence;
    if (std::fabs(c.target - c.reference) <= 0.005) {
        if (c.held) {
            c.holdTime += dt;
            if (c.holdTime >= 0.5) resyncCursor(c, step);
        }
        return false;
    }
    c.reference = c.target;
    c.holdMode = mode;
    c.holdTime = 0.0;
    if (step < 0 || step >= clampedLength(seq)) return false;
    const float v = recorders::valueForKnob(seq, c.target, mode, lo, hi);
    if (v == seq.values[static_cast<size_t>(step)]) return false;
    seq.values[static_cast<size_t>(step)] = v;
    c.held = true;
    sequenceVersion.fetch_add(1);
    dirty = true;
    return true;
}

bool Mimoran::typeCursor(EditCursor& c, int step, float volts, int mode, double lo, double hi) {
    recorders::StepSequence& seq = current.sequence;
    if (step < 0 || step >= clampedLength(seq) || !std::isfinite(volts)) return false;
    resyncCursor(c, step);
    const float snapped =
        recorders::valueForKnob(seq, recorders::knobForValue(seq, volts, mode, lo, hi), mode, lo, hi);
    recorders::setStep(seq, step, snapped, mode);
    sequenceVersion.fetch_add(1);
    dirty = true;
    return true;
}

void Mimoran::edit(double dt, bool resyncOnly) {
    EditFrame f;
    f.dt = dt;
    editSpan(f.lo, f.hi);
    f.mode = std::clamp(editMode.load(), 0, 2);
    f.len = clampedLength(current.sequence);
    f.locked = lockout_ > 0.0;

    // The main target.
    f.editCv = inputs[EDIT_INPUT].isConnected();
    mainCursor.target = params[EDIT_PARAM].getValue() + 0.1 * finiteOr0(inputs[EDIT_INPUT].getVoltage());
    if (restoreFlag.exchange(false)) mainCursor.resyncTime = 0.05;
    f.mainResyncTime = mainCursor.resyncTime > 0.0;
    mainCursor.resyncTime -= dt;

    f.shiftLeft = pressEdge(f.locked, params[SHIFT_LEFT_PARAM].getValue() > 0.5f, shiftLeftHeld_);
    f.shiftRight = pressEdge(f.locked, params[SHIFT_RIGHT_PARAM].getValue() > 0.5f, shiftRightHeld_);
    f.stepTrigger = pressEdge(f.locked, params[STEP_TRIGGER_PARAM].getValue() > 0.5f, stepTriggerHeld_);

    if (resyncOnly || f.len == 0) {
        resyncAllCursors(f);
        return;
    }
    selectEditStep(f.len);
    if (f.mode != seenEditMode) {
        endHolds();
        dirty = true;
        seenEditMode = f.mode;
    }
    const bool mainResync = f.editCv != editCvWasConnected_ || f.locked || f.mainResyncTime;
    editCvWasConnected_ = f.editCv;
    assignOwners(f.len);
    editWithOwnKnob(f, mainResync);
    editWithChannels(f);
    shiftOrToggle(f);
}

Mimoran::ChannelRead Mimoran::refreshChannel(int i, const EditFrame& f) {
    ChannelRead r;
    EditCursor& ch = channels[static_cast<size_t>(i)];
    MimoranChick* x = chain[static_cast<size_t>(i / 8)];
    const int c = i % 8;
    const bool connected = x->inputs[MimoranChick::EDIT_INPUT + c].isConnected();
    ch.target = x->params[MimoranChick::EDIT_PARAM + c].getValue() +
                x->params[MimoranChick::AMOUNT_PARAM + c].getValue() * 0.1 *
                    finiteOr0(x->inputs[MimoranChick::EDIT_INPUT + c].getVoltage());
    const bool cvChanged = connected != ch.cvConnected;
    ch.cvConnected = connected;
    if (x->touched[static_cast<size_t>(c)].exchange(false)) ch.resyncTime = 0.05;
    r.resync = ch.resyncTime > 0.0 || cvChanged || f.locked;
    ch.resyncTime -= f.dt;
    // An expander with its own span edits in it, else in the module's.
    const double s = x->span();
    if (s > 0.0)
        r.lo = -s, r.hi = s;
    else
        r.lo = f.lo, r.hi = f.hi;
    return r;
}

void Mimoran::resyncAllCursors(const EditFrame& f) {
    if (f.len == 0) {
        editStep = 0;
        selectLength = 0;
    }
    typedVolts = kNoTypedValue;
    editCvWasConnected_ = f.editCv;
    for (int i = 0; i < kChannels; ++i) {
        EditCursor& ch = channels[static_cast<size_t>(i)];
        if (i / 8 < chainCount) {
            refreshChannel(i, f);
            chain[static_cast<size_t>(i / 8)]->typedVolts[static_cast<size_t>(i % 8)] = kNoTypedValue;
        } else {
            ch.cvConnected = false;
        }
        if (f.len == 0 && ch.boundStep >= 0) {
            ch.boundStep = -1;
            dirty = true;
        }
        resyncCursor(ch, ch.boundStep);
    }
    resyncCursor(mainCursor, editStep);
}

void Mimoran::selectEditStep(int len) {
    float selectCv = inputs[SELECT_INPUT].getVoltage();
    const double s = std::clamp(
        params[SELECT_PARAM].getValue() + (std::isfinite(selectCv) ? 0.1 * selectCv : 0.0), 0.0, 1.0);
    const double x = (len - 1) * s;
    const int candidate = std::clamp(static_cast<int>(std::lround(x)), 0, len - 1);
    // Hysteresis: the knob moves the edit step only once it is well past the step's centre.
    if (len != selectLength || (std::fabs(x - editStep) > 0.8 && candidate != editStep)) {
        resyncCursor(mainCursor, editStep);
        dirty = true;
        selectLength = len;
        editStep = candidate;
    }
    editStep = std::clamp(editStep, 0, len - 1);
}

void Mimoran::assignOwners(int len) {
    // An expander channel claims its selected step first; the edit step falls to the own knob.
    owner.fill(0);
    for (int i = 0; i < kChannels; ++i) {
        if (i / 8 >= chainCount) break;
        MimoranChick* ex = chain[static_cast<size_t>(i / 8)];
        const int c = i % 8;
        if (ex->params[MimoranChick::CHANNEL_PARAM + c].getValue() <= 0.5f) continue;
        const int step =
            roundedIn(ex->params[MimoranChick::SELECT_PARAM + c].getValue(), 1, 64) + 8 * (i / 8) - 1;
        if (step < len && owner[static_cast<size_t>(step)] == 0)
            owner[static_cast<size_t>(step)] = static_cast<uint8_t>(i + 1);
    }
    if (owner[static_cast<size_t>(editStep)] == 0) owner[static_cast<size_t>(editStep)] = kOwnKnob;
}

void Mimoran::editWithOwnKnob(const EditFrame& f, bool mainResync) {
    bool changed = false;
    const float typed = typedVolts.exchange(kNoTypedValue);
    if (typed > -1.0e8f && typed < 1.0e8f)
        changed |= typeCursor(mainCursor, editStep, typed, f.mode, f.lo, f.hi);
    if (mainResync)
        resyncCursor(mainCursor, editStep);
    else
        changed |= jumpCursor(mainCursor, editStep, f.mode, f.lo, f.hi, f.dt);
    if (changed) {
        ++editCount;
        lastEditor = -1;
    }
}

void Mimoran::editWithChannels(const EditFrame& f) {
    for (int i = 0; i < kChannels; ++i) {
        EditCursor& ch = channels[static_cast<size_t>(i)];
        if (i / 8 >= chainCount) {
            ch.cvConnected = false;
            if (ch.boundStep >= 0) {
                resyncCursor(ch, ch.boundStep);
                ch.boundStep = -1;
                dirty = true;
            }
            continue;
        }
        MimoranChick* ex = chain[static_cast<size_t>(i / 8)];
        const ChannelRead r = refreshChannel(i, f);
        int claimed = -1;
        for (int step = 0; step < f.len; ++step)
            if (owner[static_cast<size_t>(step)] == i + 1) claimed = step;
        if (claimed != ch.boundStep) {
            releaseHold(ch, ch.boundStep);
            ch.boundStep = claimed;
            ch.reference = ch.target;
            ch.holdTime = 0.0;
            dirty = true;
        }
        const float chTyped = ex->typedVolts[static_cast<size_t>(i % 8)].exchange(kNoTypedValue);
        if (chTyped > -1.0e8f && chTyped < 1.0e8f && ch.boundStep >= 0 &&
            typeCursor(ch, ch.boundStep, chTyped, f.mode, r.lo, r.hi)) {
            ++editCount;
            lastEditor = i;
        }
        if (ch.boundStep >= 0 && !r.resync) {
            if (jumpCursor(ch, ch.boundStep, f.mode, r.lo, r.hi, f.dt)) {
                ++editCount;
                lastEditor = i;
            }
        } else {
            resyncCursor(ch, ch.boundStep);
        }
    }
}

void Mimoran::shiftOrToggle(const EditFrame& f) {
    recorders::StepSequence& seq = current.sequence;
    if (f.shiftLeft || f.shiftRight) {
        endHolds();
        recorders::rotate(seq, f.shiftLeft ? -1 : 1, shiftWithinLength.load() ? activeLength : f.len);
        sequenceVersion.fetch_add(1);
        dirty = true;
    }
    if (f.stepTrigger) {
        endHolds();
        recorders::toggleTrig(seq, editStep);
        sequenceVersion.fetch_add(1);
        dirty = true;
    }
}

// --- state -----------------------------------------------------------------------------------

void Mimoran::postLoad(const SequenceSlot& slot, bool hasSources, bool savesUndo, bool clearsUndo) {
    for (;;) {
        int32_t state = loadState.load();
        if (state == 1 || state == 3) {
            std::this_thread::yield();
            continue;
        }
        if (!loadState.compare_exchange_strong(state, 1)) continue;
        loadSlot = slot;
        loadHasSources = hasSources;
        loadSavesUndo = savesUndo;
        loadClearsUndo = clearsUndo;
        loadSetsFullLength = false;
        loadState = 2;
        return;
    }
}

json_t* Mimoran::dataToJson() {
    json_t* root = json_object();
    json_object_set_new(root, "recordButtons", json_integer(recordButtons.load()));
    json_object_set_new(root, "editMode", json_integer(editMode.load()));
    json_object_set_new(root, "detectLoops", json_boolean(detectLoops.load()));
    json_object_set_new(root, "rescaleDisplay", json_boolean(rescaleDisplay.load()));
    json_object_set_new(root, "editRange", json_integer(editRange.load()));
    json_object_set_new(root, "stopAtLoop", json_boolean(stopAtLoop.load()));
    json_object_set_new(root, "shiftWithinLength", json_boolean(shiftWithinLength.load()));
    json_object_set_new(root, "quantizeScale", json_integer(quantizeScale.load()));
    json_object_set_new(root, "quantizeRoot", json_integer(quantizeRoot.load()));
    json_object_set_new(root, "lockSteps", json_boolean(lockSteps.load()));
    json_object_set_new(root, "oneShot", json_boolean(oneShot.load()));
    json_object_set_new(root, "stepWaits", json_boolean(stepWaits.load()));
    json_object_set_new(root, "idleOutput", json_integer(idleOutput.load()));
    json_object_set_new(root, "detect", json_boolean(detect.load()));
    json_object_set_new(root, "colorBlind", json_boolean(colorBlind.load()));
    json_object_set_new(root, "stepsPerBar", json_integer(stepsPerBar.load()));
    json_object_set_new(root, "threshold", json_integer(threshold.load()));
    json_object_set_new(root, "slew", json_integer(slew.load()));
    json_object_set_new(root, "dir", json_integer(dir.load()));

    // A restored slot still waiting in the mailbox is the module's sequence already.
    auto slot = std::make_unique<SequenceSlot>();
    bool fromMailbox = false;
    int32_t ready = 2;
    if (loadState.compare_exchange_strong(ready, 1)) {
        slot->sequence = loadSlot.sequence;
        if (loadHasSources) {
            slot->sources = loadSlot.sources;
            fromMailbox = true;
        }
        loadState = 2;
        if (!loadHasSources) {
            if (!publishedSources.read(slot->sources)) slot->sources = lastGoodSources_;
            fromMailbox = true;
        }
    }
    if (!fromMailbox) {
        // A snapshot that cannot be read in time (the audio thread keeps writing it) leaves the last
        // good copy in the state rather than an empty sequence.
        if (published.read(scratchSnapshot)) lastGoodSequence_ = scratchSnapshot.sequence;
        slot->sequence = lastGoodSequence_;
        if (publishedSources.read(slot->sources))
            lastGoodSources_ = slot->sources;
        else
            slot->sources = lastGoodSources_;
    }
    sequenceToJson(root, slot->sequence);
    json_object_set_new(root, "sequenceFolder", json_string(folderPath.get().c_str()));
    json_object_set_new(root, "sequence", json_string(loadedName.get().c_str()));
    if (slot->sources.valid) {
        const recorders::EventLog& l = slot->sources.log;
        const int n = std::clamp(l.count, 0, recorders::kMaxEvents);
        json_t* times = json_array();
        json_t* values = json_array();
        for (int i = 0; i < n; ++i) {
            json_array_append_new(times, json_real(l.times[static_cast<size_t>(i)]));
            json_array_append_new(values, json_real(l.values[static_cast<size_t>(i)]));
        }
        json_object_set_new(root, "logTimes", times);
        json_object_set_new(root, "logValues", values);
        json_object_set_new(root, "logEnd", json_real(slot->sources.logEnd));
    }
    return root;
}

void Mimoran::dataFromJson(json_t* root) {
    recordButtons = integerIn(json_object_get(root, "recordButtons"), 0, 1, 0);
    editMode = integerIn(json_object_get(root, "editMode"), 0, 2, 1);
    detectLoops = booleanOr(json_object_get(root, "detectLoops"), true);
    rescaleDisplay = booleanOr(json_object_get(root, "rescaleDisplay"), true);
    editRange = integerIn(json_object_get(root, "editRange"), 0, 3, 3);
    stopAtLoop = booleanOr(json_object_get(root, "stopAtLoop"), false);
    shiftWithinLength = booleanOr(json_object_get(root, "shiftWithinLength"), true);
    quantizeScale = integerIn(json_object_get(root, "quantizeScale"), 0, 15, 0);
    quantizeRoot = integerIn(json_object_get(root, "quantizeRoot"), 0, 11, 0);
    lockSteps = booleanOr(json_object_get(root, "lockSteps"), false);
    oneShot = booleanOr(json_object_get(root, "oneShot"), false);
    stepWaits = booleanOr(json_object_get(root, "stepWaits"), true);
    idleOutput = integerIn(json_object_get(root, "idleOutput"), 0, 2, 2);
    detect = booleanOr(json_object_get(root, "detect"), true);
    colorBlind = booleanOr(json_object_get(root, "colorBlind"), false);
    const int32_t perBar = integerIn(json_object_get(root, "stepsPerBar"), 1, 16, 16);
    stepsPerBar =
        std::find(kStepsPerBar.begin(), kStepsPerBar.end(), perBar) != kStepsPerBar.end() ? perBar : 16;
    threshold = integerIn(json_object_get(root, "threshold"), 0, 4, 3);
    slew = integerIn(json_object_get(root, "slew"), 0, 2, 0);
    dir = integerIn(json_object_get(root, "dir"), 0, 3, 0);

    // The folder comes from a patch: only a folder on a volume, never one that climbs out of it.
    const char* folderText = json_string_value(json_object_get(root, "sequenceFolder"));
    std::string folder = files::volumeForm(folderText ? folderText : "");
    folderPath.set(folder.size() >= 1024 ? std::string() : folder);
    const char* nameText = json_string_value(json_object_get(root, "sequence"));
    loadedName.set(nameText ? nameText : "");
    scanRequested = true;
    if (json_is_true(json_object_get(root, "keepSequence"))) return;

    auto slot = std::make_unique<SequenceSlot>();
    parseSequence(root, slot->sequence);
    std::vector<double> times = readArray(root, "logTimes", recorders::kMaxEvents);
    std::vector<double> values = readArray(root, "logValues", recorders::kMaxEvents);
    const size_t n = std::min(times.size(), values.size());
    bool ordered = true;
    for (size_t i = 0; i < n; ++i)
        if (times[i] < 0.0 || (i > 0 && times[i] < times[i - 1])) ordered = false;
    recorders::EventLog& l = slot->sources.log;
    l.count = ordered ? static_cast<int32_t>(n) : 0;
    for (int i = 0; i < l.count; ++i) {
        l.times[static_cast<size_t>(i)] = std::min(times[static_cast<size_t>(i)], 100000.0);
        l.values[static_cast<size_t>(i)] =
            static_cast<float>(std::clamp(values[static_cast<size_t>(i)], -10.0, 10.0));
    }
    const json_t* endJ = json_object_get(root, "logEnd");
    const double endRead = json_is_number(endJ) ? json_number_value(endJ) : NAN;
    if (l.count > 0) {
        const double last = l.times[static_cast<size_t>(l.count - 1)];
        const double end = std::isfinite(endRead) ? std::min(endRead, 100000.0) : last;
        slot->sources.logEnd = std::max(last, end);
        auto result = std::make_unique<recorders::Analysis>();
        recorders::analyze(l, slot->sources.logEnd, *result);
        if (result->status != recorders::ANALYSIS_TOO_FEW) {
            slot->sources.gridSequence = result->gridSequence;
            slot->sources.rawSequence = result->rawSequence;
            slot->sources.valid = true;
        }
    } else {
        slot->sources.logEnd = std::isfinite(endRead) ? std::min(endRead, 100000.0) : 0.0;
    }
    postLoad(*slot, true, false, true);
    restoreFlag = true;
}

void Mimoran::fromJson(json_t* root) {
    restoreFlag = true;
    Module::fromJson(root);
    restoreFlag = true;
}

void Mimoran::onReset(const ResetEvent& e) {
    restoreFlag = true;
    Module::onReset(e);
    restoreFlag = true;
    recordButtons = 0;
    editMode = 1;
    detectLoops = true;
    rescaleDisplay = true;
    editRange = 3;
    stopAtLoop = false;
    shiftWithinLength = true;
    quantizeScale = 0;
    quantizeRoot = 0;
    lockSteps = false;
    oneShot = false;
    stepWaits = true;
    idleOutput = 2;
    detect = true;
    stepsPerBar = 16;
    threshold = 3;
    slew = 0;
    dir = 0;
}

void Mimoran::filterMenuUndoJson(json_t* moduleJ) {
    json_t* data = json_object_get(moduleJ, "data");
    if (!data) return;
    for (const char* key : {"values", "durations", "set", "tempoBpm", "refBpm", "swing", "grid", "trigOff",
                            "trigRow", "logTimes", "logValues", "logEnd"})
        json_object_del(data, key);
    json_object_set_new(data, "keepSequence", json_true());
}

}  // namespace recorders
