#include "shapes/Grendl.hpp"
#include "common/Finite.hpp"
#include "files/HostVolumes.hpp"

#include "common/PresetFolder.hpp"
#include "shapes/Recipes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int kPublishEvery = 2048;
constexpr char kLetters[3] = {'A', 'B', 'C'};

using copperlad::finiteOr0;
using shapes::floorInt;
using shapes::nearestInt;

bool isLoopWave(int32_t wave) {
    return wave == shapes::WAVE_STEPPED_LOOP || wave == shapes::WAVE_SMOOTH_LOOP;
}

uint32_t newSeed() {
    return static_cast<uint32_t>(rack::random::get<uint64_t>() >> 32);
}

/** The per-operator drift draw of control `salt` (0 level, 1 phase, 2 param) for cycle m. */
double driftDraw(int k, int salt, uint32_t m) {
    uint32_t s = 2639398313u + static_cast<uint32_t>(k) * 2998091144u;
    if (salt == 1) s -= 374761393u;
    if (salt == 2) s -= 749522786u;
    s ^= 1019100841u;
    return shapes::mixBits((3584604037u + m * 2654435761u) ^ s) / 4294967296.0;
}

/** A smooth random walk over the operator's cycles, 0..1. */
double drift(int k, int salt, double position) {
    int64_t n = 0;
    double f = 0.0;
    if (std::isfinite(position)) {
        n = floorInt(position);
        f = position - static_cast<double>(n);
    }
    const double w = (1.0 - std::cos(std::numbers::pi * f)) / 2.0;
    const double a = driftDraw(k, salt, static_cast<uint32_t>(n));
    const double b = driftDraw(k, salt, static_cast<uint32_t>(n + 1));
    return a + (b - a) * w;
}

double rangeValue(double v, int32_t range) {
    return shapes::rangeVolts(v, range);
}

}  // namespace

std::string Grendl::AlgorithmQuantity::getDisplayValueString() {
    auto* g = dynamic_cast<Grendl*>(module);
    if (!g) return "";
    const int step = paramId == NEXT_ALGORITHM_PARAM ? 1 : 10;
    return shapes::algorithmName(static_cast<shapes::Algorithm>((g->algorithm.load() + step) % 11));
}

shapes::Wave Grendl::OperatorParamQuantity::wave() {
    auto* g = dynamic_cast<Grendl*>(module);
    if (!g) return shapes::WAVE_SINE;
    return static_cast<shapes::Wave>(
        std::clamp<int32_t>(g->waves[static_cast<size_t>(paramId / 8)].load(), 0, 11));
}

std::string Grendl::OperatorParamQuantity::getLabel() {
    const std::string letter(1, kLetters[std::clamp(paramId / 8, 0, 2)]);
    if (!module) return letter + " param";
    std::string name = shapes::lowerCase(shapes::paramName(wave()));
    return letter + " " + (name.empty() ? "param" : name);
}

std::string Grendl::OperatorParamQuantity::getUnit() {
    switch (wave()) {
        case shapes::WAVE_STEPPED_RANDOM:
        case shapes::WAVE_STEPPED_LOOP:
            return module ? " steps" : "%";
        case shapes::WAVE_SMOOTH_RANDOM:
        case shapes::WAVE_SMOOTH_LOOP:
            return module ? " points" : "%";
        default:
            return "%";
    }
}

std::string Grendl::OperatorParamQuantity::getDisplayValueString() {
    const shapes::Wave w = wave();
    const double segments = shapes::randomSegments(w, getValue());
    if (!module || segments <= 0.0) return ParamQuantity::getDisplayValueString();
    return rack::string::f(w == shapes::WAVE_SMOOTH_RANDOM ? "%.1f" : "%.0f", segments);
}

void Grendl::OperatorParamQuantity::setDisplayValueString(std::string s) {
    const shapes::Wave w = wave();
    if (!module || shapes::paramForSegments(w, 0.0) < 0.0) return ParamQuantity::setDisplayValueString(s);
    char* end = nullptr;
    const double n = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(n)) return;
    setValue(static_cast<float>(shapes::paramForSegments(w, n)));
}

Grendl::Grendl() : fileThread(nullptr, [this] { serviceFiles(); }) {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, NUM_LIGHTS);
    std::vector<std::string> ratioLabels, waveLabels;
    for (int i = 0; i < shapes::kRatioCount; ++i) ratioLabels.emplace_back(shapes::ratioLabel(i));
    for (const char* name : shapes::kWaveNames) waveLabels.emplace_back(name);
    const shapes::CombineControls& first = shapes::kGrendlPresets[0].controls;
    for (int k = 0; k < 3; ++k) {
        const std::string letter(1, kLetters[k]);
        const int p = 8 * k, in = 4 * k;
        configSwitch(p + RATIO_PARAM, 0.f, 14.f, 3.f, letter + " ratio", ratioLabels);
        auto* wave = configSwitch(p + WAVE_PARAM, 0.f, 11.f, first.ops[k].wave, letter + " wave", waveLabels);
        wave->randomizeEnabled = false;
        configParam<OperatorParamQuantity>(p + SHAPE_PARAM, 0.f, 1.f, 0.5f, letter + " param", "%", 0.f,
                                           100.f);
        configParam(p + PHASE_PARAM, 0.f, 1.f, 0.f, letter + " phase", " deg", 0.f, 360.f);
        configParam(p + LEVEL_PARAM, -1.f, 1.f, 0.f, letter + " level", "%", 0.f, 100.f);
        configParam(p + SHAPE_CV_PARAM, -1.f, 1.f, 0.f, letter + " param CV amount");
        configParam(p + PHASE_CV_PARAM, -1.f, 1.f, 0.f, letter + " phase CV amount");
        configParam(p + LEVEL_CV_PARAM, -1.f, 1.f, 0.f, letter + " level CV amount");
        configInput(in + RATIO_INPUT, letter + " ratio CV");
        configInput(in + SHAPE_INPUT, letter + " param CV");
        configInput(in + PHASE_INPUT, letter + " phase CV");
        configInput(in + LEVEL_INPUT, letter + " level CV");
        auto* trace = configSwitch(TRACE_PARAM + k, 0.f, 1.f, 1.f, letter + " trace", {"Hidden", "Shown"});
        trace->randomizeEnabled = false;
        configOutput(OPERATOR_OUTPUT + k, std::string("Operator ") + letter);
    }
    configParam<AlgorithmQuantity>(NEXT_ALGORITHM_PARAM, 0.f, 1.f, 0.f, "Next algorithm");
    configParam<AlgorithmQuantity>(PREV_ALGORITHM_PARAM, 0.f, 1.f, 0.f, "Previous algorithm");
    configParam(SPARE_PARAM, 0.f, 1.f, 0.f, "Unused")->randomizeEnabled = false;
    configButton(PREV_PRESET_PARAM, "Previous preset");
    configButton(NEXT_PRESET_PARAM, "Next preset");
    shapeui::configBpm(this, TEMPO_PARAM);
    configButton(RESET_PARAM, "Reset");
    configButton(HALF_SPEED_PARAM, "Half speed");
    configButton(DOUBLE_SPEED_PARAM, "Double speed");
    configButton(SPEED_X1_PARAM, "Speed x1");
    configButton(SAVE_PRESET_PARAM, "Save preset");
    configButton(DELETE_PRESET_PARAM, "Delete preset");
    configInput(ALGORITHM_INPUT, "Algorithm CV");
    configInput(CLOCK_INPUT, "Clock");
    configInput(RESET_INPUT, "Reset");
    configInput(HALF_SPEED_INPUT, "Half speed");
    configInput(DOUBLE_SPEED_INPUT, "Double speed");
    configOutput(MAIN_OUTPUT, "Main");
    configOutput(INVERTED_OUTPUT, "Inverted");
    configOutput(END_OF_CYCLE_OUTPUT, "End of cycle");

    settings.setDefaults();
    applyControls(first);
    for (auto& seed : loopSeeds) seed = newSeed();
    engine.scanStepsPerCall = 1;
    SampleRateChangeEvent e;
    e.sampleRate = APP->engine ? APP->engine->getSampleRate() : 48000.f;
    e.sampleTime = 1.f / e.sampleRate;
    onSampleRateChange(e);
    rescanRequest = 1;
    controlsStale = 1;
    fileThread.start();
}

Grendl::~Grendl() {
    fileThread.stop();
    dialogHandle_.invalidate();
}

void Grendl::applyControls(const shapes::CombineControls& c) {
    for (int k = 0; k < 3; ++k) {
        const shapes::OperatorControls& op = c.ops[k];
        waves[static_cast<size_t>(k)] = op.wave;
        params[8 * k + RATIO_PARAM].setValue(static_cast<float>(std::clamp<int32_t>(op.ratio, 0, 14)));
        params[8 * k + SHAPE_PARAM].setValue(static_cast<float>(op.param));
        params[8 * k + PHASE_PARAM].setValue(static_cast<float>(op.phase));
        params[8 * k + LEVEL_PARAM].setValue(static_cast<float>(op.level));
    }
    algorithm = std::clamp<int32_t>(c.algorithm, 0, 10);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    controlsChanged = 1;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    controlsPosted = 1;
}

void Grendl::showMessage(const std::string& text) {
    std::string shown;
    for (char ch : text) {
        if (shown.size() >= 26) break;
        unsigned char u = static_cast<unsigned char>(ch);
        if (u >= 'a' && u <= 'z') u = static_cast<unsigned char>(u - 'a' + 'A');
        shown.push_back(u < 32 || u > 126 ? '?' : static_cast<char>(u));
    }
    statusText.set(shown);
    statusUntil.exchange(rack::system::getTime() + 3.0);
}

std::string Grendl::status() const {
    if (rack::system::getTime() >= statusUntil.load()) return {};
    return statusText.get();
}

void Grendl::onSampleRateChange(const SampleRateChangeEvent& e) {
    sampleRate_ = e.sampleRate;
    timebase.sampleRate = std::max(static_cast<double>(e.sampleRate), 1.0);
    engine.setSampleRate(static_cast<double>(e.sampleRate) * 0.125);
    lastSlewMs_ = -1.f;
}

void Grendl::setDefaults() {
    settings.setDefaults();
    cycleSpeed.restore(0);
    timebase.phaseOffset = 0.0;
    algorithmAtCycleEnd = false;
    speedRatioAtCycleEnd = true;
    resetOnPulse = true;
    newLoopOnReset = true;
    oneShot = false;
    idleOutput = 2;
    hideZeroLevelTraces = false;
}

void Grendl::onReset(const ResetEvent& e) {
    Module::onReset(e);
    applyControls(shapes::kGrendlPresets[0].controls);
    for (int k = 0; k < 3; ++k)
        params[8 * k + WAVE_PARAM].setValue(shapes::kGrendlPresets[0].controls.ops[k].wave);
    algorithm = 0;
    setDefaults();
}

void Grendl::onRandomize(const RandomizeEvent& e) {
    Module::onRandomize(e);
    for (int k = 0; k < 3; ++k) {
        const int32_t wave = static_cast<int32_t>((rack::random::get<uint64_t>() >> 32) % 10);
        waves[static_cast<size_t>(k)] = wave;
        params[8 * k + WAVE_PARAM].setValue(static_cast<float>(wave));
        lastWaveParam_[k] = wave;
    }
    newSeedsForLoopWaves();
}

void Grendl::newSeedsForLoopWaves() {
    for (size_t k = 0; k < 3; ++k)
        if (isLoopWave(waves[k].load())) loopSeeds[k] = newSeed();
}

shapes::CombineControls Grendl::currentControls() {
    shapes::CombineControls c;
    for (int k = 0; k < 3; ++k) {
        shapes::OperatorControls& op = c.ops[k];
        op.wave = static_cast<shapes::Wave>(std::clamp<int32_t>(waves[static_cast<size_t>(k)].load(), 0, 11));
        op.ratio = std::clamp(nearestInt(params[8 * k + RATIO_PARAM].getValue()), 0, 14);
        op.param = params[8 * k + SHAPE_PARAM].getValue();
        op.phase = params[8 * k + PHASE_PARAM].getValue();
        op.level = params[8 * k + LEVEL_PARAM].getValue();
    }
    c.algorithm = static_cast<shapes::Algorithm>(std::clamp<int32_t>(algorithm.load(), 0, 10));
    return c;
}

void Grendl::process(const ProcessArgs& args) {
    shapes::TimebaseInput tin;
    tin.bpm = shapeui::bpmOf(params[TEMPO_PARAM].getValue());
    tin.clockConnected = inputs[CLOCK_INPUT].isConnected();
    tin.clock = finiteOr0(inputs[CLOCK_INPUT].getVoltage());
    tin.reset = finiteOr0(inputs[RESET_INPUT].getVoltage());
    tin.resetButton = params[RESET_PARAM].getValue() > 0.5f;
    const bool oneShotOn = oneShot.load(std::memory_order_relaxed);
    tin.restart = !oneShotOn && oneShotEntered;
    tin.pulsesPerCycle = shapeui::validPulses(settings.pulsesPerCycle.load(std::memory_order_relaxed));
    tin.resetOnPulse = resetOnPulse.load(std::memory_order_relaxed);
    const shapes::Timebase::Step tb = timebase.process(tin);

    const shapes::CycleSpeed::Position at = cycleSpeed.advance(tb, speedNow);
    double position = at.position;
    bool boundary = false;
    bool cycleEnd = at.cycleEnd;
    if (tb.restarted) {
        if (oneShotOn && oneShotEntered) {
            oneShotIdle = false;  // a reset runs one cycle
        } else if (!oneShotOn) {
            oneShotEntered = oneShotIdle = false;
        }
        engine.reset();
        if (newLoopOnReset.load(std::memory_order_relaxed)) newSeedsForLoopWaves();
        boundary = true;
    }

    // One-shot: idle until a reset, one cycle, idle again holding a value.
    if (oneShotOn) {
        if (!oneShotEntered) {
            oneShotEntered = oneShotIdle = true;
            idleFirst = idleLast = 0.0;
            engine.reset();
        } else if (!oneShotIdle && cycleEnd) {
            const double n = static_cast<double>(floorInt(position));
            oneShotIdle = true;
            idleLast = n - 1e-9;
            idleFirst = n - 1.0;
        } else if (oneShotIdle && cycleEnd) {
            cycleEnd = false;  // the timebase runs on, but an idle one-shot has no cycles to end
        }
    } else {
        oneShotEntered = oneShotIdle = false;
    }
    const int32_t idle = idleOutput.load(std::memory_order_relaxed);
    if (oneShotIdle) position = idle == 1 ? idleFirst : idleLast;
    forceZero_ = oneShotIdle && idle == 2;

    if (cycleEnd) {
        engine.cycleWrapped();
        boundary = true;
    }
    if (boundary || --controlCountdown_ <= 0) {
        evaluate(position, boundary);
        controlCountdown_ = 8;
    }

    const int32_t range = settings.range.load(std::memory_order_relaxed);
    float volts[4];
    for (int i = 0; i < 4; ++i) {
        Ramp& r = ramps_[i];
        if (r.remaining > 0) {
            --r.remaining;
            r.value = r.remaining == 0 ? r.target : r.value + r.step;
        }
        const double target = forceZero_ ? 0.0 : r.value;
        volts[i] = finiteOr0(static_cast<float>(slews_[i].follow(target)));
    }
    outputs[MAIN_OUTPUT].setVoltage(volts[0]);
    const float top = range == shapes::RANGE_UNIPOLAR_10  ? 10.f
                      : range == shapes::RANGE_UNIPOLAR_5 ? 5.f
                                                          : 0.f;
    outputs[INVERTED_OUTPUT].setVoltage(top - volts[0]);
    for (int k = 0; k < 3; ++k) {
        outputs[OPERATOR_OUTPUT + k].setVoltage(volts[k + 1]);
        operatorVolts_[k] = volts[k + 1];
    }

    outputs[END_OF_CYCLE_OUTPUT].setVoltage(endPulse_.process(boundary, args.sampleTime));

    cycleStart_ = std::isfinite(position) ? std::floor(position) : 0.0;
    if (--publishCountdown_ <= 0) {
        publishCountdown_ = kPublishEvery;
        publishFrame(position);
    }
}

void Grendl::applyLoadRequest() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (loadPending.load() != 1) return;
    applyControls(loadControls);
    for (size_t k = 0; k < 3; ++k) {
        if (loadHasSeeds)
            loopSeeds[k] = loadSeeds[k];
        else if (isLoopWave(waves[k].load()))
            loopSeeds[k] = newSeed();
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    loadPending = 0;
}

void Grendl::evaluate(double x, bool boundary) {
    raiseFileRequests();
    applyLoadRequest();
    followWaveKnobs();
    readAlgorithmAndSpeedButtons();
    updateSlews();
    shapes::CombineControls c = modulatedControls(x);
    const bool posted = applyAlgorithmAndRatios(c, x, boundary);
    shownControls_ = c;
    if (posted) {
        engine.realign();
        glideSamples_ = static_cast<int32_t>(sampleRate_ * 0.01f);
    }
    const shapes::CombineOutput out = engine.process(c, x, false);
    const int32_t range = settings.range.load(std::memory_order_relaxed);
    double treated[4];
    treatOutputs(c, out, range, treated);
    rampToward(treated, range);
    keepHistory(x, treated, out, c);
}

void Grendl::raiseFileRequests() {
    auto fenced = [](std::atomic<int32_t>& counter, int32_t delta) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        counter.fetch_add(delta);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    };
    // Handed over before any request is raised, so the worker serves a request with the knobs
    // of its moment.
    knobControls.publish(currentControls());
    if (saveEdge_.button(params[SAVE_PRESET_PARAM].getValue())) fenced(saveRequests, 1);
    if (deleteEdge_.button(params[DELETE_PRESET_PARAM].getValue())) fenced(deleteRequests, 1);
    if (prevPresetEdge_.button(params[PREV_PRESET_PARAM].getValue())) fenced(presetStepRequests, -1);
    if (nextPresetEdge_.button(params[NEXT_PRESET_PARAM].getValue())) fenced(presetStepRequests, 1);
}

void Grendl::followWaveKnobs() {
    // A turned wave knob sets the wave; otherwise the knob shows the wave a preset or menu set.
    for (int k = 0; k < 3; ++k) {
        auto& wave = waves[static_cast<size_t>(k)];
        const int32_t knob = std::clamp(nearestInt(params[8 * k + WAVE_PARAM].getValue()), 0, 11);
        if (knob != lastWaveParam_[k] && lastWaveParam_[k] != -1) {
            const int32_t before = wave.load();
            wave = knob;
            if (isLoopWave(knob) && knob != before) loopSeeds[static_cast<size_t>(k)] = newSeed();
        } else if (wave.load() != knob) {
            params[8 * k + WAVE_PARAM].setValue(static_cast<float>(wave.load()));
        }
        lastWaveParam_[k] = wave.load();
    }
}

void Grendl::readAlgorithmAndSpeedButtons() {
    if (prevAlgoEdge_.button(params[PREV_ALGORITHM_PARAM].getValue()))
        algorithm = (algorithm.load() + 10) % 11;
    if (nextAlgoEdge_.button(params[NEXT_ALGORITHM_PARAM].getValue()))
        algorithm = (algorithm.load() + 1) % 11;

    speedNow = !speedRatioAtCycleEnd.load(std::memory_order_relaxed);
    const bool halfPress = halfButton_.button(params[HALF_SPEED_PARAM].getValue());
    const bool halfGate = halfGate_.gate(inputs[HALF_SPEED_INPUT].getVoltage());
    if (halfPress || halfGate) cycleSpeed.slower();
    const bool doublePress = doubleButton_.button(params[DOUBLE_SPEED_PARAM].getValue());
    const bool doubleGate = doubleGate_.gate(inputs[DOUBLE_SPEED_INPUT].getVoltage());
    if (doublePress || doubleGate) cycleSpeed.faster();
    if (x1Button_.button(params[SPEED_X1_PARAM].getValue())) cycleSpeed.speed = 0;
}

void Grendl::updateSlews() {
    const float slewMs = settings.slewMs.load(std::memory_order_relaxed);
    if (slewMs == lastSlewMs_) return;
    const double coefficient = slewMs > 0.f ? copperlad::slewCoefficient<double>(slewMs, sampleRate_) : 1.0;
    for (auto& s : slews_) s.coefficient = coefficient;
    lastSlewMs_ = slewMs;
}

shapes::CombineControls Grendl::modulatedControls(double x) {
    shapes::CombineControls c;
    for (int k = 0; k < 3; ++k) {
        shapes::OperatorControls& op = c.ops[k];
        const int p = 8 * k, in = 4 * k;
        op.wave = static_cast<shapes::Wave>(std::clamp<int32_t>(waves[static_cast<size_t>(k)].load(), 0, 11));
        op.seed = loopSeeds[static_cast<size_t>(k)].load();
        const float ratioCv = finiteOr0(inputs[in + RATIO_INPUT].getVoltage());
        requestedRatio[k] = std::clamp(
            nearestInt(params[p + RATIO_PARAM].getValue()) + nearestInt(std::clamp(ratioCv, -100.f, 100.f)),
            0, 14);
        const double opPosition = x * shapes::ratioValue(appliedRatio[k]) + engine.phaseShift[k];
        // One knob with its CV: a cable scales the CV; without one a positive amount feeds the
        // operator's own output back and a negative amount drifts smoothly from cycle to cycle.
        auto modulated = [&](int knobId, int amountId, int inputId, double factor, double driftScale,
                             int salt) {
            double value = params[knobId].getValue();
            const double amount = params[amountId].getValue();
            if (inputs[inputId].isConnected())
                value += factor * amount * finiteOr0(inputs[inputId].getVoltage());
            else if (amount > 0.0)
                value += factor * amount * operatorVolts_[k];
            else if (amount < 0.0)
                value += driftScale * -amount * (drift(k, salt, opPosition) - 0.5);
            return finiteOr0(value);
        };
        const double phase = modulated(p + PHASE_PARAM, p + PHASE_CV_PARAM, in + PHASE_INPUT, 0.2, 1.0, 1);
        op.phase = phase - std::floor(phase);
        op.level = std::clamp(modulated(p + LEVEL_PARAM, p + LEVEL_CV_PARAM, in + LEVEL_INPUT, 0.4, 2.0, 0),
                              -1.0, 1.0);
        if (op.wave == shapes::WAVE_INPUT) {
            op.input = finiteOr0(inputs[in + SHAPE_INPUT].getVoltage());
            op.inputGain = 1.0 + params[p + SHAPE_CV_PARAM].getValue();
            op.param = std::clamp(static_cast<double>(params[p + SHAPE_PARAM].getValue()), 0.0, 1.0);
        } else {
            op.param = std::clamp(
                modulated(p + SHAPE_PARAM, p + SHAPE_CV_PARAM, in + SHAPE_INPUT, 0.2, 1.0, 2), 0.0, 1.0);
        }
    }
    return c;
}

bool Grendl::applyAlgorithmAndRatios(shapes::CombineControls& c, double x, bool boundary) {
    const float algoCv = finiteOr0(inputs[ALGORITHM_INPUT].getVoltage());
    requestedAlgorithm =
        (((algorithm.load() + nearestInt(1.1 * std::clamp(algoCv, -100.f, 100.f))) % 11) + 11) % 11;
    const bool changed = controlsChanged.exchange(0) != 0;
    if (changed || boundary || !algorithmAtCycleEnd.load(std::memory_order_relaxed))
        appliedAlgorithm = requestedAlgorithm;

    const bool posted = controlsPosted.exchange(0) != 0;
    const bool wasReloaded = reloaded.exchange(0) != 0;
    const bool atEnd = speedRatioAtCycleEnd.load(std::memory_order_relaxed);
    for (int k = 0; k < 3; ++k) {
        if (requestedRatio[k] == appliedRatio[k]) continue;
        if (posted || wasReloaded || !atEnd) {
            appliedRatio[k] = requestedRatio[k];
        } else if (boundary) {
            // At a cycle end a new ratio applies only where it keeps the operator's phase whole.
            const double whole = std::floor(finiteOr0(x));
            const double shift =
                (shapes::ratioValue(appliedRatio[k]) - shapes::ratioValue(requestedRatio[k])) * whole;
            if (shift == std::floor(shift)) {
                appliedRatio[k] = requestedRatio[k];
                engine.pendingPhase = whole;
                engine.pendingPhaseSet = true;
            }
        }
    }
    for (int k = 0; k < 3; ++k) c.ops[k].ratio = appliedRatio[k];
    c.algorithm = static_cast<shapes::Algorithm>(appliedAlgorithm);
    return posted;
}

void Grendl::treatOutputs(const shapes::CombineControls& c, const shapes::CombineOutput& out, int32_t range,
                          double treated[4]) const {
    const auto treatment = static_cast<shapes::Treat>(settings.treat.load(std::memory_order_relaxed));
    const bool unipolar = range == shapes::RANGE_UNIPOLAR_10 || range == shapes::RANGE_UNIPOLAR_5;
    treated[0] = shapes::treat(out.value, treatment, engine.peak);
    for (int k = 0; k < 3; ++k) {
        double v = out.raw[k];
        if (unipolar && c.ops[k].wave == shapes::WAVE_ENVELOPE) v = 2.0 * v - 1.0;
        treated[k + 1] =
            shapes::treat(v, treatment == shapes::TREAT_FIT ? shapes::TREAT_CLIP : treatment, 1.0);
    }
}

void Grendl::rampToward(const double treated[4], int32_t range) {
    for (int i = 0; i < 4; ++i) {
        const double target = rangeValue(finiteOr0(treated[i]), range);
        Ramp& r = ramps_[i];
        if (firstControl_) {
            r.value = r.target = target;
            r.remaining = 0;
        } else {
            const int32_t steps = std::max(glideSamples_, 8);
            r.target = target;
            r.step = (target - r.value) / steps;
            r.remaining = steps;
        }
    }
    firstControl_ = false;
    glideSamples_ = std::max(glideSamples_ - 8, 0);
}

void Grendl::keepHistory(double x, const double treated[4], const shapes::CombineOutput& out,
                         const shapes::CombineControls& c) {
    const double frac = std::isfinite(x) ? x - std::floor(x) : 0.0;
    const int index = std::clamp(nearestInt(frac * 255.0), 0, 255);
    history_[0][index] = static_cast<float>(treated[0]);
    for (int k = 0; k < 3; ++k) history_[k + 1][index] = static_cast<float>(out.scaled[k]);
    for (int k = 0; k < 3; ++k) {
        const float* colour = kWaveColors[c.ops[k].wave];
        for (int i = 0; i < 3; ++i) lights[OPERATOR_LIGHT + 3 * k + i].setBrightness(colour[i]);
        lights[TRACE_LIGHT + k].setBrightness(params[TRACE_PARAM + k].getValue());
    }
}

void Grendl::publishFrame(double position) {
    GrendlFrame& f = scratch_;
    f.controls = shownControls_;
    f.engine = engine;
    f.cycleStart = cycleStart_;
    f.treat = settings.treat.load(std::memory_order_relaxed);
    for (int k = 0; k < 3; ++k) {
        f.traces[k] = params[TRACE_PARAM + k].getValue() > 0.5f;
        f.requestedRatio[k] = requestedRatio[k];
    }
    std::memcpy(f.history, history_, sizeof history_);
    f.bpm = static_cast<float>(timebase.clockRate * 240.0);
    f.appliedSpeed = cycleSpeed.appliedSpeed;
    f.speed = cycleSpeed.speed;
    f.appliedAlgorithm = appliedAlgorithm;
    f.pendingAlgorithm = requestedAlgorithm != appliedAlgorithm ? requestedAlgorithm : -1;
    f.hideZeroLevel = hideZeroLevelTraces.load(std::memory_order_relaxed);
    f.phase = static_cast<float>(std::isfinite(position) ? position - std::floor(position) : 0.0);
    frames.publish(f);
}

bool Grendl::copyFrame(GrendlFrame& out) const {
    return frames.copy(out);
}

json_t* Grendl::dataToJson() {
    json_t* root = json_object();
    settings.toJson(root);
    json_t* w = json_array();
    json_t* s = json_array();
    for (size_t k = 0; k < 3; ++k) {
        json_array_append_new(w, json_integer(waves[k].load()));
        json_array_append_new(s, json_integer(static_cast<json_int_t>(loopSeeds[k].load())));
    }
    json_object_set_new(root, "waves", w);
    json_object_set_new(root, "wavesVersion", json_integer(3));
    json_object_set_new(root, "loopSeeds", s);
    json_object_set_new(root, "newLoopOnReset", json_boolean(newLoopOnReset.load()));
    json_object_set_new(root, "oneShot", json_boolean(oneShot.load()));
    json_object_set_new(root, "idleOutput", json_integer(idleOutput.load()));
    json_object_set_new(root, "algorithm", json_integer(algorithm.load()));
    json_object_set_new(root, "algorithmAtCycleEnd", json_boolean(algorithmAtCycleEnd.load()));
    json_object_set_new(root, "speedRatioAtCycleEnd", json_boolean(speedRatioAtCycleEnd.load()));
    json_object_set_new(root, "resetOnPulse", json_boolean(resetOnPulse.load()));
    json_object_set_new(root, "clockOffset", json_real(timebase.phaseOffset));
    json_object_set_new(root, "hideZeroLevelTraces", json_boolean(hideZeroLevelTraces.load()));
    json_object_set_new(root, "speed", json_integer(cycleSpeed.speed));
    json_object_set_new(root, "presetFolder", json_string(presetFolder.get().c_str()));
    json_object_set_new(root, "preset", json_string(presetName.get().c_str()));
    return root;
}

void Grendl::dataFromJson(json_t* root) {
    for (int32_t& w : lastWaveParam_) w = -1;
    settings.fromJson(root);
    const shapes::CombineControls& first = shapes::kGrendlPresets[0].controls;
    for (size_t k = 0; k < 3; ++k) waves[k] = first.ops[k].wave;
    algorithm = 0;
    controlsChanged = 1;

    json_t* version = json_object_get(root, "wavesVersion");
    const json_int_t wavesVersion = json_is_integer(version) ? json_integer_value(version) : 1;
    json_t* w = json_object_get(root, "waves");
    for (size_t k = 0; k < 3; ++k) {
        json_t* j = json_array_get(w, k);
        if (!json_is_integer(j)) continue;
        json_int_t v = json_integer_value(j);
        if (v < 0 || v > 11) continue;
        // Earlier files numbered the external input wave 8, then 10, before the loop waves came.
        if ((wavesVersion <= 1 && v == 8) || (wavesVersion == 2 && v == 10)) v = shapes::WAVE_INPUT;
        waves[k] = static_cast<int32_t>(v);
    }
    json_t* s = json_object_get(root, "loopSeeds");
    for (size_t k = 0; k < 3; ++k) {
        json_t* j = json_array_get(s, k);
        if (json_is_integer(j)) loopSeeds[k] = static_cast<uint32_t>(json_integer_value(j));
    }
    json_t* a = json_object_get(root, "algorithm");
    if (json_is_integer(a) && json_integer_value(a) >= 0 && json_integer_value(a) <= 10)
        algorithm = static_cast<int32_t>(json_integer_value(a));
    // A flag that is missing or not a boolean keeps its default.
    auto flag = [root](const char* key, bool absent) {
        json_t* j = json_object_get(root, key);
        return json_is_boolean(j) ? json_is_true(j) : absent;
    };
    algorithmAtCycleEnd = flag("algorithmAtCycleEnd", false);
    oneShot = flag("oneShot", false);
    hideZeroLevelTraces = flag("hideZeroLevelTraces", false);
    speedRatioAtCycleEnd = flag("speedRatioAtCycleEnd", true);
    resetOnPulse = flag("resetOnPulse", true);
    newLoopOnReset = flag("newLoopOnReset", true);
    json_t* offset = json_object_get(root, "clockOffset");
    const double o = json_is_number(offset) ? json_number_value(offset) : 0.0;
    timebase.phaseOffset = std::isfinite(o) ? o - std::floor(o) : 0.0;
    json_t* idle = json_object_get(root, "idleOutput");
    idleOutput = json_is_integer(idle)
                     ? static_cast<int32_t>(std::clamp<json_int_t>(json_integer_value(idle), 0, 2))
                     : 2;
    json_t* sp = json_object_get(root, "speed");
    // Reading a state also restarts the count of cycles, at the saved speed.
    cycleSpeed.restore(json_is_integer(sp)
                           ? static_cast<int32_t>(std::clamp<json_int_t>(json_integer_value(sp), -2, 2))
                           : 0);
    reloaded = 1;
    // A folder must lie on a volume and may not lead out of it.
    const char* folder = json_string_value(json_object_get(root, "presetFolder"));
    presetFolder.set(folder ? files::volumeForm(folder) : std::string());
    const char* name = json_string_value(json_object_get(root, "preset"));
    presetName.set(name ? name : "");
    std::atomic_thread_fence(std::memory_order_seq_cst);
    rescanRequest = 1;
}
