// One Multane channel: its clock steps, randomize and saved values.
#include "MultaneModule.hpp"
#include "NearEvenRhythms.hpp"
#include "SpindrelCycle.hpp"

namespace {

constexpr float kLowThreshold = 0.45f;
constexpr float kHighThreshold = 0.55f;
constexpr float kGateVolts = 10.f;

}  // namespace

bool Kalvern_Spindrel_Multane::Channel::isOnBeat(unsigned length, unsigned hits, unsigned shift,
                                                 unsigned variation, unsigned step, bool invert) {
    return invert != spindrelNearEvenBeat(length, hits, variation, shift, step);
}

void Kalvern_Spindrel_Multane::Channel::process(const ProcessArgs& args) {
    Kalvern_Spindrel_Multane& m = *module;
    const float clock = m.inputs[CLOCK_INPUT].getPolyVoltage(id);
    if (clockTrigger.process(clock, kLowThreshold, kHighThreshold)) {
        const Played p = m.played(*this);
        const unsigned L = p.length;
        const SpindrelStep s = spindrelAdvance(position, L, playedReverse);
        eocGenerator.update(m.eocMode, s.first, s.last);
        beatGenerator.update(isOnBeat(L, p.hits, p.shift, p.variation, s.step, playedInvert));
    }
    m.outputs[BEAT_OUTPUT].setVoltage(beatGenerator.process(m.beatMode, args.sampleTime) ? kGateVolts : 0.f,
                                      id);
    m.outputs[EOC_OUTPUT].setVoltage(eocGenerator.process(args.sampleTime) ? kGateVolts : 0.f, id);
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
