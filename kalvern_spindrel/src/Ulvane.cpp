#include "Ulvane.hpp"

#include <cmath>
#include <string>

#include "plugin.hpp"

Kalvern_Spindrel_Ulvane::Kalvern_Spindrel_Ulvane() {
    config(NUM_PARAMS, NUM_INPUTS, NUM_OUTPUTS, 0);
    configSpindrelRhythm(*this);
    configParam(LENGTH_CV_PARAM, 0.f, 1.f, 0.f, "Length CV", "%", 0.f, 100.f)->description =
        "Attenuator for the Length CV input";
    configParam(HITS_CV_PARAM, 0.f, 1.f, 0.f, "Hits CV", "%", 0.f, 100.f)->description =
        "Attenuator for the Hits CV input";
    configParam(SHIFT_CV_PARAM, 0.f, 1.f, 0.f, "Shift CV", "%", 0.f, 100.f)->description =
        "Attenuator for the Shift CV input";
    configParam(UNUSED_PARAM, 0.f, 1.f, 0.f, "Unused")->randomizeEnabled = false;

    configInput(CLOCK_INPUT, "Clock");
    configInput(SYNC_INPUT, "Sync", "Trigger, restarts the rhythm");
    configInput(LENGTH_CV_INPUT, "Length CV", "±5V, scaled by the CV knob");
    configInput(HITS_CV_INPUT, "Hits CV", "±5V, scaled by the CV knob");
    configInput(SHIFT_CV_INPUT, "Shift CV", "±5V, scaled by the CV knob");
    configInput(RANDOM_CV_INPUT, "Random CV", "Trigger, randomizes the module");
}

float Kalvern_Spindrel_Ulvane::readLengthCV() {
    return knobCVVolts(0) / kSpindrelCVVolts * param(LENGTH_CV_PARAM) * kSpindrelStepRange;
}

float Kalvern_Spindrel_Ulvane::readHitsCV() {
    return knobCVVolts(1) / kSpindrelCVVolts * param(HITS_CV_PARAM);
}

float Kalvern_Spindrel_Ulvane::readShiftCV() {
    return knobCVVolts(2) / kSpindrelCVVolts * param(SHIFT_CV_PARAM) * kSpindrelStepRange;
}

unsigned Kalvern_Spindrel_Ulvane::readLength() {
    return spindrelLength(param(LENGTH_PARAM) + readLengthCV());
}

unsigned Kalvern_Spindrel_Ulvane::readHits(unsigned length) {
    return spindrelHitCount(param(HITS_PARAM) + readHitsCV(), length);
}

void Kalvern_Spindrel_Ulvane::publishKnobCV() {
    knobCV[0].store(cv(LENGTH_CV_INPUT), std::memory_order_relaxed);
    knobCV[1].store(cv(HITS_CV_INPUT), std::memory_order_relaxed);
    knobCV[2].store(cv(SHIFT_CV_INPUT), std::memory_order_relaxed);
}

void Kalvern_Spindrel_Ulvane::process(const ProcessArgs& args) {
    publishKnobCV();
    if (spindrelTrigger(syncTrigger, cv(SYNC_INPUT))) position.store(0, std::memory_order_relaxed);
    if (spindrelTrigger(syncButtonTrigger, param(SYNC_PARAM) > 0.5f ? 1.f : 0.f))
        position.store(0, std::memory_order_relaxed);
    if (spindrelTrigger(randomTrigger, cv(RANDOM_CV_INPUT))) randomizeMasked();

    // The gates override their switches while patched; an undecided trigger counts as low.
    spindrelTrigger(reverseTrigger, cv(REVERSE_CV_INPUT));
    spindrelTrigger(invertTrigger, cv(INVERT_CV_INPUT));
    const bool reverse =
        inputs[REVERSE_CV_INPUT].isConnected() ? reverseTrigger.isHigh() : param(REVERSE_PARAM) > 0.5f;
    const bool invert =
        inputs[INVERT_CV_INPUT].isConnected() ? invertTrigger.isHigh() : param(INVERT_PARAM) > 0.5f;
    playedReverse.store(reverse, std::memory_order_relaxed);
    playedInvert.store(invert, std::memory_order_relaxed);

    if (spindrelTrigger(clockTrigger, cv(CLOCK_INPUT))) clockStep(reverse, invert);

    outputs[BEAT_OUTPUT].setVoltage(beatGenerator.process(beatMode, args.sampleTime) ? kSpindrelGateVolts
                                                                                     : 0.f);
    outputs[EOC_OUTPUT].setVoltage(eocGenerator.process(args.sampleTime) ? kSpindrelGateVolts : 0.f);
}

void Kalvern_Spindrel_Ulvane::clockStep(bool reverse, bool invert) {
    const unsigned L = readLength();
    const unsigned H = readHits(L);
    const unsigned S = spindrelShift(param(SHIFT_PARAM) + readShiftCV(), L);

    unsigned p = position.load(std::memory_order_relaxed);
    const SpindrelStep s = spindrelAdvance(p, L, reverse);
    position.store(p, std::memory_order_relaxed);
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
    const uint32_t mask = randomizationMask.bits();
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
    position.store(0, std::memory_order_relaxed);
}

json_t* Kalvern_Spindrel_Ulvane::dataToJson() {
    json_t* root = json_object();
    if (!root) return nullptr;
    json_object_set_new(root, "beat", beatMode.dataToJson());
    json_object_set_new(root, "eoc", eocMode.dataToJson());
    randomizationMask.save(root);
    widgetData.save(root);
    return root;
}

void Kalvern_Spindrel_Ulvane::dataFromJson(json_t* root) {
    beatMode.dataFromJson(json_object_get(root, "beat"));
    eocMode.dataFromJson(json_object_get(root, "eoc"));
    randomizationMask.load(root);
    widgetData.load(root);
}

Kalvern_Spindrel_Ulvane::DisplayData Kalvern_Spindrel_Ulvane::getDisplayData() {
    DisplayData d;
    d.length = readLength();
    d.hits = readHits(d.length);
    d.shift = spindrelShift(param(SHIFT_PARAM) + readShiftCV(), d.length);
    const uint32_t p = position.load(std::memory_order_relaxed);
    d.position = p < d.length ? p : 0;
    d.reverse = playedReverse.load(std::memory_order_relaxed);
    d.invert = playedInvert.load(std::memory_order_relaxed);
    return d;
}

Kalvern_Spindrel_Ulvane::DisplayData Kalvern_Spindrel_Ulvane::getDisplayData(
    Kalvern_Spindrel_Ulvane* module) {
    if (module) return module->getDisplayData();
    return DisplayData{32, 16, 0, 0, false, false};
}

// ---------------------------------------------------------------------------------------------
// The panel

namespace {

constexpr float kTwoPi = 2.f * static_cast<float>(M_PI);

// Beads of long rhythms alternate between two rings so that neighbours do not overlap.
float beadRadius(unsigned length, unsigned step) {
    return (length > 16 && step % 2 == 1) ? 0.75f : 1.f;
}

}  // namespace

const SpindrelSkinnedPanelConfig Kalvern_Spindrel_UlvaneWidget::g_config = {"res/ulvane-dark-panel.svg",
                                                                            "res/ulvane-light-panel.svg"};

void UlvaneRhythmDisplayUnbuffered::draw(const DrawArgs& args) {
    NVGcontext* vg = args.vg;
    const float w = box.size.x;
    const float h = box.size.y;
    const unsigned L = data.length;
    if (L == 0) return;
    const unsigned H = data.hits;
    const unsigned S = data.shift;
    const unsigned P = data.position;
    const NVGcolor white = nvgRGB(255, 255, 255);

    nvgSave(vg);
    nvgStrokeColor(vg, white);
    nvgFillColor(vg, white);
    nvgTranslate(vg, w / 2.f, h / 2.f);
    nvgBeginPath(vg);

    if (spindrelSelectDisplayFont(vg)) {
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgFontSize(vg, 20.f);
        nvgText(vg, 0.f, -7.f, std::to_string(H).c_str(), nullptr);
        nvgText(vg, 0.f, 7.f, std::to_string(L).c_str(), nullptr);
    }

    // From here the unit circle fills the box and step angles run clockwise from the top.
    nvgScale(vg, w / 2.f, h / 2.f);
    nvgScale(vg, -1.f, -1.f);

    if (data.reverse) {
        nvgMoveTo(vg, 0.23f, -0.2f);
        nvgLineTo(vg, 0.3f, 0.f);
        nvgLineTo(vg, 0.23f, 0.2f);
    } else {
        nvgMoveTo(vg, -0.23f, 0.2f);
        nvgLineTo(vg, -0.3f, 0.f);
        nvgLineTo(vg, -0.23f, -0.2f);
    }
    nvgFill(vg);

    nvgStrokeWidth(vg, 0.03f);
    nvgScale(vg, 0.8375f, 0.8375f);

    nvgBeginPath(vg);
    for (unsigned i = 0; i < L; ++i) {
        const float radius = spindrelEuclideanBeat(L, H, S, i, data.invert) ? 0.125f : 0.0125f;
        nvgSave(vg);
        nvgRotate(vg, kTwoPi * static_cast<float>(i) / static_cast<float>(L));
        nvgCircle(vg, 0.f, beadRadius(L, i), radius);
        nvgRestore(vg);
    }
    if (data.invert)
        nvgStroke(vg);
    else
        nvgFill(vg);

    // The step played last: forward play keeps the next step, reverse play the last one.
    const unsigned current = data.reverse ? P : (P == 0 ? L - 1 : P - 1);
    nvgBeginPath(vg);
    nvgSave(vg);
    nvgRotate(vg, kTwoPi * static_cast<float>(current) / static_cast<float>(L));
    nvgCircle(vg, 0.f, beadRadius(L, current), 0.1625f);
    nvgRestore(vg);
    nvgStroke(vg);

    if (S < L) {
        nvgSave(vg);
        nvgRotate(vg, kTwoPi * static_cast<float>(S) / static_cast<float>(L));
        nvgBeginPath(vg);
        nvgMoveTo(vg, 0.f, 0.5f);
        nvgLineTo(vg, -0.05f, 0.4f);
        nvgLineTo(vg, 0.05f, 0.4f);
        nvgClosePath(vg);
        nvgFill(vg);
        nvgRestore(vg);
    }
    nvgRestore(vg);
}

UlvaneRhythmDisplay::UlvaneRhythmDisplay(Kalvern_Spindrel_Ulvane* m, rack::math::Vec position,
                                         rack::math::Vec size)
    : SpindrelDisplay(position, size), module(m) {
    unbuffered = new UlvaneRhythmDisplayUnbuffered;
    unbuffered->box.size = size;
    setContent(unbuffered);
}

void UlvaneRhythmDisplay::step() {
    const Kalvern_Spindrel_Ulvane::DisplayData data = Kalvern_Spindrel_Ulvane::getDisplayData(module);
    if (!(data == unbuffered->data)) {
        unbuffered->data = data;
        setDirty();
    }
    SpindrelDisplay::step();
}

Kalvern_Spindrel_UlvaneWidget::Kalvern_Spindrel_UlvaneWidget(Kalvern_Spindrel_Ulvane* module)
    : SpindrelWidget(g_config), ulvane_(module) {
    using U = Kalvern_Spindrel_Ulvane;
    setModule(module);
    if (module) attachModule(&module->widgetData, &module->beatMode, &module->eocMode);

    addCornerScrews();

    const auto largeKnob = spindrelLargeKnobConfig;
    const auto smallKnob = spindrelSmallKnobConfig;
    addParam(
        createSpindrelParam<SpindrelSkinnedSnappyKnob>(largeKnob(10.6363f, 71.13f), module, U::LENGTH_PARAM));
    addParam(createSpindrelParam<SpindrelSkinnedKnob>(largeKnob(30.48f, 71.13f), module, U::HITS_PARAM));
    addParam(
        createSpindrelParam<SpindrelSkinnedSnappyKnob>(largeKnob(50.3238f, 71.13f), module, U::SHIFT_PARAM));
    addParam(
        createSpindrelParam<SpindrelSkinnedKnob>(smallKnob(13.2821f, 90.7083f), module, U::LENGTH_CV_PARAM));
    addParam(createSpindrelParam<SpindrelSkinnedKnob>(smallKnob(30.48f, 90.7083f), module, U::HITS_CV_PARAM));
    addParam(
        createSpindrelParam<SpindrelSkinnedKnob>(smallKnob(47.6779f, 90.7083f), module, U::SHIFT_CV_PARAM));
    addParam(createSpindrelParam<SpindrelSkinnedSwitch>(spindrelReverseSwitchConfig(7.10457f, 117.48f),
                                                        module, U::REVERSE_PARAM));
    addParam(createSpindrelParam<SpindrelSkinnedSwitch>(spindrelInvertSwitchConfig(54.2021f, 117.48f), module,
                                                        U::INVERT_PARAM));
    addParam(createSpindrelParam<SpindrelSkinnedButton>(spindrelSyncButtonConfig(6.80921f, 48.3748f), module,
                                                        U::SYNC_PARAM));

    const auto port = spindrelJackConfig;
    addInput(createSpindrelSkinnedInput(port(6.67f, 20.1351f), module, U::CLOCK_INPUT));
    addInput(createSpindrelSkinnedInput(port(6.67f, 36.8091f), module, U::SYNC_INPUT));
    addInput(createSpindrelSkinnedInput(port(13.2821f, 102.35f), module, U::LENGTH_CV_INPUT));
    addInput(createSpindrelSkinnedInput(port(30.48f, 102.35f), module, U::HITS_CV_INPUT));
    addInput(createSpindrelSkinnedInput(port(47.6779f, 102.35f), module, U::SHIFT_CV_INPUT));
    addInput(createSpindrelSkinnedInput(port(17.8051f, 117.08f), module, U::REVERSE_CV_INPUT));
    addInput(createSpindrelSkinnedInput(port(43.5015f, 117.08f), module, U::INVERT_CV_INPUT));
    addInput(createSpindrelSkinnedInput(port(54.35f, 51.801f), module, U::RANDOM_CV_INPUT));
    addOutput(createSpindrelSkinnedOutput(port(54.35f, 20.1353f), module, U::BEAT_OUTPUT));
    addOutput(createSpindrelSkinnedOutput(port(54.35f, 36.8091f), module, U::EOC_OUTPUT));

    display = new UlvaneRhythmDisplay(module, SpindrelPos(14.48f, 15.1036f), SpindrelPos(32.f, 32.f));
    addChild(display);

    loadInitialTheme();
}

void Kalvern_Spindrel_UlvaneWidget::onModuleGone() {
    if (display) display->module = nullptr;
    ulvane_ = nullptr;
}

void Kalvern_Spindrel_UlvaneWidget::appendModuleContextMenu(rack::ui::Menu* menu) {
    if (!ulvane_) return;
    using U = Kalvern_Spindrel_Ulvane;
    spindrelAppendRandomizeFilterMenu(menu, &ulvane_->randomizationMask,
                                      {{"Length", U::RANDOMIZE_LENGTH},
                                       {"Length CV", U::RANDOMIZE_LENGTH_CV},
                                       {"Hits", U::RANDOMIZE_HITS},
                                       {"Hits CV", U::RANDOMIZE_HITS_CV},
                                       {"Shift", U::RANDOMIZE_SHIFT},
                                       {"Shift CV", U::RANDOMIZE_SHIFT_CV},
                                       {"Reverse", U::RANDOMIZE_REVERSE},
                                       {"Invert", U::RANDOMIZE_INVERT}});
}

rack::plugin::Model* modelKalvern_Spindrel_Ulvane =
    rack::createModel<Kalvern_Spindrel_Ulvane, Kalvern_Spindrel_UlvaneWidget>("Kalvern_Spindrel_Ulvane");
