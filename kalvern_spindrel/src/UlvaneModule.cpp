#include "UlvaneModule.hpp"

#include "NearEvenRhythms.hpp"
#include "SpindrelCycle.hpp"
#include "SpindrelJson.hpp"
#include "SpindrelKnobMapping.hpp"
#include "SpindrelPlayedQuantity.hpp"

namespace {

constexpr float kLowThreshold = 0.45f;
constexpr float kHighThreshold = 0.55f;
constexpr float kGateVolts = 10.f;
// CV inputs are +-5 V; at full attenuation +5 V moves length and shift by 31 steps and hits by
// the whole length.
constexpr float kCVRange = 5.f;
constexpr float kStepRange = 31.f;

}  // namespace

Kalvern_Spindrel_Ulvane::Kalvern_Spindrel_Ulvane() {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    auto* length = configParam<SpindrelLengthQuantity>(LENGTH_PARAM, 1.f, 32.f, 32.f, "Length");
    length->description = "Number of steps in the rhythm";
    length->knobInputs = this;
    auto* hits = configParam<SpindrelHitsQuantity>(HITS_PARAM, 0.f, 1.f, 0.5f, "Hits", "", 0.f, 100.f);
    hits->description = "Steps that play, spread as evenly as possible";
    hits->knobInputs = this;
    auto* shift = configParam<SpindrelShiftQuantity>(SHIFT_PARAM, 0.f, 31.f, 0.f, "Shift");
    shift->description = "Rotates the rhythm by this many steps";
    shift->knobInputs = this;
    configParam(LENGTH_CV_PARAM, 0.f, 1.f, 0.f, "Length CV", "%", 0.f, 100.f)->description =
        "Attenuator for the Length CV input";
    configParam(HITS_CV_PARAM, 0.f, 1.f, 0.f, "Hits CV", "%", 0.f, 100.f)->description =
        "Attenuator for the Hits CV input";
    configParam(SHIFT_CV_PARAM, 0.f, 1.f, 0.f, "Shift CV", "%", 0.f, 100.f)->description =
        "Attenuator for the Shift CV input";
    configSwitch(REVERSE_PARAM, 0.f, 1.f, 0.f, "Reverse", {"Off", "On"});
    configSwitch(INVERT_PARAM, 0.f, 1.f, 0.f, "Invert", {"Off", "On"});
    configParam(UNUSED_PARAM, 0.f, 1.f, 0.f, "Unused")->randomizeEnabled = false;
    configButton(SYNC_PARAM, "Sync");

    configInput(CLOCK_INPUT, "Clock");
    configInput(SYNC_INPUT, "Sync", "Trigger, restarts the rhythm");
    configInput(LENGTH_CV_INPUT, "Length CV", "±5V, scaled by the CV knob");
    configInput(HITS_CV_INPUT, "Hits CV", "±5V, scaled by the CV knob");
    configInput(SHIFT_CV_INPUT, "Shift CV", "±5V, scaled by the CV knob");
    configInput(REVERSE_CV_INPUT, "Reverse CV", "Gate, overrides the switch");
    configInput(INVERT_CV_INPUT, "Invert CV", "Gate, overrides the switch");
    configInput(RANDOM_CV_INPUT, "Random CV", "Trigger, randomizes the module");
    configOutput(BEAT_OUTPUT, "Beat", "Trigger or gate on each hit, set by Beat Mode");
    configOutput(EOC_OUTPUT, "End of cycle", "Trigger once per cycle, timing set by EOC Mode");
}

float Kalvern_Spindrel_Ulvane::readLengthCV() {
    return cv(LENGTH_CV_INPUT) / kCVRange * param(LENGTH_CV_PARAM) * kStepRange;
}

float Kalvern_Spindrel_Ulvane::readHitsCV() {
    return cv(HITS_CV_INPUT) / kCVRange * param(HITS_CV_PARAM);
}

float Kalvern_Spindrel_Ulvane::readShiftCV() {
    return cv(SHIFT_CV_INPUT) / kCVRange * param(SHIFT_CV_PARAM) * kStepRange;
}

unsigned Kalvern_Spindrel_Ulvane::readLength() {
    return spindrelLength(param(LENGTH_PARAM) + readLengthCV());
}

unsigned Kalvern_Spindrel_Ulvane::readHits(unsigned length) {
    return spindrelHitCount(param(HITS_PARAM) + readHitsCV(), length);
}

void Kalvern_Spindrel_Ulvane::process(const ProcessArgs& args) {
    if (syncTrigger.process(cv(SYNC_INPUT), kLowThreshold, kHighThreshold)) position = 0;
    if (syncButtonTrigger.process(param(SYNC_PARAM) > 0.5f ? 1.f : 0.f, kLowThreshold, kHighThreshold))
        position = 0;
    if (randomTrigger.process(cv(RANDOM_CV_INPUT), kLowThreshold, kHighThreshold)) randomizeMasked();

    // The gates override their switches while patched; an undecided trigger counts as low.
    reverseTrigger.process(cv(REVERSE_CV_INPUT), kLowThreshold, kHighThreshold);
    invertTrigger.process(cv(INVERT_CV_INPUT), kLowThreshold, kHighThreshold);
    const bool reverse =
        inputs[REVERSE_CV_INPUT].isConnected() ? reverseTrigger.isHigh() : param(REVERSE_PARAM) > 0.5f;
    const bool invert =
        inputs[INVERT_CV_INPUT].isConnected() ? invertTrigger.isHigh() : param(INVERT_PARAM) > 0.5f;
    playedReverse = reverse;
    playedInvert = invert;

    if (clockTrigger.process(cv(CLOCK_INPUT), kLowThreshold, kHighThreshold)) clockStep(reverse, invert);

    outputs[BEAT_OUTPUT].setVoltage(beatGenerator.process(beatMode, args.sampleTime) ? kGateVolts : 0.f);
    outputs[EOC_OUTPUT].setVoltage(eocGenerator.process(args.sampleTime) ? kGateVolts : 0.f);
}

void Kalvern_Spindrel_Ulvane::clockStep(bool reverse, bool invert) {
    const unsigned L = readLength();
    const unsigned H = readHits(L);
    const unsigned S = spindrelShift(param(SHIFT_PARAM) + readShiftCV(), L);

    const SpindrelStep s = spindrelAdvance(position, L, reverse);
    eocGenerator.update(eocMode, s.first, s.last);
    beatGenerator.update(spindrelEuclideanBeat(L, H, S, s.step, invert));
}

void Kalvern_Spindrel_Ulvane::randomizeMasked() {
    struct Target {
        RandomizeBit bit;
        int param;
        float scale;
        bool toggle;
    };
    static constexpr Target kTargets[] = {
        {RANDOMIZE_LENGTH, LENGTH_PARAM, 32.f, false}, {RANDOMIZE_LENGTH_CV, LENGTH_CV_PARAM, 1.f, false},
        {RANDOMIZE_HITS, HITS_PARAM, 1.f, false},      {RANDOMIZE_HITS_CV, HITS_CV_PARAM, 1.f, false},
        {RANDOMIZE_SHIFT, SHIFT_PARAM, 31.f, false},   {RANDOMIZE_SHIFT_CV, SHIFT_CV_PARAM, 1.f, false},
        {RANDOMIZE_REVERSE, REVERSE_PARAM, 1.f, true}, {RANDOMIZE_INVERT, INVERT_PARAM, 1.f, true},
    };
    const unsigned mask = randomizationMask;
    for (const Target& t : kTargets) {
        if (!(mask >> t.bit & 1u)) continue;
        const float u = rack::random::uniform();
        const float value = t.toggle ? (u < 0.5f ? 1.f : 0.f) : t.scale * u;
        paramQuantities[t.param]->setImmediateValue(value);
    }
}

void Kalvern_Spindrel_Ulvane::onRandomize(const RandomizeEvent&) {
    randomizeMasked();
}

void Kalvern_Spindrel_Ulvane::onReset(const ResetEvent& e) {
    Module::onReset(e);
    position = 0;
}

json_t* Kalvern_Spindrel_Ulvane::dataToJson() {
    json_t* root = json_object();
    if (!root) return nullptr;
    json_object_set_new(root, "beat", beatMode.dataToJson());
    json_object_set_new(root, "eoc", eocMode.dataToJson());
    json_object_set_new(root, "randomization_mask", json_integer(randomizationMask));
    widgetData.save(root);
    return root;
}

void Kalvern_Spindrel_Ulvane::dataFromJson(json_t* root) {
    beatMode.dataFromJson(json_object_get(root, "beat"));
    eocMode.dataFromJson(json_object_get(root, "eoc"));
    randomizationMask = kDefaultRandomizationMask;
    json_load_unsigned_int(root, "randomization_mask", &randomizationMask);
    widgetData.load(root);
}

Kalvern_Spindrel_Ulvane::DisplayData Kalvern_Spindrel_Ulvane::getDisplayData() {
    DisplayData d;
    d.length = readLength();
    d.hits = readHits(d.length);
    d.shift = spindrelShift(param(SHIFT_PARAM) + readShiftCV(), d.length);
    const uint32_t p = position;
    d.position = p < d.length ? p : 0;
    d.reverse = playedReverse;
    d.invert = playedInvert;
    return d;
}

Kalvern_Spindrel_Ulvane::DisplayData Kalvern_Spindrel_Ulvane::getDisplayData(
    Kalvern_Spindrel_Ulvane* module) {
    if (module) return module->getDisplayData();
    return DisplayData{32, 16, 0, 0, false, false};
}
