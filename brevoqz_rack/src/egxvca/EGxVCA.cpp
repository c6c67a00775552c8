#include "egxvca/EGxVCA.h"

#include <algorithm>
#include <cmath>

#include "BrevoQZ.h"
#include "egxvca/EGxVCAWidget.h"
#include "framework/TempoSyncSupport.h"
#include "basic_blocks/dsp/PanLaws.h"

namespace vlk::brevoqz_rack::egxvca {

namespace {
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kSqrt2 = 1.4142135f;
using basic_blocks::modulators::s_attack;
using basic_blocks::modulators::s_decay;
using basic_blocks::modulators::s_release;
using basic_blocks::modulators::s_sustain;

EGxVCA* egxvcaOf(rack::engine::Module* m) {
    return dynamic_cast<EGxVCA*>(m);
}
}  // namespace

// ---- quantities

bool EGxVCA::ADSRPQ::isTempoSync() {
    EGxVCA* m = egxvcaOf(module);
    return m && m->tempoSyncActive.load(std::memory_order_relaxed);
}

std::string EGxVCA::ADSRPQ::getCalculatedName() {
    switch (paramId) {
        case ATTACK:
            return "Attack";
        case DECAY:
            return "Decay";
        case SUSTAIN:
            return "Sustain";
        case RELEASE:
            return "Release";
        default:
            return "";
    }
}

bool EGxVCA::DAHDPQ::getMinString(std::string& text) {
    if (paramId != ATTACK) return false;
    text = "Delay Skipped";
    return true;
}

bool EGxVCA::DAHDPQ::isTempoSync() {
    EGxVCA* m = egxvcaOf(module);
    return m && m->tempoSyncActive.load(std::memory_order_relaxed);
}

std::string EGxVCA::DAHDPQ::getCalculatedName() {
    switch (paramId) {
        case ATTACK:
            return "Delay";
        case DECAY:
            return "Attack";
        case SUSTAIN:
            return "Hold";
        case RELEASE:
            return "Release";
        default:
            return "";
    }
}

namespace {
int modeOf(rack::engine::Module* module) {
    if (!module || static_cast<int>(module->paramQuantities.size()) <= EGxVCA::MODE) return 0;
    rack::engine::ParamQuantity* q = module->paramQuantities[EGxVCA::MODE];
    return q ? EGxVCA::roundedByte(q->getValue()) : 0;
}
void setBounds(rack::engine::ParamQuantity* q, float min, float max) {
    if (auto* t = dynamic_cast<modules::CTEnvTimeParamQuantity*>(q)) {
        t->minLog2Time.store(min, std::memory_order_relaxed);
        t->maxLog2Time.store(max, std::memory_order_relaxed);
    }
}
}  // namespace

EGxVCA::TimePQ::TimePQ() {
    addImplementer<ADSRPQ>(0);
    addImplementer<DAHDPQ>(1);
}

int EGxVCA::TimePQ::mode() {
    return modeOf(module);
}

void EGxVCA::TimePQ::setMinMax(float min, float max) {
    for (auto& [key, q] : implementers) setBounds(q.get(), min, max);
}

EGxVCA::SustainOrTimePQ::SustainOrTimePQ() {
    addImplementer<rack::engine::ParamQuantity>(0);
    rack::engine::ParamQuantity* sustain = implementers[0].get();
    sustain->name = "Sustain";
    sustain->unit = std::string(1, '%');  // not from a literal: GCC 12 misreads that copy in Release
    sustain->minValue = 0.f;
    sustain->maxValue = 1.f;
    sustain->defaultValue = 0.5f;
    sustain->displayMultiplier = 100.f;
    addImplementer<DAHDPQ>(1);
}

int EGxVCA::SustainOrTimePQ::mode() {
    return modeOf(module);
}

void EGxVCA::SustainOrTimePQ::setMinMax(float min, float max) {
    setBounds(implementers[1].get(), min, max);
}

// ---- the module

EGxVCA::EGxVCA() {
    std::fill(std::begin(gateState), std::end(gateState), uint8_t{2});
    {
        CreateLockGuard lock;
        setupBrevoCommon(false, false);
        for (int c = 0; c < maxChannels; ++c) {
            adsrFast[c] = std::make_unique<ADSR<TenSeconds>>(storage);
            adsrSlow[c] = std::make_unique<ADSR<TwoMinutes>>(storage);
            dahdFast[c] = std::make_unique<DAHD<TenSeconds>>(storage);
            dahdSlow[c] = std::make_unique<DAHD<TwoMinutes>>(storage);
            level[c] = {1.f, 0.f};
            linExp[c] = {0.f, 0.f};
            pan[c][LEFT_TO_LEFT] = pan[c][RIGHT_TO_RIGHT] = {1.f, 0.f};
            pan[c][RIGHT_TO_LEFT] = pan[c][LEFT_TO_RIGHT] = {0.f, 0.f};
        }
    }
    // All 48 parameters here, the "Show Mod" switches among them.
    Module::config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    numParams = SHOW_MOD_1;
    for (int k = 0; k < 4; ++k)
        configSwitch(SHOW_MOD_1 + k, 0.f, 1.f, 0.f, "Show Mod " + std::to_string(k + 1), {"Off", "On"});
    configParam<modules::DecibelParamQuantity>(LEVEL, 0.f, 2.f, 1.f, "Level");
    configParam(PAN, -1.f, 1.f, 0.f, "Pan", "%", 0.f, 100.f);
    configParam<TimePQ>(ATTACK, 0.f, 1.f, 0.1f, "Attack");
    configParam<TimePQ>(DECAY, 0.f, 1.f, 0.1f, "Decay");
    configParam<SustainOrTimePQ>(SUSTAIN, 0.f, 1.f, 0.5f, "Sustain");
    configParam<TimePQ>(RELEASE, 0.f, 1.f, 0.1f, "Release");
    configSwitch(CURVE, 0.f, 1.f, 0.f, "Curve", {"Digital", "Analog"});
    configSwitch(MODE, 0.f, 1.f, 0.f, "Mode", {"ADSR", "DAHD"});
    configParam(LIN_EXP, 0.f, 1.f, 0.f, "Linear/Exponential", "%", 0.f, 100.f);
    for (int id : {ATTACK_CURVE, DECAY_CURVE, RELEASE_CURVE})
        configSwitch(id, 0.f, 2.f, 1.f,
                     id == ATTACK_CURVE  ? "Attack Curve"
                     : id == DECAY_CURVE ? "Decay Curve"
                                         : "Release Curve",
                     {"Faster", "Standard", "Slower"});
    configSwitch(EOC_BEHAVIOR, 0.f, 7.f, 0.f, "EOC Behavior",
                 {"End of Cycle", "Start of Cycle", "Start of Attack (DAHD Only)",
                  "Start of Hold (DAHD Only)", "Start of Decay (ADSR Only)", "Start of Sustain (ADSR Only)",
                  "Start of Release", "Trigger on All Transitions"});
    for (int p = 0; p < numModulated; ++p)
        for (int m = 0; m < 4; ++m) {
            auto* q = configParamNoRand<modules::ModulateFromToParamQuantity>(depthParamId(p, m), -1.f, 1.f,
                                                                              0.f, "Mod", "%", 0.f, 100.f);
            q->fromIndex = m;
            q->toParamId = p;
        }
    configInput(INPUT_L, "Left");
    configInput(INPUT_R, "Right");
    configInput(GATE, "Gate/Trig");
    configInput(CLOCK_IN, "Clock");
    for (int m = 0; m < 4; ++m) configInput(MOD_INPUT + m, "Mod Input " + std::to_string(m + 1));
    configOutput(OUTPUT_L, "Left");
    configOutput(OUTPUT_R, "Right");
    configOutput(ENVELOPE, "Envelope");
    configOutput(EOC, "End of Cycle");
    configSwitch(ATTACK_FROM, 0.f, 1.f, 1.f, "Attack From", {"Zero", "Current Value"})->randomizeEnabled =
        false;
    configSwitch(FAST_OR_SLOW, 0.f, 1.f, 0.f, "Fast or Slow", {"Fast", "Slow"})->randomizeEnabled = false;
    configSwitch(PAN_LAW, 0.f, 1.f, 0.f, "Stereo Pan Law", {"Stereo Balance", "Stereo Pan"})
        ->randomizeEnabled = false;

    modAssist.initialize(this);
    modAssist.setupMatrix(this);
    modAssist.updateValues(this);
    shownModulation.publish(modAssist);
    configBypass(INPUT_L, OUTPUT_L);
    configBypass(INPUT_R, OUTPUT_R);
    snapCalculatedNames();
}

void EGxVCA::moduleSpecificSampleRateChange() {
    const float sr = APP && APP->engine ? APP->engine->getSampleRate() : storage->sampleRate;
    clockProc.setSampleRate(sr);
    const float offset = 2.f - std::log2(storage->sampleRate * 0.125f);
    for (int c = 0; c < maxChannels; ++c) {
        if (adsrFast[c]) adsrFast[c]->analogOffset = offset;
        if (adsrSlow[c]) adsrSlow[c]->analogOffset = offset;
        if (dahdFast[c]) dahdFast[c]->analogOffset = offset;
        if (dahdSlow[c]) dahdSlow[c]->analogOffset = offset;
    }
    eocPulseLength = static_cast<int32_t>(sr * 0.01f * 0.125f);
}

json_t* EGxVCA::makeModuleSpecificJson() {
    json_t* j = json_object();
    json_object_set_new(j, "clockStyle", json_integer(clockProc.clockStyle.load()));
    return j;
}

void EGxVCA::readModuleSpecificJson(json_t* modJ) {
    if (json_t* s = json_object_get(modJ, "clockStyle"))
        clockProc.clockStyle = static_cast<decltype(clockProc)::ClockStyle>(json_integer_value(s) & 0xff);
}

std::array<float, 4> EGxVCA::panMatrix(float p, bool stereo, bool truePanning) {
    // A pan modulated past either edge is not limited: the laws' sine series stays finite for any
    // finite angle, growing beyond the quarter circle as its fifth power. A pan of no number plays at
    // the left edge.
    if (std::isnan(p)) p = -1.f;
    const float x = p * 0.5f + 0.5f;
    float s, c;
    if (!stereo) {
        basic_blocks::dsp::pan_laws::sinCos(s, c, x * kHalfPi);
        return {kSqrt2 * c, 0.f, 0.f, kSqrt2 * s};
    }
    if (x == 0.5f) return {1.f, 1.f, 0.f, 0.f};
    if (!truePanning) {
        basic_blocks::dsp::pan_laws::sinCos(s, c, x * kHalfPi);
        return {kSqrt2 * c, kSqrt2 * s, 0.f, 0.f};
    }
    if (x < 0.5f) {
        basic_blocks::dsp::pan_laws::sinCos(s, c, x * kPi);
        return {1.f, s, c, 0.f};
    }
    basic_blocks::dsp::pan_laws::sinCos(s, c, (x - 0.5f) * kPi);
    return {c, 1.f, 0.f, s};
}

void EGxVCA::resetEnvelopes() {
    for (int c = 0; c < maxChannels; ++c) {
        *adsrFast[c] = ADSR<TenSeconds>(storage);
        *adsrSlow[c] = ADSR<TwoMinutes>(storage);
        *dahdFast[c] = DAHD<TenSeconds>(storage);
        *dahdSlow[c] = DAHD<TwoMinutes>(storage);
    }
}

void EGxVCA::applyTimeRange() {
    const float hi = rangeLatch ? twoMinutesLog2 : tenSecondsLog2;
    for (int id : {ATTACK, DECAY, SUSTAIN, RELEASE})
        if (auto* q = dynamic_cast<SetMinMaxPQFeature*>(paramQuantities[id])) q->setMinMax(-8.f, hi);
}

void EGxVCA::blockStart() {
    const int n = std::max(
        {1, inputs[INPUT_L].getChannels(), inputs[INPUT_R].getChannels(), inputs[GATE].getChannels()});
    nChannels.store(n, std::memory_order_relaxed);
    gatePolyphonic = inputs[GATE].getChannels() > 1;
    if (n != previousChannels) {
        if (previousChannels > 0 && previousChannels < n)
            std::fill(gateState + previousChannels, gateState + n, uint8_t{0});
        previousChannels = n;
    }
    modAssist.setupMatrix(this);
    modAssist.updateValues(this);
    shownModulation.publish(modAssist);
    blockPos = 0;
    for (int o = 0; o < NUM_OUTPUTS; ++o) outputs[o].setChannels(std::min(n, 4));

    if (tempoSyncActive.load(std::memory_order_relaxed)) {
        const float W = rangeLatch ? TwoMinutes::span : TenSeconds::span;
        // A note value at 120 BPM, scaled by 1/ratio for the clock's tempo, as the Delay's times.
        const float shift = std::log2(storage->tempoSyncRatioInv);
        for (int i = 0; i < 4; ++i) {
            const float v = modAssist.baseValues[ATTACK + i];
            syncedBase[i] = (temposync_support::roundTemposync(v * W - 8.f) + shift + 8.f) / W;
        }
    }

    const bool stereo = inputs[INPUT_R].getChannels() > 0;
    const bool truePanning = params[PAN_LAW].getValue() > 0.5f;
    for (int c = 0; c < n; ++c) {
        // Neither is limited above: a level modulated past the knob amplifies further (3 gives 27x)
        // and the curve mix reaches past either curve. A negative level is silence; fmax takes a
        // level of no number as silence, and a mix of no number as the linear curve.
        const float l = std::fmax(modAssist.values[LEVEL][c], 0.f);
        level[c].target(l * l * l);
        const float curveMix = modAssist.values[LIN_EXP][c];
        linExp[c].target(std::isnan(curveMix) ? 0.f : curveMix);
        const auto m = panMatrix(modAssist.values[PAN][c], stereo, truePanning);
        for (int k = 0; k < 4; ++k) pan[c][k].target(m[k]);
    }
}

template <class Env>
void EGxVCA::runChannel(Env& env, int c, uint8_t attackCurve, uint8_t decayCurve, uint8_t releaseCurve,
                        uint8_t eoc) {
    constexpr bool isDAHD = std::is_same_v<Env, DAHD<TenSeconds>> || std::is_same_v<Env, DAHD<TwoMinutes>>;
    const bool synced = tempoSyncActive.load(std::memory_order_relaxed);
    auto time = [&](int i) {
        return synced ? syncedBase[i] + modAssist.modAmounts[ATTACK + i][c] : modAssist.values[ATTACK + i][c];
    };
    uint8_t before;
    if (triggerPending[c]) {
        const bool digital = params[CURVE].getValue() < 0.5f;
        const float start = roundedByte(params[ATTACK_FROM].getValue()) * env.level;
        if constexpr (isDAHD)
            env.startAttack(start, attackCurve, digital, time(0));
        else
            env.startAttack(start, attackCurve, digital);
        triggerPending[c] = false;
        if (eoc == START_OF_CYCLE || eoc == ALL_TRANSITIONS) eocCountdown[c] = eocPulseLength;
        before = env.stageCode;
    } else {
        before = env.stageCode;
    }

    if constexpr (isDAHD) {
        env.process(time(0), time(1), time(2), time(3), attackCurve, decayCurve, releaseCurve, false);
    } else {
        const int g = gatePolyphonic ? c : 0;
        const bool gate = g <= 3 && inputs[GATE].getVoltage(g) > 2.f;
        env.process(time(0), time(1), modAssist.values[SUSTAIN][c], time(3), attackCurve, decayCurve,
                    releaseCurve, gate);
    }

    const uint8_t s = env.stageCode;
    if (s == before) {
        if (eocCountdown[c] != 0) --eocCountdown[c];
        return;
    }
    const bool adsr = !dahdMode();
    const bool fires =
        eoc == ALL_TRANSITIONS || (eoc == START_OF_ATTACK && s == s_attack) ||
        (eoc == START_OF_DECAY && s == s_decay) ||
        (s == s_sustain && ((adsr && eoc == START_OF_SUSTAIN) || (!adsr && eoc == START_OF_HOLD))) ||
        (eoc == START_OF_RELEASE && s == s_release) || (eoc == END_OF_CYCLE && s > s_release);
    if (fires) eocCountdown[c] = eocPulseLength;
}

void EGxVCA::process(const ProcessArgs&) {
    const uint8_t range = slowRange() ? 1 : 0;
    if (range != rangeLatch) {
        rangeLatch = range;
        resetEnvelopes();
        applyTimeRange();
    }
    const uint8_t mode = dahdMode() ? 1 : 0;
    if (mode != modeLatch) {
        modeLatch = mode;
        resetEnvelopes();
        applyTimeRange();
    }
    if (inputs[CLOCK_IN].getChannels() > 0)
        clockProc.process(this, CLOCK_IN);
    else
        clockProc.disconnect(this);
    if (blockPos == 8) blockStart();

    const int n = nChannels.load(std::memory_order_relaxed);
    for (int c = 0; c < n; ++c) {
        const int g = gatePolyphonic ? c : 0;
        uint8_t& state = gateState[c];
        if (g > 3) {
            if (state != 0) state = 0;
            continue;
        }
        const float u = inputs[GATE].getVoltage(g);
        if (state == 0 && u >= 0.55f) {
            state = 1;
            triggerPending[c] = true;
        } else if (state == 1 && u <= 0.45f) {
            state = 0;
        } else if (state == 2) {
            if (u >= 0.55f)
                state = 1;
            else if (u <= 0.45f)
                state = 0;
        }
    }

    const uint8_t attackCurve = roundedByte(params[ATTACK_CURVE].getValue());
    const uint8_t decayCurve = roundedByte(params[DECAY_CURVE].getValue());
    const uint8_t releaseCurve = roundedByte(params[RELEASE_CURVE].getValue());
    const uint8_t eoc = roundedByte(params[EOC_BEHAVIOR].getValue());
    const bool snapshot = snapshotCounter++ == 1024;
    if (snapshot) snapshotCounter = 0;

    for (int c = 0; c < n; ++c) {
        basic_blocks::modulators::StagedEnvelopeCore<BrevoStorage, 8>* env;
        if (mode == 0 && range == 0) {
            runChannel(*adsrFast[c], c, attackCurve, decayCurve, releaseCurve, eoc);
            env = adsrFast[c].get();
        } else if (mode == 0) {
            runChannel(*adsrSlow[c], c, attackCurve, decayCurve, releaseCurve, eoc);
            env = adsrSlow[c].get();
        } else if (range == 0) {
            runChannel(*dahdFast[c], c, attackCurve, decayCurve, releaseCurve, eoc);
            env = dahdFast[c].get();
        } else {
            runChannel(*dahdSlow[c], c, attackCurve, decayCurve, releaseCurve, eoc);
            env = dahdSlow[c].get();
        }
        if (snapshot) envelopeSnapshot[c].store(env->level, std::memory_order_relaxed);
        if (c < 4) {
            const float k = linExp[c].current;
            const float gain = ((1 - k) * env->level + k * env->levelCubed) * level[c].current;
            const float L = inputs[INPUT_L].getVoltage(c), R = inputs[INPUT_R].getVoltage(c);
            outputs[OUTPUT_L].setVoltage(
                L * gain * pan[c][LEFT_TO_LEFT].current + R * gain * pan[c][RIGHT_TO_LEFT].current, c);
            outputs[OUTPUT_R].setVoltage(
                L * gain * pan[c][LEFT_TO_RIGHT].current + R * gain * pan[c][RIGHT_TO_RIGHT].current, c);
            outputs[ENVELOPE].setVoltage(10.f * env->level, c);
            outputs[EOC].setVoltage(eocCountdown[c] != 0 ? 10.f : 0.f, c);
        }
        level[c].advance();
        linExp[c].advance();
        for (auto& p : pan[c]) p.advance();
    }
    ++blockPos;
}

}  // namespace vlk::brevoqz_rack::egxvca
