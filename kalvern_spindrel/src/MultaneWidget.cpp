#include "MultaneWidget.hpp"

#include <cmath>
#include <string>

#include "SpindrelFont.hpp"
#include "SpindrelRandomizeFilterMenu.hpp"

namespace {

constexpr float kPi = static_cast<float>(M_PI);
constexpr float kRingStep = 0.2075f;
constexpr float kGap = 0.06f;

const char* const kPortDark = "res/dark-port.svg";
const char* const kPortLight = "res/light-port.svg";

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

    auto largeKnob = [](float x, float y) {
        return spindrelKnobConfig("res/red-knob-large.svg", "res/blue-knob-large.svg", SpindrelPos(x, y));
    };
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

    auto port = [](float x, float y) { return spindrelPortConfig(kPortDark, kPortLight, SpindrelPos(x, y)); };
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
            bool* option = &multane->firstChannelOnly[input];
            sub->addChild(rack::createCheckMenuItem(
                name, "", [option] { return *option; }, [option] { *option = !*option; }));
        }
    }));
}
