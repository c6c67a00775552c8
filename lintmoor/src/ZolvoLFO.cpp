#include "ZolvoLFO.hpp"
#include "ZolvoLFOWidget.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using rack::math::clamp;

namespace {
// log2 of 100, 20 and 5: the knob's lower half spans 0.05 Hz to 5 Hz, its upper half 5 Hz to 20 Hz.
constexpr float LOG2_100 = 6.643856f;
constexpr float LOG2_20 = 4.321928f;
constexpr float LOG2_5 = 2.321928f;
constexpr float AMPLITUDE_CURVE = 3.5063527f;
constexpr float AMPLITUDE_CURVE_INVERSE = 0.28519663f;
constexpr float AMPLITUDE_MAX_VOLTS = 2.5f;
// Clock gaps at least this long (seconds) are not taken as a period.
constexpr float CLOCK_TIMEOUT = 10.f;
constexpr float TRIGGER_LOW = 0.1f;
constexpr float TRIGGER_HIGH = 1.0f;
constexpr float TWO_PI = 6.2831855f;
// The Speed knob's range.
constexpr float SPEED_MIN = 0.f;
constexpr float SPEED_MAX = 1.f;
}  // namespace

const float ZolvoLFO::RATIOS[RATIO_COUNT] = {0.125f, 0.25f, 0.5f, 1.f, 2.f, 4.f, 8.f};
const char* const ZolvoLFO::RATIO_LABELS[RATIO_COUNT] = {"1/8x", "1/4x", "1/2x", "1x", "2x", "4x", "8x"};
const char* const ZolvoLFO::WAVE_NAMES[WAVES] = {"Triangle", "Sine", "Square", "Ramp up", "Ramp down"};

ZolvoLFO::ZolvoLFO() {
    config(PARAMS_LEN, INPUTS_LEN, OUTPUTS_LEN, LIGHTS_LEN);
    configParam(DELAY_PARAM, 0.f, 2.5f, 0.3f, "Delay (gate start to LFO start)", " s");
    configParam(RISE_PARAM, 0.f, 2.5f, 0.5f, "Rise (fade-in to full amplitude)", " s");
    configParam(RELEASE_PARAM, 0.f, 5.f, 0.2f, "Release (fade-out after the gate ends)", " s");
    configParam<SpeedQuantity>(SPEED_PARAM, SPEED_MIN, SPEED_MAX, 0.5f, "Speed", " Hz");
    configParam<AmplitudeQuantity>(AMPLITUDE_PARAM, 0.f, 1.f, 0.5f, "Amplitude", " V");
    configParam(OFFSET_PARAM, -5.f, 5.f, 0.f, "Offset", " V");
    for (int i = 0; i < WAVES; ++i)
        configParam(WAVE_PARAM + i, 0.f, 1.f, i == 1 ? 1.f : 0.f, WAVE_NAMES[i], "%", 0.f, 100.f);

    configInput(GATE_INPUT, "Gate (LFO runs while high; runs all the time when unpatched)");
    configInput(CLOCK_INPUT, "Clock (sync; SPEED then picks the ratio)");
    configInput(DELAY_INPUT, "Delay CV (+10 V = +2.5 s)");
    configInput(RISE_INPUT, "Rise CV (+10 V = +2.5 s)");
    configInput(RELEASE_INPUT, "Release CV (+10 V = +5 s)");
    configInput(SPEED_INPUT, "Speed CV (1 V/oct; clocked, 1 V = one ratio step)");
    configInput(AMPLITUDE_INPUT, "Amplitude CV (+10 V = full knob turn)");
    configInput(OFFSET_INPUT, "Offset CV (added to the knob)");
    for (int i = 0; i < WAVES; ++i)
        configInput(WAVE_INPUT + i, std::string(WAVE_NAMES[i]) + " CV (+10 V = full fader)");

    configOutput(LFO_OUTPUT, "LFO");
    for (int i = 0; i < WAVES; ++i) configLight(WAVE_LIGHT + i, std::string(WAVE_NAMES[i]) + " level");
    configLight(LFO_LIGHT, "LFO");
}

float ZolvoLFO::speedExponent(float knob) {
    if (knob < 0.5f) return 2.f * knob * LOG2_100 - LOG2_20;
    return (knob - 0.5f) * 2.f * 2.f + LOG2_5;
}

float ZolvoLFO::amplitudeVolts(float knob) {
    return AMPLITUDE_MAX_VOLTS * std::pow(knob, AMPLITUDE_CURVE);
}

float ZolvoLFO::freeRate() {
    clockSeen = false;
    clockEdgeCounter = 0;
    float e = speedExponent(params[SPEED_PARAM].getValue()) + inputs[SPEED_INPUT].getVoltage(0);
    e = clamp(e, -LOG2_20, LOG2_20);
    if (e != rateExponent) {
        rateExponent = e;
        rateFactor = std::pow(2.f, e);
    }
    return rateFactor;
}

float ZolvoLFO::clockedRate(float dt) {
    // The knob's range is the one configured, so it is not asked of its quantity every sample.
    const float n = (params[SPEED_PARAM].getValue() - SPEED_MIN) / (SPEED_MAX - SPEED_MIN);
    const int index = int(clamp(std::round(n * 6.f + inputs[SPEED_INPUT].getVoltage(0)), 0.f, 6.f));
    const float ratio = RATIOS[index];
    // Edges a slowed ratio counts per cycle: the rounded 1 / ratio of each step below 1x.
    static constexpr int DIVISORS[RATIO_COUNT] = {8, 4, 2, 1, 1, 1, 1};
    const int divisor = DIVISORS[index];

    timeSinceClock += dt;
    if (clockTrigger.process(inputs[CLOCK_INPUT].getVoltage(0), TRIGGER_LOW, TRIGGER_HIGH)) {
        // The first edge after patching has nothing to measure from.
        if (clockSeen && timeSinceClock < CLOCK_TIMEOUT) clockPeriod = timeSinceClock;
        clockSeen = true;
        timeSinceClock = 0.f;
        clockEdgeCounter = (clockEdgeCounter + 1) % divisor;
        if (clockEdgeCounter == 0) phase = 0.f;
    }
    return ratio / clockPeriod;
}

float ZolvoLFO::riseTime() {
    return clamp(params[RISE_PARAM].getValue() + 0.25f * inputs[RISE_INPUT].getVoltage(0), 0.f, 2.5f);
}

float ZolvoLFO::delayTime() {
    return clamp(params[DELAY_PARAM].getValue() + 0.25f * inputs[DELAY_INPUT].getVoltage(0), 0.f, 2.5f);
}

float ZolvoLFO::releaseTime() {
    return clamp(params[RELEASE_PARAM].getValue() + 0.5f * inputs[RELEASE_INPUT].getVoltage(0), 0.f, 5.f);
}

void ZolvoLFO::delayStep(float dt, bool clocked) {
    delayTimer += dt;
    if (delayTimer < delayTime()) return;
    stage = RUNNING;
    // A free LFO always starts from the top of its wave; a clocked one stays locked to the clock.
    if (!clocked) phase = 0.f;
    if (riseTime() > 0.f)
        riseStep(dt);
    else
        level = 1.f;
}

void ZolvoLFO::riseStep(float dt) {
    // At full level a step forward of zero or more ends at full level again whatever the rise time,
    // so the time is not read nor the step divided.
    if (level == 1.f && dt >= 0.f) return;
    const float rise = riseTime();
    if (rise <= 0.f)
        level = 1.f;
    else
        level = std::min(level + dt / rise, 1.f);
}

void ZolvoLFO::releaseStep(float dt) {
    const float release = releaseTime();
    if (release > 0.f) {
        level -= dt / release;
        if (level > 0.f) return;
    }
    level = 0.f;
    stage = IDLE;
}

namespace {
// Wave `i` of the five at phase p, in the order of the faders.
[[gnu::always_inline]] inline float waveAt(int i, float p) {
    switch (i) {
        case 0:
            return p < 0.25f ? 4.f * p : (p < 0.75f ? 2.f - 4.f * p : 4.f * p - 4.f);
        case 1:
            return std::sin(TWO_PI * p);
        case 2:
            return p < 0.5f ? 1.f : -1.f;
        case 3:
            return 2.f * p - 1.f;
        default:
            return 1.f - 2.f * p;
    }
}
}  // namespace

float ZolvoLFO::mixWaves() {
    const float p = phase;
    // A fader at zero adds +0 times its wave, which leaves both sums as they are (the mix starts at
    // +0 and so is never -0), so its wave is not computed; unless the phase is not finite, when
    // the waves may be NaN and must reach the mix.
    const bool finitePhase = std::fabs(p) <= std::numeric_limits<float>::max();
    // Through one pointer each: the lights' stores would otherwise make every fader reload them.
    const rack::engine::Param* fader = params.data() + WAVE_PARAM;
    const rack::engine::Input* cv = inputs.data() + WAVE_INPUT;
    rack::engine::Light* light = lights.data() + WAVE_LIGHT;
    float mix = 0.f;
    float total = 0.f;
#pragma GCC unroll 5
    for (int i = 0; i < WAVES; ++i) {
        const float w = clamp(fader[i].getValue() + 0.1f * cv[i].getVoltage(0), 0.f, 1.f);
        light[i].setBrightness(w);
        if (w != 0.f || !finitePhase) {
            mix += w * waveAt(i, p);
            total += w;
        }
    }
    // Normalised so that any set of faders stays within +/-1.
    if (total > 0.f) mix /= total;
    return mix;
}

float ZolvoLFO::heldMixWaves() {
    // The weights and the lights as mixWaves takes them; a phase that stands still with the same
    // weights as the last held sample gives that sample's mix again. Compared bit for bit, so that
    // a NaN or a signed zero is no exception.
    const rack::engine::Param* fader = params.data() + WAVE_PARAM;
    const rack::engine::Input* cv = inputs.data() + WAVE_INPUT;
    rack::engine::Light* light = lights.data() + WAVE_LIGHT;
    uint32_t key[WAVES + 1];
    key[WAVES] = std::bit_cast<uint32_t>(phase);
    bool same = heldValid & (key[WAVES] == heldKey[WAVES]);
#pragma GCC unroll 5
    for (int i = 0; i < WAVES; ++i) {
        const float w = clamp(fader[i].getValue() + 0.1f * cv[i].getVoltage(0), 0.f, 1.f);
        light[i].setBrightness(w);
        key[i] = std::bit_cast<uint32_t>(w);
        same &= key[i] == heldKey[i];
    }
    if (same) return heldMix;
    heldMix = mixWaves();
#pragma GCC unroll 6
    for (int i = 0; i <= WAVES; ++i) heldKey[i] = key[i];
    heldValid = true;
    return heldMix;
}

void ZolvoLFO::process(const ProcessArgs& args) {
    const float dt = args.sampleTime;
    const bool clocked = inputs[CLOCK_INPUT].getChannels() != 0;
    const float rate = clocked ? clockedRate(dt) : freeRate();

    bool rising = false;
    bool falling = false;
    if (inputs[GATE_INPUT].isConnected()) {
        const bool wasHigh = gateTrigger.isHigh();
        rising = gateTrigger.process(inputs[GATE_INPUT].getVoltage(0), TRIGGER_LOW, TRIGGER_HIGH);
        falling = wasHigh && gateTrigger.isLow();
    } else {
        // An unpatched gate is a constant 10 V: it rises once, even from the undecided state.
        rising = !gateTrigger.isHigh();
        gateTrigger.state = rack::dsp::SchmittTrigger::HIGH;
    }

    if (rising) {
        stage = DELAY;
        level = 0.f;
        delayTimer = 0.f;
        delayStep(dt, clocked);
    } else if (falling) {
        if (stage == DELAY) {
            stage = IDLE;
        } else if (stage == RUNNING || stage == RELEASE) {
            stage = RELEASE;
            releaseStep(dt);
        }
    } else if (stage == DELAY) {
        delayStep(dt, clocked);
    } else if (stage == RUNNING) {
        riseStep(dt);
    } else if (stage == RELEASE) {
        releaseStep(dt);
    }

    // A clocked phase runs in every stage so that it stays locked to the clock. One that stands
    // still (a free LFO idle or waiting out its delay) mostly gives the mix of the sample before.
    float mix;
    if (clocked || stage == RUNNING || stage == RELEASE) {
        const float next = phase + rate * dt;
        phase = next - std::floor(next);
        mix = mixWaves();
    } else {
        mix = heldMixWaves();
    }
    const float amplitude =
        clamp(params[AMPLITUDE_PARAM].getValue() + 0.1f * inputs[AMPLITUDE_INPUT].getVoltage(0), 0.f, 1.f);
    // The curve's power is taken again only when the amplitude control moves.
    if (amplitude != amplitudeControl) {
        amplitudeControl = amplitude;
        amplitudeCurve = amplitudeVolts(amplitude);
    }
    const float volts = amplitudeCurve;
    const float offset =
        clamp(params[OFFSET_PARAM].getValue() + inputs[OFFSET_INPUT].getVoltage(0), -10.f, 10.f);

    outputs[LFO_OUTPUT].setVoltage(offset + volts * level * mix);
    lights[LFO_LIGHT].setBrightness((mix + 1.f) * level * 0.5f);
}

void ZolvoLFO::onReset() {
    stage = IDLE;
    level = 0.f;
    phase = 0.f;
    clockSeen = false;
    clockEdgeCounter = 0;
    clockPeriod = 0.5f;
    heldValid = false;
}

bool ZolvoLFO::SpeedQuantity::clocked() {
    return module && module->inputs[CLOCK_INPUT].isConnected();
}

int ZolvoLFO::SpeedQuantity::ratioIndex() {
    const float n = (getValue() - getMinValue()) / (getMaxValue() - getMinValue());
    return int(clamp(std::round(n * 6.f), 0.f, 6.f));
}

void ZolvoLFO::SpeedQuantity::setValue(float value) {
    if (clocked()) {
        const float lo = getMinValue();
        const float hi = getMaxValue();
        value = clamp(value, lo, hi);
        value = std::round((value - lo) / (hi - lo) * 6.f) * (hi - lo) / 6.f + lo;
    }
    ParamQuantity::setValue(value);
}

float ZolvoLFO::SpeedQuantity::getDisplayValue() {
    return std::pow(2.f, speedExponent(getValue()));
}

void ZolvoLFO::SpeedQuantity::setDisplayValue(float hz) {
    const float c = std::log2(clamp(hz, 0.05f, 20.f));
    const float value = c < LOG2_5 ? (c + LOG2_20) * 0.5f / LOG2_100 : 0.5f + (c - LOG2_5) * 0.5f * 0.5f;
    setValue(value);
}

std::string ZolvoLFO::SpeedQuantity::getDisplayValueString() {
    if (clocked()) return RATIO_LABELS[ratioIndex()];
    return ParamQuantity::getDisplayValueString();
}

std::string ZolvoLFO::SpeedQuantity::getUnit() {
    if (clocked()) return " of clock";
    return ParamQuantity::getUnit();
}

float ZolvoLFO::AmplitudeQuantity::getDisplayValue() {
    return amplitudeVolts(getValue());
}

void ZolvoLFO::AmplitudeQuantity::setDisplayValue(float volts) {
    setValue(std::pow(clamp(volts, 0.f, AMPLITUDE_MAX_VOLTS) / AMPLITUDE_MAX_VOLTS, AMPLITUDE_CURVE_INVERSE));
}

rack::plugin::Model* modelZolvoLFO = rack::createModel<ZolvoLFO, ZolvoLFOWidget>("ZolvoLFO");
