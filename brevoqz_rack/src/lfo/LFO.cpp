#include "lfo/LFO.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BrevoPatch.h"
#include "basic_blocks/dsp/Clamp.h"

namespace vlk::brevoqz_rack::lfo {

namespace {
using modules::nearestInt;
using Trigger = modules::ThreeStateTrigger;

constexpr Parameter LFOStorage::*storageMembers[13] = {
    &LFOStorage::rate,   &LFOStorage::shape,    &LFOStorage::start_phase, &LFOStorage::magnitude,
    &LFOStorage::deform, &LFOStorage::trigmode, &LFOStorage::unipolar,    &LFOStorage::delay,
    &LFOStorage::hold,   &LFOStorage::attack,   &LFOStorage::decay,       &LFOStorage::sustain,
    &LFOStorage::release};

// Module param 0..11 -> engine parameter of an LFOStorage.
constexpr uint32_t moduleToStorage[LFO::nEngineParams] = {0, 2, 4, 3, 7, 9, 8, 10, 11, 12, 1, 6};

}  // namespace

Parameter& LFO::storageParam(LFOStorage* s, uint32_t index) {
    return s->*storageMembers[std::min(index, 12u)];
}

LFO::LFO() {
    std::fill(std::begin(fullGateTrigger), std::end(fullGateTrigger), Trigger::UNSET);
    std::fill(std::begin(envGateTrigger), std::end(envGateTrigger), Trigger::UNSET);
    std::fill(std::begin(lastCycle), std::end(lastCycle), -1);
    std::fill(std::begin(lastEnvStage), std::end(lastEnvStage), -1);
    tempoSyncActive.owner = this;
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    setupBrevo();
}

LFO::~LFO() {
    paramToStorageIndex.clear();
    formulaStorage.reset();
    msegStorage.reset();
    stepStorage.reset();
    for (int c = maxChannels - 1; c >= 0; --c) engineLfo[c].reset();
}

double LFO::shapePosition(int s) const {
    return 0.005 + 0.99 * static_cast<double>(s - engineShapeMin) / (engineShapeMax - engineShapeMin);
}

void LFO::setupBrevo() {
    createEngine();
    configEngineParams();
    configDepthParams();
    configPlainParams();
    bindEngineLfos();
    configPorts();
    modAssist.initialize(this);
    snapCalculatedNames();
}

// The storage, one engine LFO per channel and the step, MSEG and formula records they read; both
// LFO storages key-triggered with their delay in use.
void LFO::createEngine() {
    setupBrevoCommon(false, false);
    for (auto& l : engineLfo) l = std::make_unique<LFOModulationSource>();
    stepStorage = std::make_unique<StepSequencerStorage>();
    stepStorage->loop_start = 0;
    stepStorage->loop_end = 15;
    msegStorage = std::make_unique<MSEGStorage>();
    formulaStorage = std::make_unique<FormulaModulatorStorage>();
    BrevoPatch& patch = storage->getPatch();
    lfoStorage = &patch.scenes[0].lfos[0];
    displayLfoStorage = &patch.scenes[0].lfos[1];
    for (LFOStorage* s : {lfoStorage, displayLfoStorage}) {
        s->trigmode.value.i = 1;
        s->delay.deactivated = false;
    }
    for (int p = 0; p < nEngineParams; ++p) {
        paramToStorageIndex[p] = moduleToStorage[p];
        storageIndexOf[p] = static_cast<int>(moduleToStorage[p]);
    }
    engineShapeMin = lfoStorage->shape.min_value.i;
    engineShapeMax = lfoStorage->shape.max_value.i;
}

// Params 0-11 take their engine parameter's name and default; the shape stops at the step
// sequencer.
void LFO::configEngineParams() {
    for (int p = 0; p < nEngineParams; ++p) {
        Parameter& e = storageParam(lfoStorage, moduleToStorage[p]);
        const float maxValue = p == SHAPE ? static_cast<float>(shapePosition(7)) : 1.f;
        auto* q = configParam<modules::BrevoParameterParamQuantity>(
            p, 0.f, maxValue, e.get_default_value_f01(), e.get_name(), "");
        params[p].setValue(q->getDefaultValue());
        if (p == SHAPE) {
            q->randomizeHook = [this](modules::BrevoParameterParamQuantity* sq) {
                if (params[RANDOMIZE_SHAPE].getValue() <= 0.5f) return;
                const double range = engineShapeMax - engineShapeMin;
                const int s =
                    engineShapeMin + static_cast<int>(0.5 + (sq->getValue() - 0.005) * (1 / 0.99) * range);
                if (s > 6) return;
                const int k = std::rand() % 7;
                sq->setValue(static_cast<float>(shapePosition(k)));
            };
        }
    }
}

void LFO::configDepthParams() {
    for (int p = 0; p < nModulated; ++p) {
        for (int m = 0; m < 4; ++m) {
            auto* q = configParamNoRand<modules::BrevoParameterModulationQuantity>(
                depthParamId(p, m), -1.f, 1.f, 0.f, "Mod " + std::to_string(m + 1));
            q->sourceLabel = "Mod " + std::to_string(m + 1);
            q->floatValuesOnly = true;
        }
    }
}

void LFO::configPlainParams() {
    configParamNoRand(UNUSED_DEPRECATED, 0.f, 1.f, 0.f, "Unused/Deprecated");
    // The menus write whole values, but a stored fraction stays as it is (the module rounds it).
    configParamNoRand(DEFORM_TYPE, 0.f, 4.f, 0.f, "Deform Type");
    configParamNoRand(WHICH_TEMPOSYNC, 0.f, 3.f, 1.f, "Which Temposync");
    configParamNoRand(RANDOM_PHASE, 0.f, 1.f, 0.f, "Randomize Initial Phase");
    configParamNoRand(TRIGGER_A_TYPE, 0.f, 3.f, static_cast<float>(TRIG_DEFAULT), "Trigger A");
    configParamNoRand(TRIGGER_B_TYPE, 0.f, 3.f, static_cast<float>(TRIG_DEFAULT), "Trigger B");
    for (int i = 0; i < 16; ++i) {
        configParam(STEP_0 + i, -1.f, 1.f, 0.f, "Step " + std::to_string(i + 1));
        params[STEP_0 + i].setValue(static_cast<float>(i) / 15.f);  // a ramp, though each step resets to 0
        configSwitch(STEP_TRIGGER_0 + i, 0.f, 3.f, 0.f, "Step Trigger " + std::to_string(i + 1),
                     {"Off", "A", "B", "A and B"});
    }
    std::vector<std::string> firstLabels, lastLabels;
    for (int i = 0; i < 16; ++i) {
        firstLabels.push_back(std::to_string(i));
        lastLabels.push_back(std::to_string(i + 1));
    }
    configSwitch(FIRST_LOOP_POINT, 0.f, 15.f, 0.f, "First Loop Point", firstLabels)->randomizeEnabled = false;
    configSwitch(LAST_LOOP_POINT, 1.f, 16.f, 16.f, "Last Loop Point", lastLabels)->randomizeEnabled = false;
    configParamNoRand(SCALE_RAW_OUTPUTS, 0.f, 1.f, 1.f, "Scale raw outputs by amp?");
    configParamNoRand(POLYPHONY, 1.f, 16.f, 1.f, "Polyphony")->snapEnabled = true;
    configParamNoRand(TRIGGER_BROADCAST, 0.f, 1.f, 0.f, "Trigger Broadcast Mode");
    configSwitch(ENVELOPE_WITHOUT_GATE, 0.f, 1.f, 0.f, "Without connected trigger, output Envelope?",
                 {"Off", "On"});
    configSwitch(TYPE_SWITCH, 0.f, 7.f, 0.f, "Type",
                 {"Sine", "Triangle", "Square", "Sawtooth", "Noise", "S&H", "Envelope", "Step Seq"})
        ->randomizeEnabled = false;
    configButton(ROTATE_LEFT, "Rotate Steps Left");
    configButton(ROTATE_RIGHT, "Rotate Steps Right");
    configSwitch(RANDOMIZE_SHAPE, 0.f, 1.f, 1.f, "Randomize changes curve shape outside Step?", {"Off", "On"})
        ->randomizeEnabled = false;
}

// Every engine LFO bound to the module's storages, and the range of engine ids the scene copy takes.
void LFO::bindEngineLfos() {
    BrevoPatch& patch = storage->getPatch();
    for (int c = 0; c < maxChannels; ++c) {
        engineLfo[c]->assign(storage, lfoStorage, patch.value_block, nullptr, stepStorage.get(),
                             msegStorage.get(), formulaStorage.get(), false);
        attackPending[c] = envRetriggerPending[c] = gateHigh[c] = gateWasHigh[c] = false;
        lastCycle[c] = -1;
        cycleTriggerCount[c] = triggerACount[c] = triggerBCount[c] = 0;
        engineLfo[c]->retriggerFromCurrent = true;
    }
    int lo = 100000, hi = -1;
    for (uint32_t i = 0; i < 13; ++i) {
        const int id = storageParam(lfoStorage, i).id;
        if (id < 0) continue;
        lo = std::min(lo, id);
        hi = std::max(hi, id);
    }
    firstEngineParamId = lo;
    lastEngineParamId = hi + 1;
}

void LFO::configPorts() {
    configInput(GATE_FULL, "Gate for Full LFO (env + wave)");
    configInput(GATE_ENV, "Gate for Envelope Only");
    configInput(CLOCK, "Clock");
    configInput(PHASE_INPUT, "Direct Phase (0-10v for 0-1 Phase)");
    for (int m = 0; m < 4; ++m) configInput(MOD_INPUT_0 + m, "Mod " + std::to_string(m + 1));
    configOutput(OUTPUT_MIX, "LFO Wave x Envelope Generator");
    configOutput(OUTPUT_WAVE, "LFO Wave");
    configOutput(OUTPUT_ENV, "Envelope Generator");
    configOutput(OUTPUT_EOC, "Trigger on End of Wave Cycle");
    configOutput(OUTPUT_TRIG_A, "Trigger on end of Envelope Stage or Step Trigger A");
    configOutput(OUTPUT_TRIG_B, "Trigger on end of Envelope or Step Trigger B");
}

void LFO::moduleSpecificSampleRateChange() {
    const float sr = storage->sampleRate;
    clockProc.setSampleRate(sr);
    triggerPulseSamples = static_cast<int32_t>(std::ceil(0.012 * static_cast<double>(sr)));
}

float LFO::modulationDisplayValue(int paramId) {
    if (paramId < 0 || paramId >= nModulated) return 0.f;
    return modAssist.shownAmount(paramId, 0) * modAssist.inverseRanges[paramId];
}

Parameter* LFO::brevoDisplayParameterForParamId(int paramId) {
    auto it = paramToStorageIndex.find(paramId);
    if (it == paramToStorageIndex.end()) {
        std::printf("ERROR: NOT FOUND PARAM ID %d\n", paramId);
        return nullptr;
    }
    return &storageParam(lfoStorage, it->second);
}

Parameter* LFO::brevoDisplayParameterForModulatorParamId(int paramId) {
    if (paramId < FIRST_DEPTH || paramId >= FIRST_DEPTH + 4 * nModulated) return nullptr;
    return &storageParam(lfoStorage, moduleToStorage[(paramId - FIRST_DEPTH) / 4]);
}

json_t* LFO::makeModuleSpecificJson() {
    json_t* o = json_object();
    json_object_set_new(o, "clockStyle", json_integer(clockProc.clockStyle.load()));
    json_object_set_new(o, "retriggerFromZero", json_boolean(retriggerFromZero.load()));
    json_object_set_new(o, "onepoleFactor", json_real(onepoleFactor.load()));
    return o;
}

void LFO::readModuleSpecificJson(json_t* modJ) {
    if (json_t* c = json_object_get(modJ, "clockStyle"))
        clockProc.clockStyle = static_cast<modules::ClockProcessor<LFO>::ClockStyle>(
            static_cast<uint8_t>(json_integer_value(c)));
    retriggerFromZero = json_is_true(json_object_get(modJ, "retriggerFromZero"));
    json_t* f = json_object_get(modJ, "onepoleFactor");
    onepoleFactor = f ? static_cast<float>(json_real_value(f)) : 0.75f;
}

void LFO::activateTempoSync() {
    const int w = nearestInt(paramQuantities[WHICH_TEMPOSYNC]->getValue());
    for (LFOStorage* s : {lfoStorage, displayLfoStorage}) {
        s->rate.setTempoSynced((w & 1) != 0);
        for (int p = E_DELAY; p < nEngineParams; ++p) {
            Parameter& e = storageParam(s, moduleToStorage[p]);
            if (e.can_temposync()) e.setTempoSynced((w & 2) != 0);
        }
    }
}

void LFO::deactivateTempoSync() {
    for (LFOStorage* s : {lfoStorage, displayLfoStorage}) {
        for (int p = 0; p < nEngineParams; ++p) {
            Parameter& e = storageParam(s, moduleToStorage[p]);
            if (e.can_temposync()) e.setTempoSynced(false);
        }
    }
}

// The test runs inline in process, every sample; the sync itself, rare, is a call.
[[gnu::always_inline]] inline void LFO::syncShapeAndType() {
    // After a sync from the shape knob the type switch names the shape's type; while neither
    // knob moves, another sync would compute and write the very same values.
    const float typeValue = params[TYPE_SWITCH].getValue();
    const float shapeValue = params[SHAPE].getValue();
    if (shapeTypeSettled && std::bit_cast<uint32_t>(typeValue) == settledTypeBits &&
        std::bit_cast<uint32_t>(shapeValue) == settledShapeBits)
        return;
    resyncShapeAndType(typeValue, shapeValue);
}

[[gnu::noinline]] void LFO::resyncShapeAndType(float typeValue, float shapeValue) {
    const int T = nearestInt(typeValue);
    if (lastTypeSwitch < 0 || T == lastTypeSwitch) {
        const double range = engineShapeMax - engineShapeMin;
        const double x = 0.5 + (shapeValue - 0.005) * (1 / 0.99) * range;
        const int s = std::clamp(
            engineShapeMin + static_cast<int>(vlk::basic_blocks::dsp::clampNanTo(x, -1e6, 1e6, 0.0)), 0, 7);
        params[TYPE_SWITCH].setValue(static_cast<float>(s));
        lastTypeSwitch = s;
        shapeTypeSettled = true;
        settledTypeBits = std::bit_cast<uint32_t>(static_cast<float>(s));
        settledShapeBits = std::bit_cast<uint32_t>(shapeValue);
    } else {
        params[SHAPE].setValue(static_cast<float>(shapePosition(T)));
        lastTypeSwitch = T;
        shapeTypeSettled = false;
    }
}

void LFO::rotate(int offset) {
    float steps[16], trigs[16];
    for (int i = 0; i < 16; ++i) {
        steps[i] = params[STEP_0 + i].getValue();
        trigs[i] = params[STEP_TRIGGER_0 + i].getValue();
    }
    for (int i = 0; i < 16; ++i) {
        params[STEP_0 + i].setValue(steps[(i + offset + 16) % 16]);
        params[STEP_TRIGGER_0 + i].setValue(trigs[(i + offset + 16) % 16]);
    }
}

void LFO::rotateSteps() {
    const bool left = params[ROTATE_LEFT].getValue() > 0.5f, right = params[ROTATE_RIGHT].getValue() > 0.5f;
    if (left && !rotateLeftWasDown) rotate(1);
    rotateLeftWasDown = left;
    if (right && !rotateRightWasDown) rotate(-1);
    rotateRightWasDown = right;
}

// As the shape sync: the test inline, the recount a call.
[[gnu::always_inline]] inline int LFO::channelCount() {
    const float polyphony = params[POLYPHONY].getValue();
    const float broadcast = params[TRIGGER_BROADCAST].getValue();
    const uint8_t fullChannels = inputs[GATE_FULL].channels;
    const uint8_t envChannels = inputs[GATE_ENV].channels;
    if (countKnown && std::bit_cast<uint32_t>(polyphony) == countPolyphonyBits &&
        std::bit_cast<uint32_t>(broadcast) == countBroadcastBits && fullChannels == countFullChannels &&
        envChannels == countEnvChannels)
        return knownCount;
    return recountChannels(polyphony, broadcast, fullChannels, envChannels);
}

[[gnu::noinline]] int LFO::recountChannels(float polyphony, float broadcast, uint8_t fullChannels,
                                           uint8_t envChannels) {
    int n = std::clamp(nearestInt(polyphony), 1, maxChannels);
    const auto mode = static_cast<uint8_t>(nearestInt(broadcast));
    if (mode == 0) {
        if (fullChannels != 0)
            n = std::max<int>(fullChannels, envChannels);
        else if (envChannels != 0)
            n = std::max<int>(1, envChannels);
    }
    countKnown = true;
    countPolyphonyBits = std::bit_cast<uint32_t>(polyphony);
    countBroadcastBits = std::bit_cast<uint32_t>(broadcast);
    countFullChannels = fullChannels;
    countEnvChannels = envChannels;
    knownCount = n;
    broadcastMode = mode;
    return n;
}

// Inline in process: for the usual unpatched or monophonic gates it is a few tests.
[[gnu::always_inline]] inline void LFO::readGates(int n) {
    auto& full = inputs[GATE_FULL];
    auto& env = inputs[GATE_ENV];
    // Found by channelCount() on this sample, from the same knob.
    const bool broadcast = broadcastMode != 0;
    auto high = [&](int c) { return full.getVoltage(c) > 2.f || env.getVoltage(c) > 2.f; };
    if (broadcast || (!full.isConnected() && !env.isConnected())) {
        if (broadcast) {
            if (full.isConnected() && Trigger::process(fullGateTrigger[0], full.getVoltage(0)))
                attackPending[0] = true;
            if (env.isConnected() && Trigger::process(envGateTrigger[0], env.getVoltage(0)))
                envRetriggerPending[0] = true;
            gateHigh[0] = high(0);
        } else {
            gateHigh[0] = full.getVoltage(0) > 2.f;
        }
        for (int c = 1; c < n; ++c) {
            attackPending[c] = attackPending[0];
            envRetriggerPending[c] = envRetriggerPending[0];
            gateHigh[c] = gateHigh[0];
        }
        return;
    }
    for (int c = 0; c < n; ++c) {
        if (full.isConnected()) {
            if (Trigger::process(fullGateTrigger[c], full.getVoltage(c))) attackPending[c] = true;
            if (env.isConnected() && Trigger::process(envGateTrigger[c], env.getVoltage(c)))
                envRetriggerPending[c] = true;
        } else if (Trigger::process(envGateTrigger[c], env.getVoltage(c))) {
            envRetriggerPending[c] = true;
        }
        gateHigh[c] = high(c);
    }
}

int LFO::loadKnobs(LFOStorage* s, KnobCopy* record) {
    for (int p = 0; p < nEngineParams; ++p) {
        Parameter& e = storageParam(s, moduleToStorage[p]);
        const float knob = params[p].getValue();
        if (!record) {
            e.set_value_f01(knob);
            continue;
        }
        // The copy is a function of the knob, the value it replaces and the sync flag alone (the
        // range and type stay as configured): the same three again would store what is there.
        KnobCopy& r = record[p];
        const auto bits = std::bit_cast<uint32_t>(knob);
        const bool synced = e.isTempoSynced();
        if (r.known && r.knobBits == bits && r.storedBits == e.loadValue().i && r.synced == synced) continue;
        e.set_value_f01(knob);
        r = {bits, e.loadValue().i, synced, true};
    }
    int m = lt_num_deforms[std::clamp(engineShape(s), 0, n_lfo_types - 1)];
    if (m != 0) m -= 1;
    const int d = std::clamp(nearestInt(params[DEFORM_TYPE].getValue()), 0, m);
    s->deform.deform_type = d;
    return d;
}

void LFO::refreshDisplayStorage() {
    loadKnobs(displayLfoStorage);
}

void LFO::processBlock(int n) {
    modAssist.setupMatrix(this);
    modAssist.updateValues(this);
    const bool phaseConnected = inputs[PHASE_INPUT].isConnected();
    std::copy(&currentBlockOut[0][0], &currentBlockOut[0][0] + 3 * maxChannels, &previousBlockOut[0][0]);

    BlockSettings b;
    blockTriggerRules(b);
    const int deform = loadKnobs(lfoStorage, engineKnobCopies);
    if (deform != nearestInt(params[DEFORM_TYPE].getValue()))
        params[DEFORM_TYPE].setValue(static_cast<float>(deform));
    if (engineShape(lfoStorage) == lt_stepseq) loadStepPattern();
    lfoStorage->rate.deactivated = phaseConnected;
    b.phaseConnected = phaseConnected;
    b.aScale = params[SCALE_RAW_OUTPUTS].getValue() > 0.5f;
    b.envFactor = inputs[GATE_FULL].isConnected() || inputs[GATE_ENV].isConnected() ||
                          params[ENVELOPE_WITHOUT_GATE].getValue() > 0.5f
                      ? 1.f
                      : 0.f;
    b.fromZero = retriggerFromZero.load();
    for (int c = 0; c < n; ++c) processChannel(c, b);
}

// Which events fire the A and B outputs: the step triggers while the shape is the step sequencer,
// else the end of a stage and the end of the envelope.
void LFO::blockTriggerRules(BlockSettings& b) {
    b.ruleA = TRIG_END_STAGE;
    b.ruleB = TRIG_END_ENVELOPE;
    if (engineShape(lfoStorage) != lt_stepseq) return;
    b.ruleA = static_cast<uint8_t>(nearestInt(params[TRIGGER_A_TYPE].getValue()));
    b.ruleB = static_cast<uint8_t>(nearestInt(params[TRIGGER_B_TYPE].getValue()));
    if (b.ruleA == TRIG_DEFAULT) b.ruleA = TRIG_STEP_A;
    if (b.ruleB == TRIG_DEFAULT) b.ruleB = TRIG_STEP_B;
}

// The step values, their triggers and the loop points from the panel's params.
void LFO::loadStepPattern() {
    for (int i = 0; i < 16; ++i) stepStorage->steps[i] = params[STEP_0 + i].getValue();
    uint64_t mask = 0;
    for (int i = 0; i < 16; ++i) {
        const int s = nearestInt(params[STEP_TRIGGER_0 + i].getValue());
        if (s & 1) mask |= uint64_t(1) << (16 + i);
        if (s & 2) mask |= uint64_t(1) << (32 + i);
    }
    stepStorage->trigmask = mask;
    stepStorage->loop_start = nearestInt(params[FIRST_LOOP_POINT].getValue());
    stepStorage->loop_end = nearestInt(params[LAST_LOOP_POINT].getValue()) - 1;
}

// One channel's block: its gates, its modulated engine values, the engine run, its triggers and
// its block outputs.
void LFO::processChannel(int c, const BlockSettings& b) {
    LFOModulationSource& L = *engineLfo[c];
    // The raw wave and envelope outputs take the modulated amplitude as it is: the engine limits
    // only the amplitude it puts on its own wave x envelope output.
    const float a = b.aScale ? modAssist.values[AMPLITUDE][c] : 1.f;
    const bool attack = attackPending[c], retrigger = envRetriggerPending[c];
    attackPending[c] = envRetriggerPending[c] = false;
    if (gateWasHigh[c] && !gateHigh[c]) L.release();
    gateWasHigh[c] = gateHigh[c];
    if (b.phaseConnected)
        lfoStorage->start_phase.set_value_f01(
            static_cast<float>(static_cast<double>(inputs[PHASE_INPUT].getVoltage(c)) * 0.1));
    lfoStorage->trigmode.value.i = params[RANDOM_PHASE].getValue() > 0.5f ? 2 : 1;
    loadModulatedValues(c);
    L.smoothingFactor = onepoleFactor.load();
    runEngine(c, attack, a, b.fromZero);
    if (retrigger) {
        L.retriggerFromCurrent = !b.fromZero;
        L.retriggerEnvelopeFrom(b.fromZero ? 0.f : L.get_output(2));
    }
    fireTriggers(c, b);
    currentBlockOut[0][c] = L.get_output(0);
    currentBlockOut[1][c] = L.get_output(1) * a;
    currentBlockOut[2][c] = L.get_output(2) * a * b.envFactor;
}

// The scene's engine values for this channel: the knobs plus the channel's modulation.
void LFO::loadModulatedValues(int c) {
    pdata* scene = storage->getPatch().value_block;
    copyScenedataSubset(0, firstEngineParamId, lastEngineParamId);
    for (int k = 0; k < nModulated; ++k) {
        Parameter& e = storageParam(lfoStorage, moduleToStorage[k]);
        if (e.valtype != valtype_float) continue;
        // Every value may pass its knob's range: a sustain above 1 holds the envelope above its
        // full level, a deform past +-1 folds and bends further (the engine guards the noise's
        // correlation only where its filter's poles reach the unit circle). A modulation of no number leaves
        // the knob's value: the envelope would keep such a sustain as its level until the next gate.
        const float amount = modAssist.modAmounts[k][c];
        if (std::isnan(amount)) continue;
        scene[e.scene_index].f += amount * (e.max_value.f - e.min_value.f);
    }
}

// One engine block, or after an attack two: the attack's first block becomes the interpolation
// start, so the attack is not ramped in from the block before it.
void LFO::runEngine(int c, bool attack, float a, bool fromZero) {
    LFOModulationSource& L = *engineLfo[c];
    if (attack) {
        L.retriggerFromCurrent = !fromZero;
        L.attackFrom(fromZero ? 0.f : L.get_output(2));
        lastCycle[c] = -1;
        lastEnvStage[c] = -1;
        L.process_block();
        previousBlockOut[0][c] = L.get_output(0);
        previousBlockOut[1][c] = L.get_output(1) * a;
        previousBlockOut[2][c] = L.get_output(2) * a;
    }
    L.process_block();
}

// Starts the pulses of the cycle, A and B outputs for what the engine's block did.
void LFO::fireTriggers(int c, const BlockSettings& b) {
    LFOModulationSource& L = *engineLfo[c];
    if (L.cycleCount != lastCycle[c]) {
        lastCycle[c] = L.cycleCount;
        cycleTriggerCount[c] = triggerPulseSamples;
    }
    bool stageChanged = false, envelopeEnded = false;
    if (L.envelopeStage != lastEnvStage[c]) {
        lastEnvStage[c] = L.envelopeStage;
        stageChanged = true;
        envelopeEnded = L.envelopeStage == LFOModulationSource::lfoeg_stuck && !gateHigh[c];
    }
    const bool stepA = L.triggerA != 0, stepB = L.triggerB != 0;
    L.triggerA = L.triggerB = 0;
    auto fired = [&](uint8_t rule) {
        switch (rule) {
            case TRIG_END_ENVELOPE:
                return envelopeEnded;
            case TRIG_END_STAGE:
                return stageChanged;
            case TRIG_STEP_A:
                return stepA;
            case TRIG_STEP_B:
                return stepB;
            default:
                return false;
        }
    };
    if (triggerACount[c] == 0 && fired(b.ruleA)) triggerACount[c] = triggerPulseSamples;
    if (triggerBCount[c] == 0 && fired(b.ruleB)) triggerBCount[c] = triggerPulseSamples;
}

[[gnu::always_inline]] inline void LFO::writeChannels(int n) {
    const int p = blockPos;
    const float f = static_cast<float>(p) / blockSize;
    const float K = lfoStorage->unipolar.value.b ? 10.f : 5.f;
    const int shown = std::min(n, rack::engine::PORT_MAX_CHANNELS);
    for (int o = 0; o < 3; ++o)
        for (int c = 0; c < shown; ++c)
            outputs[OUTPUT_MIX + o].setVoltage(
                K * ((1 - f) * previousBlockOut[o][c] + f * currentBlockOut[o][c]), c);
    int32_t* counters[3] = {cycleTriggerCount, triggerACount, triggerBCount};
    for (int t = 0; t < 3; ++t) {
        for (int c = 0; c < n; ++c) {
            float v = 0.f;
            if (counters[t][c] > 0) {
                --counters[t][c];
                v = 10.f;
            }
            if (c < rack::engine::PORT_MAX_CHANNELS) outputs[OUTPUT_EOC + t].setVoltage(v, c);
        }
    }
    blockPos = p + 1;
}

// Any other count than one, out of line: process keeps only the one-channel copy inline.
[[gnu::noinline]] void LFO::writeOutputs(int n) {
    writeChannels(n);
}

void LFO::process(const ProcessArgs&) {
    syncShapeAndType();
    rotateSteps();
    const int n = channelCount();
    for (int o = OUTPUT_MIX; o <= OUTPUT_ENV; ++o) outputs[o].setChannels(n);
    if (n != lastChannels) {
        lastChannels = n;
        if (n < maxChannels) blockPos = blockSize;
    }
    readGates(n);
    if (inputs[CLOCK].isConnected())
        clockProc.process(this, CLOCK);
    else
        clockProc.disconnect(this);
    if (blockPos == blockSize) blockPos = 0;
    if (blockPos == 0) processBlock(n);
    // One channel, the common patch, runs as a constant count inline: the channel loops and the
    // output bounds tests fold away, and the sample makes no call for its outputs.
    if (n == 1)
        writeChannels(1);
    else
        writeOutputs(n);
    // Only the first sample stores: an ordered store is a full fence on x86, every sample.
    if (!processedOnce.load(std::memory_order_relaxed)) processedOnce.store(true);
}

}  // namespace vlk::brevoqz_rack::lfo
