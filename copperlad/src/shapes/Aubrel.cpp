#include "shapes/Aubrel.hpp"

#include "common/Finite.hpp"
#include "shapes/Recipes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace {

constexpr int kShapes = shapes::kRecipeCount;
constexpr int kPublishEvery = 2048;
const char* const kTrimmedNames[6] = {"Variation", "Timing", "Lift", "Symmetry", "Tilt", "Drift"};

using copperlad::finiteOr0;
using shapes::nearestInt;

int wrapShape(int s) {
    int m = s % kShapes;
    return m < 0 ? m + kShapes : m;
}

/** The per-cycle random draw of control row i for cycle k. */
double cycleDraw(int i, uint32_t k) {
    uint32_t w = (static_cast<uint32_t>(i) * 0x165667B1u + 0x00F52FD2u) ^ 0x3CBE3EA9u;
    return shapes::mixBits((k * 0x9E3779B1u + 0xD5A8B785u) ^ w) / 4294967296.0;
}

}  // namespace

const std::array<Aubrel::Trimmed, 6> Aubrel::kTrimmed = {{
    {VARIATION_PARAM, VARIATION_INPUT, VARIATION_AMOUNT_PARAM, 0.0, 1.0, 0.5, false, false},
    {TIMING_PARAM, TIMING_INPUT, TIMING_AMOUNT_PARAM, -1.0, 1.0, -1.0, false, true},
    {LIFT_PARAM, LIFT_INPUT, LIFT_AMOUNT_PARAM, -1.0, 1.0, -1.0, false, true},
    {SYMMETRY_PARAM, SYMMETRY_INPUT, SYMMETRY_AMOUNT_PARAM, 0.0, 1.0, 0.0, true, true},
    {TILT_PARAM, TILT_INPUT, TILT_AMOUNT_PARAM, -1.0, 1.0, -1.0, false, true},
    {DRIFT_PARAM, DRIFT_INPUT, DRIFT_AMOUNT_PARAM, 0.0, 1.0, 0.0, true, false},
}};

std::string Aubrel::ShapeQuantity::getDisplayValueString() {
    int shape = module ? nearestInt(module->params[SHAPE_PARAM].getValue()) : 0;
    int step = paramId == NEXT_SHAPE_PARAM ? 1 : -1;
    return shapes::recipeName(wrapShape(shape + step + kShapes));
}

Aubrel::Aubrel() {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configParam(VARIATION_PARAM, 0.f, 1.f, 0.5f, "Variation", "%", 0.f, 100.f);
    std::vector<std::string> names;
    for (int i = 0; i < kShapes; ++i) names.emplace_back(shapes::recipeName(i));
    configSwitch(SHAPE_PARAM, 0.f, kShapes - 1.f, 0.f, "Shape", names);
    configParam<ShapeQuantity>(PREV_SHAPE_PARAM, 0.f, 1.f, 0.f, "Previous shape");
    configParam<ShapeQuantity>(NEXT_SHAPE_PARAM, 0.f, 1.f, 0.f, "Next shape");
    for (const Trimmed& t : kTrimmed) {
        int row = static_cast<int>(&t - kTrimmed.data());
        configParam(t.amount, -1.f, 1.f, 0.f, rack::string::f("%s CV amount", kTrimmedNames[row]));
        configInput(t.input, rack::string::f("%s CV", kTrimmedNames[row]));
    }
    configParam(TIMING_PARAM, -1.f, 1.f, 0.f, "Timing");
    configParam(LIFT_PARAM, -1.f, 1.f, 0.f, "Lift");
    configParam(SYMMETRY_PARAM, 0.f, 1.f, 0.f, "Symmetry", "%", 0.f, 100.f);
    configParam(TILT_PARAM, -1.f, 1.f, 0.f, "Tilt");
    configParam(DRIFT_PARAM, 0.f, 1.f, 0.f, "Drift", "%", 0.f, 100.f);
    shapeui::configBpm(this, TEMPO_PARAM);
    configButton(RESET_PARAM, "Reset");
    configButton(HALF_SPEED_PARAM, "Half speed");
    configButton(DOUBLE_SPEED_PARAM, "Double speed");
    configButton(SPEED_X1_PARAM, "Speed x1");
    configInput(SHAPE_INPUT, "Shape CV");
    configInput(CLOCK_INPUT, "Clock");
    configInput(RESET_INPUT, "Reset");
    configInput(HALF_SPEED_INPUT, "Half speed");
    configInput(DOUBLE_SPEED_INPUT, "Double speed");
    configOutput(MAIN_OUTPUT, "Main");
    configOutput(END_OF_CYCLE_OUTPUT, "End of cycle");

    settings.setDefaults();
    setDefaultOptions();
    engine.workBudget = 2;

    SampleRateChangeEvent e;
    e.sampleRate = APP->engine ? APP->engine->getSampleRate() : 48000.f;
    e.sampleTime = 1.f / e.sampleRate;
    onSampleRateChange(e);
}

void Aubrel::setDefaultOptions() {
    cvPerCycle = false;
    shapeAtCycleEnd = false;
    speedAtCycleEnd = true;
    resetOnPulse = true;
    oneShot = false;
    idleOutput = 2;
}

void Aubrel::onSampleRateChange(const SampleRateChangeEvent& e) {
    timebase.sampleRate = std::max(static_cast<double>(e.sampleRate), 1.0);
    sampleRate_ = e.sampleRate;
    slewMsUsed_ = -1.f;
}

void Aubrel::onReset(const ResetEvent& e) {
    Module::onReset(e);
    cycleSpeed.restore(0);
    settings.setDefaults();
    setDefaultOptions();
    timebase.phaseOffset = 0.0;
}

void Aubrel::process(const ProcessArgs& args) {
    shapes::TimebaseInput tin;
    tin.bpm = shapeui::bpmOf(params[TEMPO_PARAM].getValue());
    tin.clockConnected = inputs[CLOCK_INPUT].isConnected();
    tin.clock = finiteOr0(inputs[CLOCK_INPUT].getVoltage());
    tin.reset = finiteOr0(inputs[RESET_INPUT].getVoltage());
    tin.resetButton = params[RESET_PARAM].getValue() > 0.5f;
    const bool oneShotOn = oneShot.load(std::memory_order_relaxed);
    tin.restart = !oneShotOn && oneShotEntered;  // leaving one-shot mode restarts the cycle once
    tin.pulsesPerCycle = shapeui::validPulses(settings.pulsesPerCycle.load(std::memory_order_relaxed));
    tin.resetOnPulse = resetOnPulse.load(std::memory_order_relaxed);
    const shapes::Timebase::Step tb = timebase.process(tin);

    const shapes::CycleSpeed::Position at = cycleSpeed.advance(tb, speedImmediate);
    double position = at.position;
    bool cycleEnd = at.cycleEnd;
    const int64_t n = shapes::floorInt(position);

    // One-shot: idle until a restart, one cycle, idle again holding a value.
    bool finished = false;
    bool forceZero = false;
    if (oneShotOn) {
        if (!oneShotEntered) {
            oneShotEntered = oneShotIdle = true;
            idleFirst = idleLast = 0.0;
            position = 0.0;
        } else if (tb.restarted) {
            oneShotIdle = false;
        } else if (!oneShotIdle && cycleEnd) {
            oneShotIdle = true;
            idleLast = static_cast<double>(n) - 1e-9;
            idleFirst = static_cast<double>(n) - 1.0;
            finished = true;
        }
        // The timebase runs on while idle: its cycle ends still pulse and sample the controls.
        if (oneShotIdle) {
            const int32_t idle = idleOutput.load(std::memory_order_relaxed);
            position = idle == 1 ? idleFirst : idleLast;
            forceZero = idle == 2;
        }
    } else {
        oneShotEntered = oneShotIdle = false;
    }

    // Control step: at once at a cycle boundary, otherwise every 8 samples.
    const bool boundary = (cycleEnd && !finished) || tb.restarted || !controlled_;
    if (boundary) {
        evaluate(position, true);
        controlCountdown_ = 8;
        controlled_ = true;
    } else if (--controlCountdown_ <= 0) {
        evaluate(position, false);
        controlCountdown_ = 8;
    }

    double value = 0.0;
    if (!forceZero) {
        if (rampLeft_ > 0) {
            --rampLeft_;
            rampCurrent_ = rampLeft_ == 0 ? rampTarget_ : rampCurrent_ + rampStep_;
        }
        value = rampCurrent_;
    }
    float main = static_cast<float>(slew_.follow(value));
    main = finiteOr0(main);
    outputs[MAIN_OUTPUT].setVoltage(main);
    feedbackVolts_ = main;

    outputs[END_OF_CYCLE_OUTPUT].setVoltage(endPulse_.process(cycleEnd, args.sampleTime));

    screenPhase.store(static_cast<float>(position - std::floor(position)), std::memory_order_relaxed);
    if (--publishCountdown_ <= 0) {
        publishCountdown_ = kPublishEvery;
        publishFrame();
    }
}

void Aubrel::evaluate(double position, bool boundary) {
    // Shape buttons step through the recipes, wrapping at both ends.
    const int shapeParam = nearestInt(params[SHAPE_PARAM].getValue());
    if (prevShape_.button(params[PREV_SHAPE_PARAM].getValue()))
        params[SHAPE_PARAM].setValue(static_cast<float>(wrapShape(shapeParam + 17)));
    if (nextShape_.button(params[NEXT_SHAPE_PARAM].getValue()))
        params[SHAPE_PARAM].setValue(static_cast<float>(wrapShape(shapeParam + 19)));

    const bool halfPress = halfButton_.button(params[HALF_SPEED_PARAM].getValue());
    const bool halfGate = halfGate_.gate(inputs[HALF_SPEED_INPUT].getVoltage());
    if (halfPress || halfGate) cycleSpeed.slower();
    const bool doubleGate = doubleGate_.gate(inputs[DOUBLE_SPEED_INPUT].getVoltage());
    const bool doublePress = doubleButton_.button(params[DOUBLE_SPEED_PARAM].getValue());
    if (doubleGate || doublePress) cycleSpeed.faster();
    if (x1Button_.button(params[SPEED_X1_PARAM].getValue())) cycleSpeed.speed = 0;
    speedImmediate = !speedAtCycleEnd.load(std::memory_order_relaxed);

    const float slewMs = settings.slewMs.load(std::memory_order_relaxed);
    if (slewMs != slewMsUsed_) {
        slew_.coefficient = copperlad::slewCoefficient<double>(slewMs, sampleRate_);
        slewMsUsed_ = slewMs;
    }

    const float shapeCv = inputs[SHAPE_INPUT].getVoltage();
    const int offset = std::isfinite(shapeCv) ? nearestInt(std::clamp(shapeCv, -100.f, 100.f) * 1.8) : 0;
    currentShape = wrapShape(nearestInt(params[SHAPE_PARAM].getValue()) + offset);
    if (boundary || !shapeAtCycleEnd.load(std::memory_order_relaxed)) latchedShape = currentShape;

    shapes::AubrelControls c;
    c.shape = latchedShape;
    c.variation = control(0, position, boundary);
    c.timing = control(1, position, boundary);
    c.lift = control(2, position, boundary);
    c.symmetry = control(3, position, boundary);
    c.tilt = control(4, position, boundary);
    c.drift = control(5, position, boundary);
    c.reverse = false;
    engine.controls = c;
    engine.accumulate();
    displayVariation_ = c.variation;

    const double k = std::isfinite(position) ? std::floor(std::clamp(position, -9e15, 9e15)) : 0.0;
    double v = engine.raw(std::isfinite(position) ? position - k : 0.0, static_cast<int64_t>(k));

    const auto treatment = static_cast<shapes::Treat>(settings.treat.load(std::memory_order_relaxed));
    if (treatment == shapes::TREAT_FIT) {
        if (engine.peak > 1.0) v /= engine.peak;
        v = std::clamp(v, -1.0, 1.0);
    } else {
        v = shapes::treat(v, treatment, 1.0);
    }
    const double volts = shapes::rangeVolts(v, settings.range.load(std::memory_order_relaxed));

    if (!rampStarted_) {
        rampCurrent_ = rampTarget_ = volts;
        rampStarted_ = true;
    } else {
        rampStep_ = (volts - rampCurrent_) * 0.125;
        rampLeft_ = 8;
        rampTarget_ = volts;
    }
}

double Aubrel::control(int i, double position, bool boundary) {
    const Trimmed& row = kTrimmed[static_cast<size_t>(i)];
    const bool cable = inputs[row.input].isConnected();
    const float source = cable ? finiteOr0(inputs[row.input].getVoltage()) : feedbackVolts_;
    if (boundary || !cvPerCycle.load(std::memory_order_relaxed)) heldCv_[static_cast<size_t>(i)] = source;
    const double held = heldCv_[static_cast<size_t>(i)];

    double value = params[row.knob].getValue();
    const double span = row.max - row.min;
    const double a = params[row.amount].getValue();
    if (cable) {
        value += a * 0.2 * held * span;
    } else if (a > 0.0) {
        if (!row.unipolar) {
            value += a * 0.2 * held * span;
        } else {
            double t;
            switch (settings.range.load(std::memory_order_relaxed)) {
                case shapes::RANGE_UNIPOLAR_10:
                    t = (held - 5.0) / 5.0;
                    break;
                case shapes::RANGE_UNIPOLAR_5:
                    t = (held - 2.5) / 2.5;
                    break;
                case shapes::RANGE_BIPOLAR_10:
                    t = held / 10.0;
                    break;
                default:
                    t = held / 5.0;
                    break;
            }
            const double u = std::clamp(0.5 + 0.5 * t, 0.0, 1.0);
            value += u * a * span;
        }
    } else if (a < 0.0) {
        double pos = finiteOr0(position);
        const double fl = std::floor(std::clamp(pos, -9e15, 9e15));
        const auto k = static_cast<uint32_t>(static_cast<int64_t>(fl));
        double r = cycleDraw(i, k);
        if (row.smooth) {
            const double r2 = cycleDraw(i, k + 1u);
            r += (r2 - r) * 0.5 * (1.0 - std::cos(std::numbers::pi * (pos - fl)));
        }
        value += row.unipolar ? -a * span * r : -a * span * (r - 0.5);
    }
    if (!std::isfinite(value)) value = row.fallback;
    return std::clamp(value, row.min, row.max);
}

void Aubrel::publishFrame() {
    scratch_.engine = engine;
    scratch_.treat = settings.treat.load(std::memory_order_relaxed);
    scratch_.range = settings.range.load(std::memory_order_relaxed);
    scratch_.pendingShape =
        shapeAtCycleEnd.load(std::memory_order_relaxed) && currentShape != latchedShape ? currentShape : -1;
    scratch_.variation = static_cast<float>(displayVariation_);
    scratch_.bpm = static_cast<float>(timebase.clockRate * 240.0);
    scratch_.appliedSpeed = cycleSpeed.appliedSpeed;
    scratch_.speed = cycleSpeed.speed;
    frames.publish(scratch_);
}

bool Aubrel::copyFrame(AubrelFrame& out) const {
    return frames.copy(out);
}

json_t* Aubrel::dataToJson() {
    json_t* root = json_object();
    settings.toJson(root);
    json_object_set_new(root, "cvPerCycle", json_boolean(cvPerCycle.load()));
    json_object_set_new(root, "shapeAtCycleEnd", json_boolean(shapeAtCycleEnd.load()));
    json_object_set_new(root, "speedAtCycleEnd", json_boolean(speedAtCycleEnd.load()));
    json_object_set_new(root, "resetOnPulse", json_boolean(resetOnPulse.load()));
    json_object_set_new(root, "oneShot", json_boolean(oneShot.load()));
    json_object_set_new(root, "idleOutput", json_integer(idleOutput.load()));
    json_object_set_new(root, "clockOffset", json_real(timebase.phaseOffset));
    json_object_set_new(root, "speed", json_integer(cycleSpeed.speed));
    json_object_set_new(root, "shape", json_integer(nearestInt(params[SHAPE_PARAM].getValue())));
    return root;
}

void Aubrel::dataFromJson(json_t* root) {
    settings.fromJson(root);
    auto flag = [root](const char* key, bool absent) {
        json_t* j = json_object_get(root, key);
        return j ? json_is_true(j) : absent;
    };
    json_t* cv = json_object_get(root, "cvPerCycle");
    cvPerCycle = cv ? json_is_true(cv) : json_is_true(json_object_get(root, "variationPerCycle"));
    shapeAtCycleEnd = flag("shapeAtCycleEnd", false);
    speedAtCycleEnd = flag("speedAtCycleEnd", true);
    resetOnPulse = flag("resetOnPulse", true);
    oneShot = flag("oneShot", false);
    json_t* idle = json_object_get(root, "idleOutput");
    idleOutput = json_is_integer(idle)
                     ? static_cast<int32_t>(std::clamp<json_int_t>(json_integer_value(idle), 0, 2))
                     : 2;
    json_t* offset = json_object_get(root, "clockOffset");
    double o = json_is_number(offset) ? json_number_value(offset) : 0.0;
    timebase.phaseOffset = std::isfinite(o) ? o - std::floor(o) : 0.0;
    json_t* sp = json_object_get(root, "speed");
    // Reading a state also restarts the count of cycles, at the saved speed.
    cycleSpeed.restore(json_is_integer(sp)
                           ? static_cast<int32_t>(std::clamp<json_int_t>(json_integer_value(sp), -2, 2))
                           : 0);
    json_t* shape = json_object_get(root, "shape");
    if (json_is_integer(shape) && json_integer_value(shape) >= 0 && json_integer_value(shape) < kShapes)
        params[SHAPE_PARAM].setValue(static_cast<float>(json_integer_value(shape)));
}
