#include "UlvaneWidget.hpp"

#include <cmath>
#include <string>

#include "NearEvenRhythms.hpp"
#include "SpindrelFont.hpp"
#include "SpindrelRandomizeFilterMenu.hpp"

namespace {

constexpr float kTwoPi = 2.f * static_cast<float>(M_PI);

const char* const kLargeKnobDark = "res/red-knob-large.svg";
const char* const kLargeKnobLight = "res/blue-knob-large.svg";
const char* const kSmallKnobDark = "res/red-knob-small.svg";
const char* const kSmallKnobLight = "res/blue-knob-small.svg";
const char* const kPortDark = "res/dark-port.svg";
const char* const kPortLight = "res/light-port.svg";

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

    auto largeKnob = [](float x, float y) {
        return spindrelKnobConfig(kLargeKnobDark, kLargeKnobLight, SpindrelPos(x, y));
    };
    auto smallKnob = [](float x, float y) {
        return spindrelKnobConfig(kSmallKnobDark, kSmallKnobLight, SpindrelPos(x, y));
    };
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

    auto port = [](float x, float y) { return spindrelPortConfig(kPortDark, kPortLight, SpindrelPos(x, y)); };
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
    spindrelAppendRandomizeFilterMenu(menu, &ulvane_->randomizationMask,
                                      {{"Length", 0},
                                       {"Length CV", 1},
                                       {"Hits", 2},
                                       {"Hits CV", 3},
                                       {"Shift", 4},
                                       {"Shift CV", 5},
                                       {"Reverse", 6},
                                       {"Invert", 7}});
}
