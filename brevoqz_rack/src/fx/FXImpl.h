#pragma once
// FX<N>: construction, engine set-up and presets, saved state, the engine-facing queries and the
// audio path. Included by FX.h only.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <tinyxml.h>
#include <zazivi/FusedMultiplyAdd.hpp>

#include "framework/ParamQuantities.h"

namespace vlk::brevoqz_rack::fx {

// ---------------------------------------------------------------------------------------------
// Construction and engine set-up

template <int N>
FX<N>::FX() {
    CreateLockGuard lock;
    setupBrevo();
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    triggerLatch.fill(0);

    int last = 0;
    for (int p = 0; p < n_fx_params; ++p) {
        const Parameter& e = fxStorage->p[p];
        const float d = std::clamp(e.get_value_f01(), 0.f, 1.f);
        configParam<modules::BrevoParameterParamQuantity>(p, 0.f, 1.f, d, "", "");
        params[p].setValue(d);
        if (e.ctrltype != ctl_none) last = p;
    }
    const bool expectedEnd = last == nPar - 1 || last == Config::unmodulatedLastSlot;
    if (!expectedEnd)
        std::printf("WARNING: %s last non-param is %d not %d\n", fx_type_names[N], last + 1, nPar);

    for (int id = FIRST_DEPTH; id < FIRST_OWN; ++id) {
        const std::string mod = "Mod" + std::to_string((id - FIRST_DEPTH) % 4 + 1);
        auto* q = configParamNoRand<modules::BrevoParameterModulationQuantity>(id, -1.f, 1.f, 0.f, mod);
        q->sourceLabel = mod;
        q->floatValuesOnly = true;
    }
    if constexpr (Config::startsPolyphonic) setPolyphonicMode(true);
    Config::configSpecificParams(this);

    configInput(INPUT_L, "Left");
    configInput(INPUT_R, "Right");
    configInput(CLOCK_CV, "Clock/Tempo CV");
    configInput(SIDEBAND_L, "Left Sideband");
    configInput(SIDEBAND_R, "Right Sideband");
    for (int k = 0; k < 4; ++k) configInput(MOD_INPUT + k, "Modulation Signal " + std::to_string(k + 1));
    Config::configExtraInputs(this);
    configOutput(OUTPUT_L, "Left (or Mono merged)");
    configOutput(OUTPUT_R, "Right");
    Config::configExtraOutputs(this);

    modAssist.initialize(this);
    monoModulation.initialize(this);

    if (presetCount.load() > 0) applyPreset(0, true);

    configBypass(INPUT_L, OUTPUT_L);
    configBypass(INPUT_R, OUTPUT_R);
    snapCalculatedNames();
}

template <int N>
FX<N>::~FX() {
    for (int c = maxChannels - 1; c >= 0; --c) polyEffects[c].reset();
    monoEffect.reset();
}

template <int N>
Effect* FX<N>::makeEffect() {
    BrevoPatch& patch = storage->getPatch();
    return new typename Config::Engine(storage, fxStorage, patch.value_block + value_block_global_offset);
}

template <int N>
void FX<N>::setupBrevo() {
    setupBrevoCommon(false, true);
    BrevoPatch& patch = storage->getPatch();
    fxStorage = &patch.fx_slots[0];
    for (Parameter& p : fxStorage->p) p.deactivated = false;
    fxStorage->type.value.i = N;

    int lowest = 100000, highest = -1;
    auto visit = [&](const Parameter& p) {
        if (p.id < 0) return;
        lowest = std::min(lowest, p.id);
        highest = std::max(highest, p.id);
    };
    visit(fxStorage->type);
    visit(fxStorage->return_level);
    for (const Parameter& p : fxStorage->p) visit(p);
    firstEngineParamId = lowest;
    lastEngineParamId = highest + 1;
    if (firstEngineParamId < lastEngineParamId) copyGlobaldataSubset(firstEngineParamId, lastEngineParamId);

    monoEffect.reset(makeEffect());
    monoEffect->init();
    monoEffect->init_ctrltypes();
    monoEffect->init_default_values();
    fxStorage->return_level.id = -1;

    for (int i = 0; i < n_fx_params; ++i)
        paramRange[i] = fxStorage->p[i].max_value.f - fxStorage->p[i].min_value.f;
    std::memset(outputL, 0, sizeof outputL);
    std::memset(outputR, 0, sizeof outputR);

    if (TiXmlElement* section = storage->getSnapshotSection("fx")) {
        for (TiXmlElement* group = section->FirstChildElement(); group; group = group->NextSiblingElement()) {
            int type = 0;
            if (std::strcmp(group->Value(), "type") != 0 ||
                group->QueryIntAttribute("i", &type) != TIXML_SUCCESS || type != N)
                continue;
            for (TiXmlElement* s = group->FirstChildElement(); s; s = s->NextSiblingElement()) {
                if (std::strcmp(s->Value(), "snapshot") != 0) continue;
                Preset preset;
                preset.effectType = N;
                for (int i = 0; i < n_fx_params; ++i) {
                    const Parameter& e = fxStorage->p[i];
                    preset.paramValues[i] = e.valtype == valtype_int     ? static_cast<float>(e.value.i)
                                            : e.valtype == valtype_bool  ? (e.value.b ? 1.f : 0.f)
                                            : e.valtype == valtype_float ? e.value.f
                                                                         : 0.f;
                }
                storage->fxUserPresets->readFromXMLSnapshot(preset, s);
                preset.isFactoryPreset = true;
                presets.push_back(preset);
            }
        }
    }
    for (const Preset& p : storage->fxUserPresets->getPresetsForSingleType(N)) presets.push_back(p);
    presetCount = static_cast<int32_t>(presets.size());
}

// ---------------------------------------------------------------------------------------------
// Presets

template <int N>
std::array<float, n_fx_params> FX<N>::presetPositions(int index) const {
    std::array<float, n_fx_params> x{};
    const Preset& preset = presets[index];
    for (int i = 0; i < n_fx_params; ++i) x[i] = presetPosition(fxStorage->p[i], preset.paramValues[i]);
    return x;
}

template <int N>
void FX<N>::applyPreset(int index, bool makeDefaults) {
    const Preset& preset = presets[index];
    const std::array<float, n_fx_params> x = presetPositions(index);
    for (int i = 0; i < n_fx_params; ++i) {
        rack::engine::ParamQuantity* q = paramQuantities[i];
        q->setValue(x[i]);
        if (makeDefaults) q->defaultValue = q->getValue();
    }
    for (const StageSwitch& s : Config::stageSwitches) {
        if (!s.fromPreset) continue;
        const bool on = s.kind == StageSwitch::ACTIVATE ? !preset.paramDeactivated[s.slot]
                                                        : preset.paramExtendRange[s.slot];
        params[s.param].setValue(on ? 1.f : 0.f);
    }
    loadedPreset = index;
    presetIsDirty = false;
}

template <int N>
void FX<N>::loadPreset(int index) {
    auto* action = new PresetChangeAction;
    action->moduleId = id;
    action->presetIndex = index;
    action->moduleJson = APP->engine->moduleToJson(this);
    APP->history->push(action);
    applyPreset(index);
}

template <int N>
void FX<N>::PresetChangeAction::undo() {
    // Only a module of this type can take the state back; another under the same id is left alone.
    auto* m = dynamic_cast<FX<N>*>(APP->engine->getModule(moduleId));
    if (m) m->fromJson(moduleJson);
}

template <int N>
void FX<N>::PresetChangeAction::redo() {
    // The preset is applied again without recording a new step: the history is in the middle of
    // this very redo.
    auto* m = dynamic_cast<FX<N>*>(APP->engine->getModule(moduleId));
    if (m && presetIndex >= 0 && presetIndex < static_cast<int>(m->presets.size()))
        m->applyPreset(presetIndex);
}

// ---------------------------------------------------------------------------------------------
// Saved state

template <int N>
json_t* FX<N>::makeModuleSpecificJson() {
    json_t* o = json_object();
    if (loadedPreset.load() >= 0) {
        json_object_set_new(o, "loadedPreset", json_integer(loadedPreset.load()));
        json_object_set_new(o, "presetName", json_string(presets[loadedPreset.load()].presetName.c_str()));
        json_object_set_new(o, "presetIsDirty", json_boolean(presetIsDirty.load()));
    }
    if constexpr (clocked) json_object_set_new(o, "clockStyle", json_integer(clockProc.clockStyle.load()));
    json_object_set_new(o, "polyphonicMode", json_boolean(polyphonicMode.load()));
    json_t* natural = json_array();
    for (int i = 0; i < n_fx_params; ++i) {
        const Parameter& p = fxStorage->p[i];
        json_t* e = json_object();
        json_object_set_new(e, "index", json_integer(i));
        json_object_set_new(e, "valtype", json_integer(p.valtype));
        if (p.valtype == valtype_int) json_object_set_new(e, "val_i", json_integer(p.value.i));
        if (p.valtype == valtype_bool) json_object_set_new(e, "val_b", json_boolean(p.value.b));
        if (p.valtype == valtype_float) json_object_set_new(e, "val_f", json_real(p.value.f));
        json_array_append_new(natural, e);
    }
    json_object_set_new(o, "paramNatural", natural);
    return o;
}

template <int N>
void FX<N>::readModuleSpecificJson(json_t* modJ) {
    json_t* lp = json_object_get(modJ, "loadedPreset");
    json_t* pn = json_object_get(modJ, "presetName");
    json_t* pd = json_object_get(modJ, "presetIsDirty");
    if (lp && pn && pd) {
        const json_int_t index = json_is_integer(lp) ? json_integer_value(lp) : 0;
        if (json_is_string(pn) && index >= 0 && index < static_cast<json_int_t>(presets.size())) {
            const std::string& name = presets[static_cast<size_t>(index)].presetName;
            if (name.size() == json_string_length(pn) &&
                std::memcmp(name.data(), json_string_value(pn), name.size()) == 0) {
                loadedPreset = static_cast<int32_t>(index);
                presetIsDirty = json_is_true(pd);
            }
        }
    }
    if constexpr (clocked) {
        if (json_t* cs = json_object_get(modJ, "clockStyle")) {
            // The stored byte is kept as it is, so a save writes back what was loaded; the clock
            // reads every style but the tempo voltage's as pulses.
            const auto low = static_cast<uint8_t>(json_is_integer(cs) ? json_integer_value(cs) & 0xff : 0);
            clockProc.clockStyle = static_cast<typename modules::ClockProcessor<FX<N>>::ClockStyle>(low);
        }
    }
    if (json_t* pm = json_object_get(modJ, "polyphonicMode")) setPolyphonicMode(json_is_true(pm));
}

// ---------------------------------------------------------------------------------------------
// Engine-facing queries

template <int N>
void FX<N>::moduleSpecificSampleRateChange() {
    const float rate = APP->engine ? APP->engine->getSampleRate() : 48000.f;
    // Only the clock follows here: the storage's rate and tables are already renewed, and the
    // effects go on with their state, so a tail rings on through the change.
    clockProc.setSampleRate(rate);
}

template <int N>
bool FX<N>::isBipolar(int paramId) {
    return paramId >= 0 && paramId < n_fx_params && fxStorage->p[paramId].is_bipolar();
}

template <int N>
float FX<N>::modulationDisplayValue(int paramId) {
    if (paramId < 0 || paramId >= nPar) return 0.f;
    return polyphonicMode.load() ? modAssist.shownAmount(paramId, 0) : monoModulation.shownAmount(paramId);
}

template <int N>
Parameter* FX<N>::brevoDisplayParameterForParamId(int paramId) {
    return paramId >= 0 && paramId < n_fx_params ? &fxStorage->p[paramId] : nullptr;
}

template <int N>
Parameter* FX<N>::brevoDisplayParameterForModulatorParamId(int paramId) {
    return paramId >= FIRST_DEPTH && paramId < FIRST_OWN ? &fxStorage->p[(paramId - FIRST_DEPTH) / 4]
                                                         : nullptr;
}

template <int N>
rackhelpers::module_connector::PairList FX<N>::getPrimaryInputs() {
    std::vector<rackhelpers::module_connector::NamedStereoPair> pairs{{"Input", {INPUT_L, INPUT_R}}};
    if (record.hasSideband) pairs.push_back({"SideBand", {SIDEBAND_L, SIDEBAND_R}});
    return pairs;
}

template <int N>
rackhelpers::module_connector::PairList FX<N>::getPrimaryOutputs() {
    return std::vector<rackhelpers::module_connector::NamedStereoPair>{{"Output", {OUTPUT_L, OUTPUT_R}}};
}

template <int N>
void FX<N>::setPolyphonicMode(bool on) {
    // The mode is off, so the audio thread makes no channel effect meanwhile: what it published
    // stands until the mode is on, and an offer in a slot waits there untouched. Before the first
    // block (a restored state, construction) no cable is counted yet: one channel is offered, and a
    // cable patched afterwards brings the effects of the channels it carries.
    if (on && !polyphonicMode.load())
        offerChannelEffects(std::max(1, carriedChannels.load(std::memory_order_relaxed)));
    polyphonicMode = on;
}

template <int N>
void FX<N>::offerChannelEffects(int channels) {
    const int wanted = std::min(channels, maxChannels);
    for (int c = channelEffectsMade.load(std::memory_order_acquire); c < wanted; ++c) {
        if (effectOffered[c]) continue;
        Effect* e = makeEffect();
        e->prepareBuffers();
        offeredEffects.deliver(c, e);
        effectOffered[c] = true;
    }
}

template <int N>
void FX<N>::onPortChange(const PortChangeEvent& e) {
    // The host calls this where it patches the cable, off the audio thread, with the input already
    // carrying the cable's channels. Should process meet the new count first and make a channel's
    // effect itself, the offer for that channel is never taken and goes with the module.
    const bool audioInput =
        e.type == rack::engine::Port::INPUT && (e.portId == INPUT_L || e.portId == INPUT_R);
    if (e.connecting && audioInput && polyphonicMode.load()) offerChannelEffects(inputChannels());
}

template <int N>
int FX<N>::inputChannels() {
    return std::max({1, inputs[INPUT_L].getChannels(), inputs[INPUT_R].getChannels()});
}

template <int N>
void FX<N>::setTempoSync(bool on) {
    for (Parameter& p : fxStorage->p)
        if (p.can_temposync()) p.setTempoSynced(on);
}

// ---------------------------------------------------------------------------------------------
// Audio path

template <int N>
float FX<N>::gatherGain(float volts) const {
    return static_cast<float>(static_cast<double>(volts) * 0.2 * Config::inputDrive);
}

template <int N>
float FX<N>::outputShape(float sample) const {
    return Config::shapeOutput(sample);
}

template <int N>
void FX<N>::stageSwitchStep() {
    for (const StageSwitch& s : Config::stageSwitches) {
        Parameter& p = fxStorage->p[s.slot];
        const bool on = switchOn(params[s.param].getValue());
        if (s.kind == StageSwitch::ACTIVATE) {
            if (p.deactivated != !on) p.deactivated = !on;
        } else if (p.extend_range != on) {
            p.set_extend_range(on);
        }
    }
    Config::processSpecificParams(this);
}

template <int N>
void FX<N>::writeBaseValues(const float* base) {
    Parameter* const slots = fxStorage->p;
    for (int p = 0; p < nPar; ++p) slots[p].set_value_f01(base[p], false);
}

template <int N>
void FX<N>::modulateFloatSlots(const float* amounts, int stride) {
    pdata* cells = storage->getPatch().value_block + value_block_global_offset;
    for (int p = 0; p < nPar; ++p) {
        const Parameter& e = fxStorage->p[p];
        if (e.valtype != valtype_float) continue;
        float& cell = cells[e.id].f;
        const float amount = amounts[p * stride];
        // An amount of zero (most slots, most blocks) is held as it is, and its product with the
        // range is exact: the once-rounded sum is then the plain float sum.
        if ((std::bit_cast<uint32_t>(amount) << 1) == 0)
            cell = cell + amount * paramRange[p];
        else
            cell = zazivi::fusedMultiplyAdd(finiteModulation(amount), paramRange[p], cell);
    }
}

template <int N>
void FX<N>::clearBlocks() {
    bufferPos = 0;
    std::memset(inputL, 0, sizeof inputL);
    std::memset(inputR, 0, sizeof inputR);
    std::memset(outputL, 0, sizeof outputL);
    std::memset(outputR, 0, sizeof outputR);
}

template <int N>
void FX<N>::reinitialiseEffects() {
    monoEffect->init();
    reinitialiseChannelEffects();
}

template <int N>
void FX<N>::reinitialiseChannelEffects() {
    halfband.reset();
    for (auto& e : polyEffects)
        if (e) e->init();
    clearBlocks();
}

template <int N>
void FX<N>::process(const ProcessArgs& args) {
    (void)args;
    if constexpr (clocked) {
        if (inputs[CLOCK_CV].isConnected())
            clockProc.process(this, CLOCK_CV);
        else
            clockProc.disconnect(this);
    }
    // Served where a block begins, so a half-gathered block is never torn.
    if (bufferPos == 0 && reinitRequested.load(std::memory_order_relaxed) && reinitRequested.exchange(false))
        reinitialiseEffects();
    if (polyphonicMode.load())
        processPolyphonic();
    else
        processMonophonic();
}

template <int N>
void FX<N>::gatherSideband() {
    if constexpr (record.hasSideband) {
        const auto& l = inputs[SIDEBAND_L];
        const auto& r = inputs[SIDEBAND_R];
        const float sl = l.getChannels() > 0 ? gatherGain(l.getVoltageSum()) : 0.f;
        const float sr = r.getChannels() > 0 ? gatherGain(r.getVoltageSum()) : sl;
        sidebandL[0][bufferPos] = sl;
        sidebandR[0][bufferPos] = sr;
        if constexpr (Config::upsamplesSideband) {
            const bool now = l.getChannels() > 0 || r.getChannels() > 0;
            if (!typeState.sidebandConnected.load() && now) halfband.reset();
            typeState.sidebandConnected = now;
        }
    }
}

template <int N>
void FX<N>::handOverSideband() {
    if constexpr (record.hasSideband) {
        std::memcpy(storage->audioInBaseRate[0], sidebandL[0], sizeof sidebandL[0]);
        std::memcpy(storage->audioInBaseRate[1], sidebandR[0], sizeof sidebandR[0]);
    }
}

// A sideband that stays patched but falls silent leaves the up-sampler's state decaying toward zero:
// tiny values are flushed, so it never reaches the denormal range, where the targets' four lanes part.
template <int N>
void FX<N>::upsampleSideband() {
    if constexpr (Config::upsamplesSideband)
        halfband.process_block_U2_flushing_tiny(sidebandL[0], sidebandR[0], storage->audioIn[0],
                                                storage->audioIn[1], 2 * blockSize);
}

template <int N>
void FX<N>::publishExtraOutputs(Effect* effect, int channel) {
    Config::publishExtraOutputs(this, effect, channel);
}

namespace detail {
/** Whether every sample of both blocks is finite: a float is a NaN or an infinity exactly when its
 * exponent bits are all set. Read as bits and folded without a branch per sample, as nearly every
 * block is sound. */
inline bool blockFinite(const float* l, const float* r, int n) {
    constexpr uint32_t exponent = 0x7f800000u;
    uint32_t bad = 0;
    for (int i = 0; i < n; ++i) {
        bad |= static_cast<uint32_t>((std::bit_cast<uint32_t>(l[i]) & exponent) == exponent);
        bad |= static_cast<uint32_t>((std::bit_cast<uint32_t>(r[i]) & exponent) == exponent);
    }
    return bad == 0;
}

/** Whether every sample of both blocks lies within +-limit (a positive finite limit); NaN fails.
 * Compared as bits: without the sign, the floats from 0 to infinity and then the NaNs order as their
 * bits do, and the integer compare needs no transfer of the float flags on armv7. */
inline bool blockWithin(const float* l, const float* r, int n, float limit) {
    constexpr uint32_t magnitude = 0x7fffffffu;
    const uint32_t largest = std::bit_cast<uint32_t>(limit);
    uint32_t bad = 0;
    for (int i = 0; i < n; ++i) {
        bad |= static_cast<uint32_t>((std::bit_cast<uint32_t>(l[i]) & magnitude) > largest);
        bad |= static_cast<uint32_t>((std::bit_cast<uint32_t>(r[i]) & magnitude) > largest);
    }
    return bad == 0;
}

// The largest output sample that still leaves as a finite voltage: 5 V a unit, and the merged mono
// output adds both sides before it halves them.
inline constexpr float largestGivenSample = std::numeric_limits<float>::max() / 10.f;
}  // namespace detail

template <int N>
bool FX<N>::blockWasSound(int channel) const {
    // The input counts as well as the output: a shaper or a table read can turn a non-finite sample
    // into a finite one that hides the NaN left in a filter or a line before it.
    // Without a sideband its blocks are never written and stay zero.
    if constexpr (record.hasSideband)
        if (!detail::blockFinite(sidebandL[0], sidebandR[0], blockSize)) return false;
    // An output too large to leave as a voltage is as lost as an infinity, and so is an extra
    // output (a follower's level, say) that is no longer finite.
    for (int k = 0; k < extraOutputCount; ++k)
        if (!detail::blockFinite(extraOutputs[k][channel], extraOutputs[k][channel], blockSize)) return false;
    return detail::blockFinite(inputL[channel], inputR[channel], blockSize) &&
           detail::blockWithin(outputL[channel], outputR[channel], blockSize, detail::largestGivenSample);
}

template <int N>
void FX<N>::clearNonFiniteEffects(int channels, bool polyphonic) {
    // An effect whose block took or gave a non-finite sample is restarted at once, on the block that
    // shows it, and the block leaves silent: what follows is finite again from the next block on.
    if (!polyphonic) {
        if (blockWasSound(0)) return;
        monoEffect->restartAfterNonFinite();
        reinitialiseChannelEffects();
        for (int k = 0; k < extraOutputCount; ++k)
            std::fill(std::begin(extraOutputs[k][0]), std::end(extraOutputs[k][0]), 0.f);
        return;
    }
    bool cleared = false;
    for (int c = 0; c < channels; ++c) {
        if (blockWasSound(c)) continue;
        polyEffects[c]->restartAfterNonFinite();
        std::fill(std::begin(outputL[c]), std::end(outputL[c]), 0.f);
        std::fill(std::begin(outputR[c]), std::end(outputR[c]), 0.f);
        std::fill(std::begin(inputL[c]), std::end(inputL[c]), 0.f);
        std::fill(std::begin(inputR[c]), std::end(inputR[c]), 0.f);
        for (int k = 0; k < extraOutputCount; ++k)
            std::fill(std::begin(extraOutputs[k][c]), std::end(extraOutputs[k][c]), 0.f);
        cleared = true;
    }
    // The sideband's up-sampler feeds every channel: a non-finite sideband lives on in it.
    if (cleared) halfband.reset();
}

// Inlined into process: a call between two of the plug-in's own functions goes through the
// procedure linkage table, a cost on every sample.
template <int N>
[[gnu::always_inline]] inline void FX<N>::processMonophonic() {
    auto& inL = inputs[INPUT_L];
    auto& inR = inputs[INPUT_R];
    const float l = gatherGain(inL.getVoltageSum());
    float r = gatherGain(inR.getVoltageSum());
    // A patched output at one channel already holds zeros above it: only this module writes its
    // outputs, and here only channel 0.
    for (int o = 0; o < NUM_OUTPUTS; ++o)
        if (outputs[o].getChannels() > 1) outputs[o].setChannels(1);
    if (inL.isConnected() && !inR.isConnected()) r = l;
    inputL[0][bufferPos] = l;
    inputR[0][bufferPos] = r;
    gatherSideband();
    if (++bufferPos == blockSize) monophonicBlock();

    const float a = 5.f * outputShape(outputL[0][bufferPos]);
    const float b = 5.f * outputShape(outputR[0][bufferPos]);
    if (outputs[OUTPUT_L].isConnected() && !outputs[OUTPUT_R].isConnected()) {
        outputs[OUTPUT_L].setVoltage((a + b) * 0.5f, 0);
    } else {
        outputs[OUTPUT_L].setVoltage(a, 0);
        outputs[OUTPUT_R].setVoltage(b, 0);
    }
    for (int k = 0; k < extraOutputCount; ++k)
        outputs[FIRST_EXTRA_OUTPUT + k].setVoltage(extraOutputs[k][0][bufferPos], 0);
}

template <int N>
void FX<N>::monophonicBlock() {
    monoModulation.update(this);
    // Copies of a fixed size between distinct blocks, made in place rather than by the library.
    std::memcpy(outputL[0], inputL[0], sizeof outputL[0]);
    std::memcpy(outputR[0], inputR[0], sizeof outputR[0]);
    handOverSideband();
    upsampleSideband();
    stageSwitchStep();
    writeBaseValues(monoModulation.baseValues);
    Config::adjustParamsBasedOnState(this);
    Config::processExtraInputs(this, 0);
    copyGlobaldataSubset(firstEngineParamId, lastEngineParamId);
    modulateFloatSlots(monoModulation.modAmounts, 1);
    monoEffect->process_ringout(outputL[0], outputR[0], true);
    publishExtraOutputs(monoEffect.get(), 0);
    clearNonFiniteEffects(1, false);
    carriedChannels.store(inputChannels(), std::memory_order_relaxed);
    bufferPos = 0;
}

template <int N>
void FX<N>::preparePolyphonic(int channels) {
    // A change of channel count gives every channel in use that has no effect one at once: the one
    // the interface side offered, at the rate now in force, or else one made here (the one
    // allocation process makes). Then every effect restarts together, the new ones with the rest;
    // effects of channels no longer in use stay for a later return.
    lastChannelCount = channels;
    carriedChannels.store(channels, std::memory_order_relaxed);
    int made = channelEffectsMade.load(std::memory_order_relaxed);
    for (int c = 0; c < channels; ++c) {
        if (polyEffects[c]) continue;
        Effect* e = offeredEffects.take(c);
        if (e) {
            e->takeSampleRate();
        } else {
            e = makeEffect();
            e->prepareBuffers();
        }
        polyEffects[c].reset(e);
        e->init();
        made = std::max(made, c + 1);
    }
    channelEffectsMade.store(made, std::memory_order_release);
    reinitialiseEffects();
}

template <int N>
void FX<N>::processPolyphonic() {
    auto& inL = inputs[INPUT_L];
    auto& inR = inputs[INPUT_R];
    const int n = inputChannels();
    if (n != lastChannelCount) preparePolyphonic(n);
    const int shown = std::min(n, 4);
    for (int o = 0; o < NUM_OUTPUTS; ++o)
        if (outputs[o].isConnected()) outputs[o].setChannels(shown);
    const bool copyLeft = inL.isConnected() && !inR.isConnected();
    for (int c = 0; c < n; ++c) {
        const float l = c < 4 ? gatherGain(inL.getVoltage(c)) : 0.f;
        const float r = c < 4 ? gatherGain(inR.getVoltage(c)) : 0.f;
        inputL[c][bufferPos] = l;
        inputR[c][bufferPos] = copyLeft ? l : r;
    }
    gatherSideband();
    if (++bufferPos == blockSize) polyphonicBlock(n);

    const bool merge = outputs[OUTPUT_L].isConnected() && !outputs[OUTPUT_R].isConnected();
    for (int c = 0; c < shown; ++c) {
        const float a = 5.f * outputShape(outputL[c][bufferPos]);
        const float b = 5.f * outputShape(outputR[c][bufferPos]);
        if (merge) {
            outputs[OUTPUT_L].setVoltage((a + b) * 0.5f, c);
        } else {
            outputs[OUTPUT_L].setVoltage(a, c);
            outputs[OUTPUT_R].setVoltage(b, c);
        }
        for (int k = 0; k < extraOutputCount; ++k)
            outputs[FIRST_EXTRA_OUTPUT + k].setVoltage(extraOutputs[k][c][bufferPos], c);
    }
}

template <int N>
void FX<N>::polyphonicBlock(int channels) {
    modAssist.setupMatrix(this);
    modAssist.updateValues(this);
    // The Ring Modulator's carrier comes from the sideband in this mode too: one up-sampled block
    // that every channel reads.
    upsampleSideband();
    stageSwitchStep();
    writeBaseValues(modAssist.baseValues);
    Config::adjustParamsBasedOnState(this);
    for (int c = 0; c < channels; ++c) {
        Config::processExtraInputs(this, c);
        std::memcpy(outputL[c], inputL[c], sizeof outputL[c]);
        std::memcpy(outputR[c], inputR[c], sizeof outputR[c]);
        handOverSideband();
        copyGlobaldataSubset(firstEngineParamId, lastEngineParamId);
        modulateFloatSlots(&modAssist.modAmounts[0][c], maxChannels);
        polyEffects[c]->process_ringout(outputL[c], outputR[c], true);
        publishExtraOutputs(polyEffects[c].get(), c);
    }
    clearNonFiniteEffects(channels, true);
    bufferPos = 0;
}

}  // namespace vlk::brevoqz_rack::fx
