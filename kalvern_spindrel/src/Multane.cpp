#include "Multane.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "plugin.hpp"

namespace {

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

// Port::setChannels, less its zeroing of the unused channels when the count stands: they were
// zeroed when the count was set, no channel writes above it, and a port reads 0 V there anyway.
void setOutputChannels(rack::engine::Output& output, int n) {
    if (output.channels != 0 && output.channels == std::clamp(n, 1, rack::engine::PORT_MAX_CHANNELS)) return;
    output.setChannels(n);
}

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
    configSpindrelRhythm(*this);
    auto* variation =
        configParam<MultaneVariationQuantity>(VARIATION_PARAM, 0.f, 1.f, 0.f, "Variation", "", 0.f, 100.f);
    variation->description = "Other ways to spread the hits, 1 is the most even";
    variation->knobInputs = this;
    paramQuantities[REVERSE_PARAM]->description = "Active channel only";
    paramQuantities[INVERT_PARAM]->description = "Active channel only";
    paramQuantities[SYNC_PARAM]->description = "Restarts every channel";
    configButton(RANDOMIZE_PARAM, "Randomize channel");

    configInput(CLOCK_INPUT, "Clock", "Polyphonic, one rhythm per channel");
    configInput(SYNC_INPUT, "Sync", "Trigger, restarts that channel's rhythm");
    configInput(LENGTH_CV_INPUT, "Length CV", "±5V, added to the knob");
    configInput(HITS_CV_INPUT, "Hits CV", "±5V, added to the knob");
    configInput(SHIFT_CV_INPUT, "Shift CV", "±5V, added to the knob");
    configInput(VARIATION_CV_INPUT, "Variation CV", "±5V, added to the knob");
    configInput(RANDOM_CV_INPUT, "Random CV", "Trigger, randomizes that channel");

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
    p.length = spindrelLength(channel.length +
                              laneVoltage(LENGTH_CV_INPUT, c) / kSpindrelCVVolts * kSpindrelStepRange);
    p.hits = spindrelHitCount(channel.hits + laneVoltage(HITS_CV_INPUT, c) / kSpindrelCVVolts, p.length);
    p.shift = spindrelShift(
        channel.shift + laneVoltage(SHIFT_CV_INPUT, c) / kSpindrelCVVolts * kSpindrelStepRange, p.length);
    p.variation = spindrelVariation(channel.variation + laneVoltage(VARIATION_CV_INPUT, c) / kSpindrelCVVolts,
                                    spindrelNearEvenRhythmCount(p.length, p.hits));
    return p;
}

float Kalvern_Spindrel_Multane::readLengthCV() {
    return shownActiveCV[0].load(std::memory_order_relaxed) / kSpindrelCVVolts * kSpindrelStepRange;
}

float Kalvern_Spindrel_Multane::readHitsCV() {
    return shownActiveCV[1].load(std::memory_order_relaxed) / kSpindrelCVVolts;
}

float Kalvern_Spindrel_Multane::readShiftCV() {
    return shownActiveCV[2].load(std::memory_order_relaxed) / kSpindrelCVVolts * kSpindrelStepRange;
}

float Kalvern_Spindrel_Multane::readVariationCV() {
    return shownActiveCV[3].load(std::memory_order_relaxed) / kSpindrelCVVolts;
}

unsigned Kalvern_Spindrel_Multane::readLength() {
    return spindrelLength(params[LENGTH_PARAM].getValue() + readLengthCV());
}

unsigned Kalvern_Spindrel_Multane::readHits(unsigned length) {
    return spindrelHitCount(params[HITS_PARAM].getValue() + readHitsCV(), length);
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
    setOutputChannels(outputs[BEAT_OUTPUT], n);
    setOutputChannels(outputs[EOC_OUTPUT], n);
    if (n == 0) {
        // A patched output keeps one lane even with no clock; no channel writes it, so it would
        // otherwise hold the last beat forever.
        outputs[BEAT_OUTPUT].setVoltage(0.f);
        outputs[EOC_OUTPUT].setVoltage(0.f);
    }

    // The knob's channel is worked out again only when the knob moves: rounding is a library call here.
    const float channelKnob = params[CHANNEL_PARAM].getValue();
    if (std::bit_cast<uint32_t>(channelKnob) != channelKnobBits_) {
        channelKnobBits_ = std::bit_cast<uint32_t>(channelKnob);
        knobChannel_ = static_cast<uint8_t>(clampRounded(channelKnob, 0, kChannels - 1));
    }
    const unsigned a = knobChannel_;
    activeChannelId.store(static_cast<uint8_t>(a), std::memory_order_relaxed);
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

#pragma GCC unroll 4
    for (Channel& channel : channels) {
        if (spindrelTrigger(channel.randomTrigger, laneVoltage(RANDOM_CV_INPUT, channel.id))) {
            channel.onRandomize(randomizationMask.bits());
            syncParamsToActiveChannel();
        }
    }
#pragma GCC unroll 4
    for (Channel& channel : channels) {
        if (spindrelTrigger(channel.syncTrigger, laneVoltage(SYNC_INPUT, channel.id))) channel.position = 0;
    }
    if (spindrelTrigger(syncButtonTrigger, params[SYNC_PARAM].getValue() > 0.5f ? 1.f : 0.f)) {
        for (Channel& channel : channels) channel.position = 0;
    }
    const bool reverseConnected = inputs[REVERSE_CV_INPUT].isConnected();
    const bool invertConnected = inputs[INVERT_CV_INPUT].isConnected();
#pragma GCC unroll 4
    for (Channel& channel : channels) {
        if (reverseConnected) {
            spindrelTrigger(channel.reverseTrigger, laneVoltage(REVERSE_CV_INPUT, channel.id));
            channel.playedReverse = channel.reverseTrigger.isHigh();
        } else {
            channel.playedReverse = channel.reverse;
        }
        if (invertConnected) {
            spindrelTrigger(channel.invertTrigger, laneVoltage(INVERT_CV_INPUT, channel.id));
            channel.playedInvert = channel.invertTrigger.isHigh();
        } else {
            channel.playedInvert = channel.invert;
        }
    }
    for (int c = 0; c < n && c < kChannels; ++c) channels[c].process(args);
    // The whole display at the rate or when the channel count or the active channel changes; the
    // active channel alone when its knobs move. The other channels' knobs move only by a
    // randomize or a restore, which the display shows at the rate.
    if (--framesToPublish_ <= 0 || n != publishedChannelCount_ || activeChannel->id != publishedActiveId_)
        publishDisplay(n);
    else if (differingBits(publishedOf(*activeChannel), publishedActive_) != 0)
        publishActiveChannel();
}

void Kalvern_Spindrel_Multane::publishDisplay(int channelCount) {
    framesToPublish_ = kPublishFrames;
    publishedChannelCount_ = channelCount;
    publishedActiveId_ = activeChannel->id;
    shownChannelCount.store(static_cast<uint8_t>(channelCount), std::memory_order_relaxed);
    for (Channel& channel : channels)
        if (&channel != activeChannel) publishChannel(channel);
    publishActiveChannel();
}

void Kalvern_Spindrel_Multane::publishActiveChannel() {
    publishedActive_ = publishedOf(*activeChannel);
    publishChannel(*activeChannel);
    const int a = activeChannel->id;
    const int cvInputs[4] = {LENGTH_CV_INPUT, HITS_CV_INPUT, SHIFT_CV_INPUT, VARIATION_CV_INPUT};
    for (int i = 0; i < 4; ++i)
        shownActiveCV[i].store(laneVoltage(cvInputs[i], a), std::memory_order_relaxed);
}

void Kalvern_Spindrel_Multane::publishChannel(const Channel& channel) {
    const Played p = played(channel);
    ShownChannel& out = shownChannels[channel.id];
    out.length.store(p.length, std::memory_order_relaxed);
    out.hits.store(p.hits, std::memory_order_relaxed);
    out.shift.store(p.shift, std::memory_order_relaxed);
    out.variation.store(p.variation, std::memory_order_relaxed);
    out.position.store(channel.position < p.length ? channel.position : 0, std::memory_order_relaxed);
    out.invert.store(channel.playedInvert, std::memory_order_relaxed);
}

void Kalvern_Spindrel_Multane::processRandomButton(float sampleTime) {
    const bool pressed = params[RANDOMIZE_PARAM].getValue() > 0.5f;
    if (randomButtonState == rack::dsp::SchmittTrigger::LOW) {
        if (!pressed) return;
        randomButtonState = rack::dsp::SchmittTrigger::HIGH;
        if (randomRepeatCountdown < kRandomRepeatDelay) randomRepeatCountdown = kRandomRepeatDelay;
        activeChannel->onRandomizeWithHistory(randomizationMask.bits());
        syncParamsToActiveChannel();
        return;
    }
    randomButtonState = pressed ? rack::dsp::SchmittTrigger::HIGH : rack::dsp::SchmittTrigger::LOW;
    if (!pressed) return;
    if (randomRepeatCountdown > 0.f) {
        randomRepeatCountdown -= sampleTime;
    } else {
        randomRepeatCountdown = kRandomRepeatPeriod;
        activeChannel->onRandomizeWithHistory(randomizationMask.bits());
        syncParamsToActiveChannel();
    }
}

void Kalvern_Spindrel_Multane::onRandomize(const RandomizeEvent&) {
    for (Channel& channel : channels) channel.onRandomize(randomizationMask.bits());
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
        json_object_set_new(root, option.key, json_integer(isFirstChannelOnly(option.input) ? 1 : 0));
    randomizationMask.save(root);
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
        setFirstChannelOnly(SYNC_INPUT, json_integer_value(legacySync) == 0);
    else
        setFirstChannelOnly(SYNC_INPUT, isOne(json_object_get(root, "sync_cv")));
    for (const FirstChannelOption& option : kFirstChannelOptions) {
        if (option.input == SYNC_INPUT) continue;
        setFirstChannelOnly(option.input, isOne(json_object_get(root, option.key)));
    }

    randomizationMask.load(root);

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
    d.activeChannel = activeChannelId.load(std::memory_order_relaxed);
    d.channelCount = shownChannelCount.load(std::memory_order_relaxed);
    for (int c = 0; c < kChannels; ++c) {
        const ShownChannel& shown = shownChannels[c];
        DisplayChannel& out = d.channels[c];
        out.length = shown.length.load(std::memory_order_relaxed);
        out.hits = shown.hits.load(std::memory_order_relaxed);
        out.shift = shown.shift.load(std::memory_order_relaxed);
        out.variation = shown.variation.load(std::memory_order_relaxed);
        out.invert = shown.invert.load(std::memory_order_relaxed);
        out.position = shown.position.load(std::memory_order_relaxed);
    }
    return d;
}

Kalvern_Spindrel_Multane::DisplayData Kalvern_Spindrel_Multane::getDisplayData(
    const Kalvern_Spindrel_Multane* module) {
    return module ? module->getDisplayData() : examples;
}

// ---------------------------------------------------------------------------------------------
// One channel: its clock steps, randomize and saved values.
bool Kalvern_Spindrel_Multane::Channel::isOnBeat(unsigned length, unsigned hits, unsigned shift,
                                                 unsigned variation, unsigned step, bool invert) {
    return invert != spindrelNearEvenBeat(length, hits, variation, shift, step);
}

void Kalvern_Spindrel_Multane::Channel::process(const ProcessArgs& args) {
    Kalvern_Spindrel_Multane& m = *module;
    const float clock = m.inputs[CLOCK_INPUT].getPolyVoltage(id);
    if (spindrelTrigger(clockTrigger, clock)) {
        const Played p = m.played(*this);
        const unsigned L = p.length;
        const SpindrelStep s = spindrelAdvance(position, L, playedReverse);
        eocGenerator.update(m.eocMode, s.first, s.last);
        beatGenerator.update(isOnBeat(L, p.hits, p.shift, p.variation, s.step, playedInvert));
    }
    m.outputs[BEAT_OUTPUT].setVoltage(
        beatGenerator.process(m.beatMode, args.sampleTime) ? kSpindrelGateVolts : 0.f, id);
    m.outputs[EOC_OUTPUT].setVoltage(eocGenerator.process(args.sampleTime) ? kSpindrelGateVolts : 0.f, id);
}

void Kalvern_Spindrel_Multane::Channel::onRandomize(unsigned mask) {
    if (mask >> RANDOMIZE_LENGTH & 1u) length = rack::random::uniform() * 32.f;
    if (mask >> RANDOMIZE_HITS & 1u) hits = rack::random::uniform();
    if (mask >> RANDOMIZE_SHIFT & 1u) shift = rack::random::uniform() * 31.f;
    if (mask >> RANDOMIZE_VARIATION & 1u) variation = rack::random::uniform();
    if (mask >> RANDOMIZE_REVERSE & 1u) reverse = rack::random::uniform() < 0.5f;
    if (mask >> RANDOMIZE_INVERT & 1u) invert = rack::random::uniform() < 0.5f;
}

void Kalvern_Spindrel_Multane::Channel::onRandomizeWithHistory(unsigned mask) {
    MultaneUndoRecord record;
    record.channelId = id;
    record.before = values();
    onRandomize(mask);
    record.after = values();
    // A full ring drops the record: the randomize itself still happens.
    module->undoRing.tryPush(record);
}

MultaneChannelValues Kalvern_Spindrel_Multane::Channel::values() const {
    return {length, hits, shift, variation, reverse, invert};
}

void Kalvern_Spindrel_Multane::Channel::setValues(const MultaneChannelValues& v) {
    length = v.length;
    hits = v.hits;
    shift = v.shift;
    variation = v.variation;
    reverse = v.reverse;
    invert = v.invert;
}

json_t* Kalvern_Spindrel_Multane::Channel::dataToJson() const {
    json_t* object = json_object();
    if (!object) return nullptr;
    json_object_set_new(object, "length", json_real(length));
    json_object_set_new(object, "hits", json_real(hits));
    json_object_set_new(object, "shift", json_real(shift));
    json_object_set_new(object, "variation", json_real(variation));
    json_object_set_new(object, "reverse", json_boolean(reverse));
    json_object_set_new(object, "invert", json_boolean(invert));
    return object;
}

// ---------------------------------------------------------------------------------------------
// The Variation knob

unsigned MultaneVariationQuantity::rowCount() {
    const unsigned length = knobInputs->readLength();
    return spindrelNearEvenRhythmCount(length, knobInputs->readHits(length));
}

float MultaneVariationQuantity::variationCV() {
    auto* multane = dynamic_cast<Kalvern_Spindrel_Multane*>(module);
    return multane ? multane->readVariationCV() : 0.f;
}

unsigned MultaneVariationQuantity::readPlayed(float knobValue) {
    return spindrelVariation(knobValue + variationCV(), rowCount()) + 1;
}

float MultaneVariationQuantity::readKnobValue(unsigned played) {
    const unsigned count = rowCount();
    if (count <= 1) return getValue();
    const unsigned index = played == 0 ? 0 : played - 1;
    return static_cast<float>(index) / static_cast<float>(count - 1) - variationCV();
}

std::string MultaneVariationQuantity::formatPlayed(unsigned played) {
    return std::to_string(played) + " / " + std::to_string(rowCount());
}

// ---------------------------------------------------------------------------------------------
// The panel

namespace {

constexpr float kPi = static_cast<float>(M_PI);
constexpr float kRingStep = 0.2075f;
constexpr float kGap = 0.06f;

}  // namespace

const SpindrelSkinnedPanelConfig Kalvern_Spindrel_MultaneWidget::g_config = {"res/multane-dark-panel.svg",
                                                                             "res/multane-light-panel.svg"};

void MultaneRhythmDisplayUnbuffered::draw(const DrawArgs& args) {
    NVGcontext* vg = args.vg;
    const float w = box.size.x;
    const float h = box.size.y;
    const NVGcolor white = nvgRGB(255, 255, 255);

    nvgStrokeColor(vg, white);
    nvgFillColor(vg, white);
    nvgSave(vg);
    nvgTranslate(vg, w / 2.f, h / 2.f);

    const auto& active = data.channels[data.activeChannel % Kalvern_Spindrel_Multane::kChannels];
    if (spindrelSelectDisplayFont(vg)) {
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgFontSize(vg, 18.f);
        nvgText(vg, 0.f, -6.f, std::to_string(active.hits).c_str(), nullptr);
        nvgText(vg, 0.f, 6.f, std::to_string(active.length).c_str(), nullptr);
        nvgFontSize(vg, 12.f);
        nvgText(vg, 23.f - w / 2.f, h / 2.f - 9.f, std::to_string(data.activeChannel + 1).c_str(), nullptr);
    }

    // Angle pi/2 points up and growing angles run clockwise; radius 1 is the outer ring.
    nvgScale(vg, w / 2.f, h / 2.f);
    nvgScale(vg, -1.f, -1.f);
    nvgScale(vg, 0.7925f, 0.7925f);
    nvgStrokeWidth(vg, 0.10375f);

    const NVGcolor colors[3] = {activeColor, nvgRGB(255, 255, 255), nvgRGB(80, 80, 80)};
    auto colorOf = [&](int c) {
        if (c == data.activeChannel) return 0;
        return c < data.channelCount ? 1 : 2;
    };
    for (int k = 0; k < 3; ++k) {
        nvgStrokeColor(vg, colors[k]);
        nvgFillColor(vg, colors[k]);
        nvgBeginPath(vg);
        for (int c = 0; c < Kalvern_Spindrel_Multane::kChannels; ++c) {
            if (colorOf(c) != k) continue;
            const auto& ch = data.channels[c];
            if (ch.length == 0) continue;
            const float r = 1.f - kRingStep * static_cast<float>(c);
            const float stepAngle = 2.f * kPi / static_cast<float>(ch.length);
            for (unsigned s = 0; s < ch.length; ++s) {
                if (!Kalvern_Spindrel_Multane::Channel::isOnBeat(ch.length, ch.hits, ch.shift, ch.variation,
                                                                 s, ch.invert))
                    continue;
                const float a = static_cast<float>(s) * stepAngle + kPi / 2.f;
                nvgMoveTo(vg, r * std::cos(a), r * std::sin(a));
                nvgArc(vg, 0.f, 0.f, r, a, a + stepAngle - kGap, NVG_CW);
            }
        }
        nvgStroke(vg);

        nvgBeginPath(vg);
        for (int c = 0; c < Kalvern_Spindrel_Multane::kChannels; ++c) {
            if (colorOf(c) != k) continue;
            const auto& ch = data.channels[c];
            if (ch.length == 0 || ch.position >= ch.length) continue;
            const float r = 1.f - kRingStep * static_cast<float>(c);
            // The middle of the gap before the current step's arc.
            const float a = static_cast<float>(ch.position) * 2.f * kPi / static_cast<float>(ch.length) +
                            kPi / 2.f - kGap / 2.f;
            nvgCircle(vg, r * std::cos(a), r * std::sin(a), 0.051875f);
        }
        nvgFill(vg);
    }
    nvgRestore(vg);
}

MultaneRhythmDisplay::MultaneRhythmDisplay(Kalvern_Spindrel_Multane* m, const MultaneRhythmDisplayConfig& c,
                                           rack::math::Vec position, rack::math::Vec size)
    : SpindrelDisplay(position, size), module(m), config(c) {
    unbuffered = new MultaneRhythmDisplayUnbuffered;
    unbuffered->box.size = size;
    unbuffered->activeColor = config.activeColor;
    setContent(unbuffered);
    setDirty();
}

void MultaneRhythmDisplay::step() {
    const Kalvern_Spindrel_Multane::DisplayData data = Kalvern_Spindrel_Multane::getDisplayData(module);
    if (!(data == unbuffered->data)) {
        unbuffered->data = data;
        setDirty();
    }
    SpindrelDisplay::step();
}

Kalvern_Spindrel_MultaneWidget::Kalvern_Spindrel_MultaneWidget(Kalvern_Spindrel_Multane* module)
    : SpindrelWidget(g_config), multane_(module) {
    using M = Kalvern_Spindrel_Multane;
    setModule(module);
    if (module) attachModule(&module->widgetData, &module->beatMode, &module->eocMode);

    addCornerScrews();

    const auto largeKnob = spindrelLargeKnobConfig;
    addParam(createSpindrelParam<SpindrelSkinnedSnappyKnob>(
        spindrelKnobConfig("res/grey-knob-small.svg", "res/grey-knob-small.svg",
                           SpindrelPos(18.4596f, 64.6065f)),
        module, M::CHANNEL_PARAM));
    addParam(
        createSpindrelParam<SpindrelSkinnedSnappyKnob>(largeKnob(13.97f, 86.475f), module, M::LENGTH_PARAM));
    addParam(createSpindrelParam<SpindrelSkinnedKnob>(largeKnob(35.1367f, 86.475f), module, M::HITS_PARAM));
    addParam(
        createSpindrelParam<SpindrelSkinnedSnappyKnob>(largeKnob(56.3033f, 86.475f), module, M::SHIFT_PARAM));
    addParam(
        createSpindrelParam<SpindrelSkinnedKnob>(largeKnob(77.47f, 86.475f), module, M::VARIATION_PARAM));
    addParam(createSpindrelParam<SpindrelSkinnedSwitch>(spindrelReverseSwitchConfig(13.97f, 117.167f), module,
                                                        M::REVERSE_PARAM));
    addParam(createSpindrelParam<SpindrelSkinnedSwitch>(spindrelInvertSwitchConfig(77.47f, 117.167f), module,
                                                        M::INVERT_PARAM));
    addParam(createSpindrelParam<SpindrelSkinnedButton>(
        spindrelSwitchConfig("res/rnd-switch-on.svg", "res/rnd-switch-on.svg", "res/rnd-switch-off.svg",
                             "res/rnd-switch-off.svg", SpindrelPos(72.4101f, 64.8615f)),
        module, M::RANDOMIZE_PARAM));
    addParam(createSpindrelParam<SpindrelSkinnedButton>(spindrelSyncButtonConfig(8.67833f, 48.375f), module,
                                                        M::SYNC_PARAM));

    const auto port = spindrelJackConfig;
    addInput(createSpindrelSkinnedInput(port(8.67833f, 20.1751f), module, M::CLOCK_INPUT));
    addInput(createSpindrelSkinnedInput(port(8.67833f, 36.8091f), module, M::SYNC_INPUT));
    addInput(createSpindrelSkinnedInput(port(13.97f, 101.821f), module, M::LENGTH_CV_INPUT));
    addInput(createSpindrelSkinnedInput(port(35.1367f, 101.821f), module, M::HITS_CV_INPUT));
    addInput(createSpindrelSkinnedInput(port(56.3033f, 101.821f), module, M::SHIFT_CV_INPUT));
    addInput(createSpindrelSkinnedInput(port(77.47f, 101.821f), module, M::VARIATION_CV_INPUT));
    addInput(createSpindrelSkinnedInput(port(27.7283f, 117.167f), module, M::REVERSE_CV_INPUT));
    addInput(createSpindrelSkinnedInput(port(63.7117f, 117.167f), module, M::INVERT_CV_INPUT));
    addInput(createSpindrelSkinnedInput(port(79.4349f, 54.0557f), module, M::RANDOM_CV_INPUT));
    addOutput(createSpindrelSkinnedOutput(port(83.26f, 20.17f), module, M::BEAT_OUTPUT));
    addOutput(createSpindrelSkinnedOutput(port(83.26f, 36.8f), module, M::EOC_OUTPUT));

    display = new MultaneRhythmDisplay(module, {nvgRGB(192, 0, 57)}, SpindrelPos(18.7084f, 16.0718f),
                                       SpindrelPos(54.0231f, 54.0231f));
    addChild(display);

    loadInitialTheme();
}

void Kalvern_Spindrel_MultaneWidget::onModuleGone() {
    if (display) display->module = nullptr;
    multane_ = nullptr;
}

void Kalvern_Spindrel_MultaneWidget::appendModuleContextMenu(rack::ui::Menu* menu) {
    using M = Kalvern_Spindrel_Multane;
    if (!multane_) return;
    spindrelAppendRandomizeFilterMenu(menu, &multane_->randomizationMask,
                                      {{"Length", M::RANDOMIZE_LENGTH},
                                       {"Hits", M::RANDOMIZE_HITS},
                                       {"Shift", M::RANDOMIZE_SHIFT},
                                       {"Variation", M::RANDOMIZE_VARIATION},
                                       {"Reverse", M::RANDOMIZE_REVERSE},
                                       {"Invert", M::RANDOMIZE_INVERT}});
    M* multane = multane_;
    menu->addChild(rack::createSubmenuItem("Mono Input Behavior", "", [multane](rack::ui::Menu* sub) {
        sub->addChild(rack::createMenuLabel("Make mono cables only control the first channel"));
        const std::pair<const char*, int> entries[] = {
            {"Sync", M::SYNC_INPUT},
            {"Length", M::LENGTH_CV_INPUT},
            {"Hits", M::HITS_CV_INPUT},
            {"Shift", M::SHIFT_CV_INPUT},
            {"Variation", M::VARIATION_CV_INPUT},
            {"Random", M::RANDOM_CV_INPUT},
        };
        for (const auto& [name, input] : entries) {
            sub->addChild(rack::createCheckMenuItem(
                name, "", [multane, input] { return multane->isFirstChannelOnly(input); },
                [multane, input] {
                    multane->setFirstChannelOnly(input, !multane->isFirstChannelOnly(input));
                }));
        }
    }));
}

rack::plugin::Model* modelKalvern_Spindrel_Multane =
    rack::createModel<Kalvern_Spindrel_Multane, Kalvern_Spindrel_MultaneWidget>("Kalvern_Spindrel_Multane");
