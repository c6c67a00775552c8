#include "MultaneModule.hpp"

#include "MultaneVariationQuantity.hpp"
#include "NearEvenRhythms.hpp"
#include "RandomizeChannelAction.hpp"
#include "SpindrelJson.hpp"
#include "SpindrelKnobMapping.hpp"
#include "SpindrelPlayedQuantity.hpp"

namespace {

constexpr float kLowThreshold = 0.45f;
constexpr float kHighThreshold = 0.55f;
// +-5 V CVs: 5 V moves length and shift by 31 steps, hits and variation over their whole range.
constexpr float kCVRange = 5.f;
constexpr float kStepRange = 31.f;

// Saved names of the "Mono Input Behavior" options, with their inputs.
struct FirstChannelOption {
    const char* key;
    int input;
};
constexpr FirstChannelOption kFirstChannelOptions[] = {
    {"sync_cv", Kalvern_Spindrel_Multane::SYNC_INPUT},
    {"length_cv", Kalvern_Spindrel_Multane::LENGTH_CV_INPUT},
    {"hits_cv", Kalvern_Spindrel_Multane::HITS_CV_INPUT},
    {"shift_cv", Kalvern_Spindrel_Multane::SHIFT_CV_INPUT},
    {"variation_cv", Kalvern_Spindrel_Multane::VARIATION_CV_INPUT},
    {"random_cv", Kalvern_Spindrel_Multane::RANDOM_CV_INPUT},
};

}  // namespace

const Kalvern_Spindrel_Multane::DisplayData Kalvern_Spindrel_Multane::examples = {
    3,
    4,
    {{
        {32, 6, 0, 0, false, 4},
        {16, 9, 3, 0, false, 0},
        {7, 3, 6, 0, false, 5},
        {9, 7, 2, 0, false, 3},
    }},
};

Kalvern_Spindrel_Multane::Kalvern_Spindrel_Multane() {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configParam(CHANNEL_PARAM, 0.f, 3.f, 0.f, "Channel", "", 0.f, 1.f, 1.f)->description =
        "Channel edited by the knobs and buttons";
    auto* length = configParam<SpindrelLengthQuantity>(LENGTH_PARAM, 1.f, 32.f, 32.f, "Length");
    length->description = "Number of steps in the rhythm";
    length->knobInputs = this;
    auto* hits = configParam<SpindrelHitsQuantity>(HITS_PARAM, 0.f, 1.f, 0.5f, "Hits", "", 0.f, 100.f);
    hits->description = "Steps that play, spread as evenly as possible";
    hits->knobInputs = this;
    auto* shift = configParam<SpindrelShiftQuantity>(SHIFT_PARAM, 0.f, 31.f, 0.f, "Shift");
    shift->description = "Rotates the rhythm by this many steps";
    shift->knobInputs = this;
    auto* variation =
        configParam<MultaneVariationQuantity>(VARIATION_PARAM, 0.f, 1.f, 0.f, "Variation", "", 0.f, 100.f);
    variation->description = "Other ways to spread the hits, 1 is the most even";
    variation->knobInputs = this;
    configSwitch(REVERSE_PARAM, 0.f, 1.f, 0.f, "Reverse", {"Off", "On"})->description = "Active channel only";
    configSwitch(INVERT_PARAM, 0.f, 1.f, 0.f, "Invert", {"Off", "On"})->description = "Active channel only";
    configButton(RANDOMIZE_PARAM, "Randomize channel");
    configButton(SYNC_PARAM, "Sync")->description = "Restarts every channel";

    configInput(CLOCK_INPUT, "Clock", "Polyphonic, one rhythm per channel");
    configInput(SYNC_INPUT, "Sync", "Trigger, restarts that channel's rhythm");
    configInput(LENGTH_CV_INPUT, "Length CV", "±5V, added to the knob");
    configInput(HITS_CV_INPUT, "Hits CV", "±5V, added to the knob");
    configInput(SHIFT_CV_INPUT, "Shift CV", "±5V, added to the knob");
    configInput(VARIATION_CV_INPUT, "Variation CV", "±5V, added to the knob");
    configInput(REVERSE_CV_INPUT, "Reverse CV", "Gate, overrides the switch");
    configInput(INVERT_CV_INPUT, "Invert CV", "Gate, overrides the switch");
    configInput(RANDOM_CV_INPUT, "Random CV", "Trigger, randomizes that channel");
    configOutput(BEAT_OUTPUT, "Beat", "Trigger or gate on each hit, set by Beat Mode");
    configOutput(EOC_OUTPUT, "End of cycle", "Trigger once per cycle, timing set by EOC Mode");

    for (int c = 0; c < kChannels; ++c) {
        Channel& channel = channels[c];
        channel.id = static_cast<uint8_t>(c);
        channel.module = this;
        channel.length = params[LENGTH_PARAM].getValue();
        channel.hits = params[HITS_PARAM].getValue();
        channel.shift = params[SHIFT_PARAM].getValue();
        channel.variation = params[VARIATION_PARAM].getValue();
    }
}

Kalvern_Spindrel_Multane::Played Kalvern_Spindrel_Multane::played(const Channel& channel) const {
    const int c = channel.id;
    Played p;
    p.length = spindrelLength(channel.length + laneVoltage(LENGTH_CV_INPUT, c) / kCVRange * kStepRange);
    p.hits = spindrelHitCount(channel.hits + laneVoltage(HITS_CV_INPUT, c) / kCVRange, p.length);
    p.shift = spindrelShift(channel.shift + laneVoltage(SHIFT_CV_INPUT, c) / kCVRange * kStepRange, p.length);
    p.variation = spindrelVariation(channel.variation + laneVoltage(VARIATION_CV_INPUT, c) / kCVRange,
                                    spindrelNearEvenRhythmCount(p.length, p.hits));
    return p;
}

float Kalvern_Spindrel_Multane::readLengthCV() {
    return laneVoltage(LENGTH_CV_INPUT, activeChannel->id) / kCVRange * kStepRange;
}

float Kalvern_Spindrel_Multane::readHitsCV() {
    return laneVoltage(HITS_CV_INPUT, activeChannel->id) / kCVRange;
}

float Kalvern_Spindrel_Multane::readShiftCV() {
    return laneVoltage(SHIFT_CV_INPUT, activeChannel->id) / kCVRange * kStepRange;
}

float Kalvern_Spindrel_Multane::readVariationCV() {
    return laneVoltage(VARIATION_CV_INPUT, activeChannel->id) / kCVRange;
}

unsigned Kalvern_Spindrel_Multane::readLength() {
    return spindrelLength(activeChannel->length + readLengthCV());
}

unsigned Kalvern_Spindrel_Multane::readHits(unsigned length) {
    return spindrelHitCount(activeChannel->hits + readHitsCV(), length);
}

void Kalvern_Spindrel_Multane::syncParamsToActiveChannel() {
    const Channel& a = *activeChannel;
    paramQuantities[LENGTH_PARAM]->setImmediateValue(a.length);
    paramQuantities[HITS_PARAM]->setImmediateValue(a.hits);
    paramQuantities[SHIFT_PARAM]->setImmediateValue(a.shift);
    paramQuantities[VARIATION_PARAM]->setImmediateValue(a.variation);
    paramQuantities[REVERSE_PARAM]->setImmediateValue(a.reverse ? 1.f : 0.f);
    paramQuantities[INVERT_PARAM]->setImmediateValue(a.invert ? 1.f : 0.f);
}

void Kalvern_Spindrel_Multane::requestChannelRestore(uint8_t channelId, const MultaneChannelValues& values) {
    if (channelId >= kChannels) return;
    restoreMailboxes[channelId].post(values);
}

void Kalvern_Spindrel_Multane::applyRestores() {
    for (Channel& channel : channels) {
        MultaneChannelValues values;
        if (!restoreMailboxes[channel.id].take(values)) continue;
        channel.setValues(values);
        // Move the knobs too, or the copy of the knobs below would undo the restore.
        if (&channel == activeChannel) syncParamsToActiveChannel();
    }
}

void Kalvern_Spindrel_Multane::process(const ProcessArgs& args) {
    const int n = inputs[CLOCK_INPUT].getChannels();
    displayChannelCount = static_cast<uint8_t>(n);
    outputs[BEAT_OUTPUT].setChannels(n);
    outputs[EOC_OUTPUT].setChannels(n);
    if (n == 0) {
        // A patched output keeps one lane even with no clock; no channel writes it, so it would
        // otherwise hold the last beat forever.
        outputs[BEAT_OUTPUT].setVoltage(0.f);
        outputs[EOC_OUTPUT].setVoltage(0.f);
    }

    const unsigned a = clampRounded(params[CHANNEL_PARAM].getValue(), 0, kChannels - 1);
    activeChannelId = static_cast<uint8_t>(a);
    activeChannel = &channels[a];
    if (a != lastSyncedChannelId) {
        syncParamsToActiveChannel();
        lastSyncedChannelId = static_cast<uint8_t>(a);
    }
    applyRestores();

    Channel& active = *activeChannel;
    active.length = params[LENGTH_PARAM].getValue();
    active.hits = params[HITS_PARAM].getValue();
    active.shift = params[SHIFT_PARAM].getValue();
    active.variation = params[VARIATION_PARAM].getValue();
    active.reverse = params[REVERSE_PARAM].getValue() > 0.5f;
    active.invert = params[INVERT_PARAM].getValue() > 0.5f;

    processRandomButton(args.sampleTime);

    for (Channel& channel : channels) {
        if (channel.randomTrigger.process(laneVoltage(RANDOM_CV_INPUT, channel.id), kLowThreshold,
                                          kHighThreshold)) {
            channel.onRandomize(randomizationMask);
            syncParamsToActiveChannel();
        }
    }
    for (Channel& channel : channels) {
        if (channel.syncTrigger.process(laneVoltage(SYNC_INPUT, channel.id), kLowThreshold, kHighThreshold))
            channel.position = 0;
    }
    if (syncButtonTrigger.process(params[SYNC_PARAM].getValue() > 0.5f ? 1.f : 0.f, kLowThreshold,
                                  kHighThreshold)) {
        for (Channel& channel : channels) channel.position = 0;
    }
    const bool reverseConnected = inputs[REVERSE_CV_INPUT].isConnected();
    const bool invertConnected = inputs[INVERT_CV_INPUT].isConnected();
    for (Channel& channel : channels) {
        if (reverseConnected) {
            channel.reverseTrigger.process(laneVoltage(REVERSE_CV_INPUT, channel.id), kLowThreshold,
                                           kHighThreshold);
            channel.playedReverse = channel.reverseTrigger.isHigh();
        } else {
            channel.playedReverse = channel.reverse;
        }
        if (invertConnected) {
            channel.invertTrigger.process(laneVoltage(INVERT_CV_INPUT, channel.id), kLowThreshold,
                                          kHighThreshold);
            channel.playedInvert = channel.invertTrigger.isHigh();
        } else {
            channel.playedInvert = channel.invert;
        }
    }
    for (int c = 0; c < n && c < kChannels; ++c) channels[c].process(args);
}

void Kalvern_Spindrel_Multane::processRandomButton(float sampleTime) {
    const bool pressed = params[RANDOMIZE_PARAM].getValue() > 0.5f;
    if (randomButtonState == rack::dsp::SchmittTrigger::LOW) {
        if (!pressed) return;
        randomButtonState = rack::dsp::SchmittTrigger::HIGH;
        if (randomRepeatCountdown < kRandomRepeatDelay) randomRepeatCountdown = kRandomRepeatDelay;
        activeChannel->onRandomizeWithHistory(randomizationMask);
        syncParamsToActiveChannel();
        return;
    }
    randomButtonState = pressed ? rack::dsp::SchmittTrigger::HIGH : rack::dsp::SchmittTrigger::LOW;
    if (!pressed) return;
    if (randomRepeatCountdown > 0.f) {
        randomRepeatCountdown -= sampleTime;
    } else {
        randomRepeatCountdown = kRandomRepeatPeriod;
        activeChannel->onRandomizeWithHistory(randomizationMask);
        syncParamsToActiveChannel();
    }
}

void Kalvern_Spindrel_Multane::onRandomize(const RandomizeEvent&) {
    for (Channel& channel : channels) channel.onRandomize(randomizationMask);
    syncParamsToActiveChannel();
}

void Kalvern_Spindrel_Multane::onReset(const ResetEvent& e) {
    Module::onReset(e);
    activeChannelId = 0;
    activeChannel = &channels[0];
    lastSyncedChannelId = kChannels;
    for (int c = 0; c < kChannels; ++c) {
        Channel& channel = channels[c];
        channel.position = 0;
        channel.id = static_cast<uint8_t>(c);
        channel.length = params[LENGTH_PARAM].getValue();
        channel.hits = params[HITS_PARAM].getValue();
        channel.shift = params[SHIFT_PARAM].getValue();
        channel.variation = params[VARIATION_PARAM].getValue();
        channel.reverse = false;
        channel.invert = false;
    }
}

void Kalvern_Spindrel_Multane::flushUndoHistory() {
    MultaneUndoRecord record;
    while (undoRing.tryPop(record)) {
        auto* action = new RandomizeChannelAction(id, record);
        rack::history::State* history = rack::contextGet()->history;
        if (history)
            history->push(action);
        else
            delete action;
    }
}

json_t* Kalvern_Spindrel_Multane::dataToJson() {
    json_t* root = json_object();
    if (!root) return nullptr;
    json_object_set_new(root, "beat", beatMode.dataToJson());
    json_object_set_new(root, "eoc", eocMode.dataToJson());
    for (const FirstChannelOption& option : kFirstChannelOptions)
        json_object_set_new(root, option.key, json_integer(firstChannelOnly[option.input] ? 1 : 0));
    json_object_set_new(root, "randomization_mask", json_integer(randomizationMask));
    json_object_set_new(root, "active_channel_id", json_integer(activeChannelId));
    if (json_t* array = json_array()) {
        for (const Channel& channel : channels)
            if (json_t* object = channel.dataToJson()) json_array_append_new(array, object);
        json_object_set_new(root, "channels", array);
    }
    widgetData.save(root);
    return root;
}

void Kalvern_Spindrel_Multane::dataFromJson(json_t* root) {
    if (!root) return;
    beatMode.dataFromJson(json_object_get(root, "beat"));
    eocMode.dataFromJson(json_object_get(root, "eoc"));

    auto isOne = [](json_t* value) { return json_is_integer(value) && json_integer_value(value) == 1; };
    // Older files stored the inverse of the Sync option under "sync".
    if (json_t* legacySync = json_object_get(root, "sync"))
        firstChannelOnly[SYNC_INPUT] = json_integer_value(legacySync) == 0;
    else
        firstChannelOnly[SYNC_INPUT] = isOne(json_object_get(root, "sync_cv"));
    for (const FirstChannelOption& option : kFirstChannelOptions) {
        if (option.input == SYNC_INPUT) continue;
        firstChannelOnly[option.input] = isOne(json_object_get(root, option.key));
    }

    randomizationMask = kDefaultRandomizationMask;
    json_load_unsigned_int(root, "randomization_mask", &randomizationMask);

    json_t* active = json_object_get(root, "active_channel_id");
    if (json_is_integer(active) && json_integer_value(active) >= 0 &&
        json_integer_value(active) < kChannels) {
        activeChannelId = static_cast<uint8_t>(json_integer_value(active));
        activeChannel = &channels[activeChannelId];
    }

    if (json_t* array = json_object_get(root, "channels")) {
        for (int c = 0; c < kChannels; ++c) {
            json_t* object = json_array_get(array, c);
            if (!object) continue;
            Channel& channel = channels[c];
            json_load_real(object, "length", &channel.length);
            json_load_real(object, "hits", &channel.hits);
            json_load_real(object, "shift", &channel.shift);
            json_load_real(object, "variation", &channel.variation);
            json_load_bool(object, "reverse", &channel.reverse);
            json_load_bool(object, "invert", &channel.invert);
        }
    }
    widgetData.load(root);
    syncParamsToActiveChannel();
}

Kalvern_Spindrel_Multane::DisplayData Kalvern_Spindrel_Multane::getDisplayData() const {
    DisplayData d;
    d.activeChannel = activeChannelId;
    d.channelCount = displayChannelCount;
    for (int c = 0; c < kChannels; ++c) {
        const Channel& channel = channels[c];
        const Played p = played(channel);
        DisplayChannel& out = d.channels[c];
        out.length = p.length;
        out.hits = p.hits;
        out.shift = p.shift;
        out.variation = p.variation;
        out.invert = channel.playedInvert;
        const uint32_t position = channel.position;
        out.position = position < p.length ? position : 0;
    }
    return d;
}

Kalvern_Spindrel_Multane::DisplayData Kalvern_Spindrel_Multane::getDisplayData(
    const Kalvern_Spindrel_Multane* module) {
    return module ? module->getDisplayData() : examples;
}
