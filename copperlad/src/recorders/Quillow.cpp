#include "recorders/Quillow.hpp"
#include "common/Finite.hpp"
#include "common/TableIndex.hpp"
#include "files/HostVolumes.hpp"

#include "common/ControlReaders.hpp"
#include "recorders/TakeFile.hpp"
#include "common/PresetFolder.hpp"
#include "common/Settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace recorders {

using copperlad::clampFinite;
using copperlad::clampVolts;
using copperlad::finiteOr0;

namespace {

std::atomic<int32_t> takeGenCounter{0};

const std::vector<std::string> kLengthLabels = {"1/4 bar", "1/2 bar", "1 bar",  "2 bars",
                                                "4 bars",  "8 bars",  "16 bars"};

Quillow* quillowOf(rack::engine::Module* module) {
    return dynamic_cast<Quillow*>(module);
}

/** A folder from the patch: a volume path without ".." components, shorter than 1024 characters. */
std::string patchFolder(const std::string& text) {
    std::string form = files::volumeForm(text);
    return form.size() >= 1024 ? std::string() : form;
}

int32_t integerIn(const json_t* value, int32_t low, int32_t high, int32_t fallback) {
    if (!json_is_integer(value)) return fallback;
    json_int_t v = json_integer_value(value);
    return v >= low && v <= high ? static_cast<int32_t>(v) : fallback;
}

}  // namespace

std::string quillowSpeedText(double ratio) {
    char text[32];
    if (!(ratio > 0.0) || !std::isfinite(ratio)) return "x1";
    if (ratio >= 1.0 && std::fabs(ratio - std::round(ratio)) <= 1e-6) {
        std::snprintf(text, sizeof text, "x%d", static_cast<int>(std::round(ratio)));
    } else if (ratio < 1.0 && std::fabs(1.0 / ratio - std::round(1.0 / ratio)) <= 1e-6) {
        std::snprintf(text, sizeof text, "x1/%d", static_cast<int>(std::round(1.0 / ratio)));
    } else {
        std::snprintf(text, sizeof text, "x%.2f", ratio);
    }
    return text;
}

// --- quantities ------------------------------------------------------------------------------

float Quillow::GestureQuantity::getDisplayValue() {
    Quillow* q = quillowOf(module);
    float v = getValue();
    return q && q->knobRange.load() == 1 ? v * 10.f : (v - 0.5f) * 10.f;
}

void Quillow::GestureQuantity::setDisplayValue(float d) {
    Quillow* q = quillowOf(module);
    setValue(q && q->knobRange.load() == 1 ? d * 0.1f : d * 0.1f + 0.5f);
}

float Quillow::SmoothQuantity::getDisplayValue() {
    float v = getValue();
    return v * v * v * 1000.f;
}

void Quillow::SmoothQuantity::setDisplayValue(float d) {
    setValue(d < 0.f ? 0.f : std::cbrt(d * 0.001f));
}

std::string Quillow::SpeedQuantity::getDisplayValueString() {
    Quillow* q = quillowOf(module);
    bool sync = !q || q->params[TIME_PARAM].getValue() > 0.5f;
    double v = getValue();
    return quillowSpeedText(sync ? recorders::QuillowEngine::syncRatio(v)
                                 : recorders::QuillowEngine::freeRatio(v));
}

void Quillow::SpeedQuantity::setDisplayValueString(std::string s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == 'x' || s[i] == 'X')) ++i;
    s = s.substr(i);
    double v;
    size_t slash = s.find('/');
    if (slash != std::string::npos) {
        double divisor = std::atof(s.substr(slash + 1).c_str());
        if (divisor == 0.0) return;
        v = std::atof(s.substr(0, slash).c_str()) / divisor;
    } else {
        v = std::atof(s.c_str());
    }
    if (v > 0.0 && std::isfinite(v)) setValue(static_cast<float>(std::log2(v)));
}

// --- construction ----------------------------------------------------------------------------

Quillow::Quillow() : fileThread(nullptr, [this] { serviceFiles(); }) {
    newTakeGeneration();
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, NUM_LIGHTS);

    auto customQuantity = [this](auto* tag, int id, float minValue, float maxValue, float defaultValue,
                                 const char* name, const char* unit) {
        using Q = std::remove_pointer_t<decltype(tag)>;
        configParam<Q>(id, minValue, maxValue, defaultValue, name, unit)->displayPrecision = 5;
    };
    auto litButton = [this](int id, const char* name) {
        return configButton<copperlad_rivor::LitButtonQuantity<rack::engine::ParamQuantity>>(id, name);
    };

    customQuantity(static_cast<GestureQuantity*>(nullptr), GESTURE_PARAM, 0.f, 1.f, 0.5f, "Gesture", " V");
    litButton(RECORD_PARAM, "Record")->stateText = [this] {
        int32_t s = engineState.load();
        const char* word = s == recorders::Q_RECORDING                           ? "Recording"
                           : (s == recorders::Q_ARMED || s == recorders::Q_CUED) ? "Armed"
                                                                                 : "Stopped";
        return std::string("Record: ") + word;
    };
    litButton(PUNCH_PARAM, "Punch in")->stateText = [this] {
        int32_t s = engineState.load();
        const char* word =
            s == recorders::Q_PUNCHING ? "Punching" : (s == recorders::Q_PUNCH_ARMED ? "Armed" : "Off");
        return std::string("Punch: ") + word;
    };
    configSwitch(LENGTH_PARAM, 0.f, 6.f, 2.f, "Length", kLengthLabels);
    customQuantity(static_cast<SpeedQuantity*>(nullptr), SPEED_PARAM, -2.f, 2.f, 0.f, "Speed", "");
    customQuantity(static_cast<SmoothQuantity*>(nullptr), SMOOTH_PARAM, 0.f, 1.f, 0.f, "Smooth", " ms");
    litButton(REVERSE_PARAM, "Reverse")->stateText = [this] {
        return std::string("Reverse: ") + (lights[REVERSE_LIGHT].getBrightness() > 0.f ? "On" : "Off");
    };
    shapeui::configBpm(this, TEMPO_PARAM);
    configButton(TRIGGER_PARAM, "Trigger");
    configButton(PREV_FILE_PARAM, "Previous file");
    configButton(SAVE_PARAM, "Save");
    configButton(NEXT_FILE_PARAM, "Next file");
    configSwitch(TIME_PARAM, 0.f, 1.f, 1.f, "Time", {"Free", "Sync"});
    configSwitch(PLAY_PARAM, 0.f, 1.f, 1.f, "Play", {"Once", "Loop"});

    const char* inputNames[NUM_INPUTS] = {"Record gate",   "Punch gate",   "CV",    "Speed CV",
                                          "Smooth CV",     "Reverse gate", "Clock", "Trigger",
                                          "Previous file", "Next file"};
    for (int i = 0; i < NUM_INPUTS; ++i) configInput(i, inputNames[i]);
    configOutput(END_OF_CYCLE_OUTPUT, "End of cycle");
    configOutput(MAIN_OUTPUT, "Main");

    SampleRateChangeEvent e;
    e.sampleRate = APP->engine ? APP->engine->getSampleRate() : 48000.f;
    e.sampleTime = 1.f / e.sampleRate;
    onSampleRateChange(e);

    seenRecordings = engine.recordingsDone.load();
    seenPunches = engine.punchesDone.load();
    fileThread.start();
}

Quillow::~Quillow() {
    fileThread.stop();
    dialogHandle_.invalidate();
    json_decref(patchTake.exchange(nullptr));
    json_decref(restoredTake_);
}

void Quillow::newTakeGeneration() {
    takeGeneration.store(takeGenCounter.fetch_add(1) + 1);
}

void Quillow::onSampleRateChange(const SampleRateChangeEvent& e) {
    timebase.sampleRate = std::max(static_cast<double>(e.sampleRate), 1.0);
    engine.setSampleRate(e.sampleRate);
    engine.holdSamples = 8;
}

void Quillow::onReset(const ResetEvent& e) {
    Module::onReset(e);
    knobRange = 0;
    recordButtons = 0;
    reverseButton = 1;
    startOn = 0;
    idleOutput = 2;
    pulsesPerCycle = 4;
    fileAtCycleEnd = false;
    reversed = false;
    int32_t waiting = recorders::SWAP_AT_CYCLE_END;
    engine.swapState.compare_exchange_strong(waiting, recorders::SWAP_NOW);
}

// --- audio -----------------------------------------------------------------------------------

recorders::QuillowControls Quillow::readControls(const ProcessArgs& args) {
    (void)args;
    recorders::QuillowControls c;
    const bool cv = inputs[CV_INPUT].isConnected();
    if (cv) {
        c.gesture = clampVolts(inputs[CV_INPUT].getVoltage());
    } else {
        float k = params[GESTURE_PARAM].getValue();
        c.gesture = knobRange.load() == 1 ? k * 10.0 : (k - 0.5) * 10.0;
    }
    c.bpm = timebase.rate * 240.0;
    c.knobSource = !cv;
    c.sync = params[TIME_PARAM].getValue() > 0.5f;
    c.loop = params[PLAY_PARAM].getValue() > 0.5f;
    c.lengthIndex = copperlad::tableIndex(std::round(params[LENGTH_PARAM].getValue()), 6);
    c.speed = params[SPEED_PARAM].getValue();
    float speedCv = inputs[SPEED_INPUT].getVoltage();
    if (std::isfinite(speedCv)) c.speed += speedCv;
    double e = params[SMOOTH_PARAM].getValue();
    float smoothCv = inputs[SMOOTH_INPUT].getVoltage();
    if (std::isfinite(smoothCv)) e += 0.1 * smoothCv;
    e = std::clamp(e, 0.0, 1.0);
    c.smoothMs = 1000.0 * e * e * e;

    // While a button is held its gate input is not read.
    bool reverseControl;
    if (params[REVERSE_PARAM].getValue() > 0.5f) {
        reverseControl = true;
    } else {
        reverseTrigger_.process(inputs[REVERSE_INPUT].getVoltage());
        reverseControl = reverseTrigger_.high();
    }
    if (reverseControl && !reverseHeld_ && reverseButton.load() == 0) reversed = !reversed.load();
    reverseHeld_ = reverseControl;
    c.reverse = reverseButton.load() == 1 ? reverseControl : reversed.load();

    if (params[RECORD_PARAM].getValue() > 0.5f) {
        c.recordGate = true;
    } else {
        recordTrigger_.process(inputs[RECORD_INPUT].getVoltage());
        c.recordGate = recordTrigger_.high();
    }
    if (params[PUNCH_PARAM].getValue() > 0.5f) {
        c.punchGate = true;
    } else {
        punchTrigger_.process(inputs[PUNCH_INPUT].getVoltage());
        c.punchGate = punchTrigger_.high();
    }
    c.recordButtons = static_cast<uint32_t>(recordButtons.load());
    c.startOn = static_cast<uint32_t>(startOn.load());
    c.idleOutput = static_cast<uint32_t>(idleOutput.load());
    return c;
}

void Quillow::process(const ProcessArgs& args) {
    shapes::TimebaseInput tin;
    tin.bpm = shapeui::bpmOf(params[TEMPO_PARAM].getValue());
    tin.clockConnected = inputs[CLOCK_INPUT].getChannels() > 0;
    tin.clock = finiteOr0(inputs[CLOCK_INPUT].getVoltage());
    tin.reset = finiteOr0(inputs[TRIGGER_INPUT].getVoltage());
    tin.resetButton = params[TRIGGER_PARAM].getValue() > 0.5f;
    tin.restart = false;
    tin.pulsesPerCycle = shapeui::validPulses(pulsesPerCycle.load());
    tin.resetOnPulse = true;
    const shapes::Timebase::Step tb = timebase.process(tin);

    const recorders::QuillowControls c = readControls(args);
    const recorders::QuillowStep st = engine.process(c, tb);

    // File stepping and saving: edges only, so a control held at start does nothing.
    const bool prevFileEdge = prevFileTrigger_.process(inputs[PREV_FILE_INPUT].getVoltage());
    const bool nextFileEdge = nextFileTrigger_.process(inputs[NEXT_FILE_INPUT].getVoltage());
    const bool prevDown = params[PREV_FILE_PARAM].getValue() > 0.5f;
    const bool nextDown = params[NEXT_FILE_PARAM].getValue() > 0.5f;
    const bool saveDown = params[SAVE_PARAM].getValue() > 0.5f;
    if ((prevDown && !prevFileHeld_) || prevFileEdge) stepRequests.fetch_sub(1);
    if ((nextDown && !nextFileHeld_) || nextFileEdge) stepRequests.fetch_add(1);
    if (saveDown && !saveHeld_) saveRequests.fetch_add(1);
    prevFileHeld_ = prevDown;
    nextFileHeld_ = nextDown;
    saveHeld_ = saveDown;

    outputs[MAIN_OUTPUT].setVoltage(std::isfinite(st.value) ? static_cast<float>(st.value) : 0.f);
    float endOfCycle = 0.f;
    if (st.endOfCycle) {
        pulseTimer_ = 0.001 - args.sampleTime;
        endOfCycle = 10.f;
    } else if (pulseTimer_ > 0.0) {
        pulseTimer_ -= args.sampleTime;
        endOfCycle = 10.f;
    }
    outputs[END_OF_CYCLE_OUTPUT].setVoltage(endOfCycle);

    if (st.capReached) limitReached = true;

    const bool recording = st.state == recorders::Q_RECORDING || st.state == recorders::Q_PUNCHING;
    recordingNow = recording;
    if (recording && st.state != prevState_) {
        recordStartPos_ = static_cast<float>(st.position);
        recordStarts.fetch_add(1);
    }
    prevState_ = st.state;

    blinkPhase_ += 2.f * args.sampleTime;
    if (blinkPhase_ >= 1.f) blinkPhase_ -= 1.f;
    if (lightDivider_-- <= 0) {
        lightDivider_ = 7;
        const float blink = blinkPhase_ < 0.5f ? 1.f : 0.f;
        float record = 0.f, punch = 0.f;
        switch (st.state) {
            case recorders::Q_RECORDING:
                record = 1.f;
                break;
            case recorders::Q_ARMED:
            case recorders::Q_CUED:
                record = blink;
                break;
            case recorders::Q_PUNCH_ARMED:
                punch = blink;
                break;
            case recorders::Q_PUNCHING:
                punch = 1.f;
                break;
            default:
                break;
        }
        lights[RECORD_LIGHT].setBrightness(record);
        lights[PUNCH_LIGHT].setBrightness(punch);
        lights[REVERSE_LIGHT].setBrightness(c.reverse ? 1.f : 0.f);
        engineState = st.state;
    }
    livePlayhead = static_cast<float>(st.position);

    if (traceColumn_ % 8 == 0) {
        int column = traceColumn_ / 8;
        engine.renderTrace(c, traceRaw_.data(), traceShown_.data(), QuillowFrame::kColumns, column,
                           column + 1);
    }
    if (++traceColumn_ >= 2048) {
        traceColumn_ = 0;
        publishFrame(c, st);
    }
}

void Quillow::publishFrame(const recorders::QuillowControls& c, const recorders::QuillowStep& st) {
    QuillowFrame& f = nextFrame_;
    f.raw = traceRaw_;
    f.shown = traceShown_;
    f.playhead = static_cast<float>(st.position);
    f.state = st.state;
    f.recording = recordingNow.load();
    const recorders::Take& take = *engine.liveTake();
    f.empty = take.length < 1;
    f.bars = static_cast<float>(recorders::effectiveBars(take));
    f.seconds = static_cast<float>(take.seconds);
    take.name.read(f.name.data());
    f.name[63] = 0;
    f.modified = take.modified.load();
    if (st.state == recorders::Q_RECORDING && take.mode == recorders::TAKE_FREE) {
        f.rangeStart = 0.f;
        f.rangeEnd = 1.f;
    } else {
        f.rangeStart = recordStartPos_;
        f.rangeEnd = static_cast<float>(st.position);
    }
    f.sync = c.sync;
    f.loop = c.loop;
    f.reverse = c.reverse;
    f.cvInput = !c.knobSource;
    f.unipolar = knobRange.load() == 1;
    f.lengthIndex = c.lengthIndex;
    f.tempo = static_cast<float>(timebase.rate * 240.0);
    f.speedRatio = static_cast<float>(recorders::QuillowEngine::speedRatio(c));
    f.smoothMs = static_cast<float>(c.smoothMs);
    f.pendingLoad = engine.swapState.load() == recorders::SWAP_AT_CYCLE_END;
    // A frame dropped because a reader held the lock is replaced by the next one 2048 samples later.
    frame.publish(f);
}

// --- state -----------------------------------------------------------------------------------

json_t* Quillow::takeToJson(const recorders::Take& take) {
    json_t* o = json_object();
    json_object_set_new(o, "mode", json_string(take.mode == recorders::TAKE_FREE ? "free" : "sync"));
    json_object_set_new(o, "bars", json_real(take.bars));
    json_object_set_new(o, "seconds", json_real(take.seconds));
    json_object_set_new(o, "bpm", json_real(take.bpm));
    json_object_set_new(o, "name", json_string(take.name.get().c_str()));
    json_object_set_new(o, "modified", json_boolean(take.modified.load()));
    json_object_set_new(o, "length", json_integer(take.length));
    json_object_set_new(o, "data",
                        json_string(rack::string::toBase64(recorders::packSamples16(take)).c_str()));
    return o;
}

bool Quillow::takeFromJson(const json_t* o, recorders::Take& take) {
    take.clearMeta();
    const char* data = json_string_value(json_object_get(o, "data"));
    const json_t* lengthJ = json_object_get(o, "length");
    if (!data || !json_is_integer(lengthJ)) return false;
    json_int_t n = json_integer_value(lengthJ);
    if (n < 1 || n > recorders::kTakeCapacity) return false;
    std::vector<uint8_t> bytes = rack::string::fromBase64(data);
    if (bytes.size() != 2 * static_cast<size_t>(n) ||
        !recorders::unpackSamples16(bytes.data(), bytes.size(), take))
        return false;
    const char* mode = json_string_value(json_object_get(o, "mode"));
    std::string modeText = mode ? mode : "";
    if (modeText != "sync" && modeText != "free") {
        take.clearMeta();
        return false;
    }
    take.mode = modeText == "free" ? recorders::TAKE_FREE : recorders::TAKE_SYNC;
    const json_t* bpmJ = json_object_get(o, "bpm");
    double bpm = json_is_number(bpmJ) ? json_number_value(bpmJ) : NAN;
    take.bpm = clampFinite(bpm, 1.0, 1000.0, 120.0);
    if (take.mode == recorders::TAKE_SYNC) {
        const json_t* barsJ = json_object_get(o, "bars");
        double bars = json_is_number(barsJ) ? json_number_value(barsJ) : NAN;
        take.bars = 1.0;
        for (double m : recorders::kLengthBars)
            if (std::isfinite(bars) && std::fabs(bars - m) <= 1e-9) take.bars = m;
        take.seconds = take.bars * 240.0 / take.bpm;
    } else {
        const json_t* secondsJ = json_object_get(o, "seconds");
        double seconds = json_is_number(secondsJ) ? json_number_value(secondsJ) : NAN;
        take.seconds = std::isfinite(seconds) && seconds > 0.0 ? seconds : take.length * 0.001;
        take.bars = recorders::effectiveBars(take);
    }
    const char* name = json_string_value(json_object_get(o, "name"));
    std::string nameText = name ? name : "";
    if (nameText.size() > recorders::TakeName::kLength) nameText.resize(recorders::TakeName::kLength);
    take.name.set(nameText);
    take.modified = json_is_true(json_object_get(o, "modified"));
    return true;
}

json_t* Quillow::pendingRestoredTake() {
    std::lock_guard lock(restoreMutex_);
    json_t* waiting = patchTake.load();
    if (!waiting) waiting = restoredTake_;
    return waiting ? json_deep_copy(waiting) : nullptr;
}

json_t* Quillow::dataToJson() {
    json_t* root = json_object();
    json_object_set_new(root, "knobRange", json_integer(knobRange.load()));
    json_object_set_new(root, "recordButtons", json_integer(recordButtons.load()));
    json_object_set_new(root, "reverseButton", json_integer(reverseButton.load()));
    json_object_set_new(root, "reversed", json_boolean(reversed.load()));
    json_object_set_new(root, "startOn", json_integer(startOn.load()));
    json_object_set_new(root, "idleOutput", json_integer(idleOutput.load()));
    json_object_set_new(root, "pulsesPerCycle", json_integer(pulsesPerCycle.load()));
    json_object_set_new(root, "fileAtCycleEnd", json_boolean(fileAtCycleEnd.load()));
    json_object_set_new(root, "folder", json_string(folder.get().c_str()));
    // A take restored from the patch is the module's take even before the engine installed it.
    if (json_t* restored = pendingRestoredTake()) {
        if (json_is_object(restored) && json_object_size(restored) > 0)
            json_object_set_new(root, "take", restored);
        else
            json_decref(restored);
    } else {
        const recorders::Take& take = *engine.liveTake();
        if (take.length >= 1) json_object_set_new(root, "take", takeToJson(take));
    }
    return root;
}

void Quillow::dataFromJson(json_t* root) {
    knobRange = integerIn(json_object_get(root, "knobRange"), 0, 1, 0);
    recordButtons = integerIn(json_object_get(root, "recordButtons"), 0, 1, 0);
    reverseButton = integerIn(json_object_get(root, "reverseButton"), 0, 1, 1);
    reversed = json_is_true(json_object_get(root, "reversed"));
    startOn = integerIn(json_object_get(root, "startOn"), 0, 1, 0);
    idleOutput = integerIn(json_object_get(root, "idleOutput"), 0, 2, 2);
    const json_t* pulsesJ = json_object_get(root, "pulsesPerCycle");
    int32_t pulses =
        !pulsesJ ? 4 : (json_is_integer(pulsesJ) ? static_cast<int32_t>(json_integer_value(pulsesJ)) : 0);
    pulsesPerCycle = shapeui::validPulses(pulses);
    fileAtCycleEnd = json_is_true(json_object_get(root, "fileAtCycleEnd"));
    const char* folderText = json_string_value(json_object_get(root, "folder"));
    folder.set(patchFolder(folderText ? folderText : ""));
    rescan = true;
    if (json_t* sync = json_object_get(root, "sync"); json_is_boolean(sync))
        params[TIME_PARAM].setValue(json_is_true(sync) ? 1.f : 0.f);
    if (json_t* loop = json_object_get(root, "loop"); json_is_boolean(loop))
        params[PLAY_PARAM].setValue(json_is_true(loop) ? 1.f : 0.f);
    if (json_is_true(json_object_get(root, "keepTake"))) return;

    json_t* take = json_object_get(root, "take");
    json_t* copy = take ? json_deep_copy(take) : json_object();
    std::lock_guard lock(restoreMutex_);
    json_decref(patchTake.exchange(copy));
}

void Quillow::filterMenuUndoJson(json_t* moduleJ) {
    json_t* data = json_object_get(moduleJ, "data");
    if (!data) return;
    json_object_del(data, "take");
    json_object_set_new(data, "keepTake", json_true());
}

}  // namespace recorders
