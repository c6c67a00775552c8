#include "SpoolwickEvoWidget.hpp"

#include "plugin.hpp"

#include <cmath>
#include <cstdio>

using namespace rack;
using namespace rack::componentlibrary;

namespace {

const NVGcolor kTextColor = nvgRGB(0, 0, 0);
constexpr float kGroupCornerMm = 2.4f;
constexpr float kNoBlur = 0.f;
constexpr float kLabelBlur = 0.15f;

void useUiFont(NVGcontext* vg) {
    if (APP && APP->window && APP->window->uiFont && APP->window->uiFont->handle >= 0)
        nvgFontFaceId(vg, APP->window->uiFont->handle);
}

// Phrase i's grid cell: its left edge and the rows of its button/knob and its lights.
struct PhraseCell {
    float x0, y0, y1;
};
PhraseCell phraseCell(int i) {
    const bool right = (i % 2) == 1;
    const bool bottom = i >= 2;
    return {right ? 66.033f : 34.206f, bottom ? 45.468f : 15.5f, bottom ? 61.468f : 31.5f};
}

// Keyboard rows, C at the bottom; sharps sit in a column 8 mm left of the naturals.
struct KeyPosition {
    float y;
    bool sharp;
};
constexpr KeyPosition kKeys[SpoolwickEvo::kPitchClasses] = {
    {118.73f, false}, {115.305f, true}, {111.88f, false}, {108.455f, true}, {105.03f, false}, {98.18f, false},
    {94.755f, true},  {91.33f, false},  {87.905f, true},  {84.48f, false},  {81.055f, true},  {77.63f, false},
};
constexpr float kNaturalColumn[2] = {52.432f, 84.259f};
constexpr float kSharpOffset = 8.f;

template <class TWidget>
TWidget* createBox(math::Vec topLeftMm, math::Vec sizeMm) {
    TWidget* w = createWidget<TWidget>(mm2px(topLeftMm));
    w->box.size = mm2px(sizeMm);
    return w;
}

EvoStaticLabel* createLabel(const char* text, math::Vec topLeftMm, math::Vec sizeMm, float fontSize,
                            bool blur = false, bool leftAlign = false) {
    auto* label = createBox<EvoStaticLabel>(topLeftMm, sizeMm);
    label->text = text;
    label->fontSize = fontSize;
    label->blur = blur;
    label->leftAlign = leftAlign;
    return label;
}

}  // namespace

void EvoGroupBox::draw(const DrawArgs& args) {
    nvgBeginPath(args.vg);
    nvgRoundedRect(args.vg, 0.5f, 0.5f, box.size.x - 1.f, box.size.y - 1.f, mm2px(kGroupCornerMm));
    nvgFillColor(args.vg, fill);
    nvgFill(args.vg);
}

void EvoLengthDisplay::draw(const DrawArgs& args) {
    if (!length) return;
    char digits[4];
    std::snprintf(digits, sizeof(digits), "%d", int(*length));
    useUiFont(args.vg);
    nvgFillColor(args.vg, kTextColor);
    nvgTextAlign(args.vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgFontSize(args.vg, 10.f);
    nvgText(args.vg, box.size.x / 2.f, box.size.y * 0.35f, digits, nullptr);
    nvgFontSize(args.vg, 9.f);
    nvgText(args.vg, box.size.x / 2.f, box.size.y * 0.65f, "Steps", nullptr);
}

void EvoStaticLabel::draw(const DrawArgs& args) {
    useUiFont(args.vg);
    nvgFontSize(args.vg, fontSize);
    nvgFillColor(args.vg, kTextColor);
    if (blur) nvgFontBlur(args.vg, kLabelBlur);
    if (leftAlign) {
        nvgTextAlign(args.vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
        nvgText(args.vg, 0.f, box.size.y / 2.f, text.c_str(), nullptr);
    } else {
        nvgTextAlign(args.vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        nvgText(args.vg, box.size.x / 2.f, box.size.y / 2.f, text.c_str(), nullptr);
    }
    if (blur) nvgFontBlur(args.vg, kNoBlur);
}

void EvoPoolNumeral::draw(const DrawArgs& args) {
    std::shared_ptr<window::Font> font;
    if (APP && APP->window) font = APP->window->loadFont(asset::system("res/fonts/Nunito-Bold.ttf"));
    if (font && font->handle >= 0)
        nvgFontFaceId(args.vg, font->handle);
    else
        useUiFont(args.vg);
    const float fontSize = box.size.y * 0.85f;
    nvgFontSize(args.vg, fontSize);
    nvgFillColor(args.vg, color);
    nvgTextAlign(args.vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    const float cx = box.size.x / 2.f;
    const float cy = box.size.y / 2.f;
    // Eight copies in a small ring thicken the strokes of a regular-weight fallback.
    const float r = fontSize * 0.015f;
    for (int k = 0; k < 8; ++k) {
        const float a = k * static_cast<float>(M_PI) / 4.f;
        nvgText(args.vg, cx + r * std::cos(a), cy + r * std::sin(a), text.c_str(), nullptr);
    }
    nvgText(args.vg, cx, cy, text.c_str(), nullptr);
}

SpoolwickEvoWidget::SpoolwickEvoWidget(SpoolwickEvo* module) {
    setModule(module);
    setPanel(createPanel(asset::plugin(pluginInstance, "res/SpoolwickEvo.svg")));

    addScrewsAndNumerals();
    addTransportAndModel(module);
    addKeyboard(module);
    addJacks(module);
    addPhraseControls(module);
    addLabels();
    if (module) {
        auto* display = createBox<EvoLengthDisplay>(math::Vec(10.596f, 37.f), math::Vec(12.f, 11.f));
        display->length = &module->length;
        addChild(display);
    }
}

// The screws and the four phrase pools' numerals.
void SpoolwickEvoWidget::addScrewsAndNumerals() {
    const float width = box.size.x;
    addChild(createWidget<ThemedScrew>(math::Vec(15, 0)));
    addChild(createWidget<ThemedScrew>(math::Vec(width - 30, 0)));
    addChild(createWidget<ThemedScrew>(math::Vec(15, 365)));
    addChild(createWidget<ThemedScrew>(math::Vec(width - 30, 365)));

    for (int i = 0; i < SpoolwickEvo::kPhrases; ++i) {
        const float x = (i % 2) ? 66.033f : 34.206f;
        const float y = (i < 2) ? 8.467f : 40.635f;
        auto* numeral = createBox<EvoPoolNumeral>(math::Vec(x, y), math::Vec(28.451f, 31.6f));
        numeral->text = std::to_string(i + 1);
        numeral->color = nvgRGB(160, 160, 160);
        addChild(numeral);
    }
}

// Run, length, the mutation engine's button and lights, rise and fall.
void SpoolwickEvoWidget::addTransportAndModel(SpoolwickEvo* module) {
    addParam(
        createParamCentered<VCVButton>(mm2px(math::Vec(16.596f, 15.5f)), module, SpoolwickEvo::RUN_PARAM));
    addSvgLight(createLightCentered<MediumLight<GreenLight>>(mm2px(math::Vec(16.596f, 15.5f)), module,
                                                             SpoolwickEvo::RUNNING_LIGHT),
                "res/ComponentLibrary/MediumLight.svg");
    addParam(createParamCentered<RoundBlackKnob>(mm2px(math::Vec(16.596f, 33.f)), module,
                                                 SpoolwickEvo::LENGTH_PARAM));

    auto* group = createBox<EvoGroupBox>(math::Vec(3.596f, 50.f), math::Vec(26.f, 29.f));
    group->fill = nvgRGBA(130, 44, 44, 46);
    addChild(group);
    addParam(
        createParamCentered<VCVButton>(mm2px(math::Vec(7.096f, 55.f)), module, SpoolwickEvo::ENGINE_PARAM));
    addSvgLight(createLightCentered<MediumLight<GreenLight>>(mm2px(math::Vec(7.096f, 62.f)), module,
                                                             SpoolwickEvo::GAUSSIAN_LIGHT),
                "res/ComponentLibrary/MediumLight.svg");
    addSvgLight(createLightCentered<MediumLight<YellowLight>>(mm2px(math::Vec(7.096f, 68.f)), module,
                                                              SpoolwickEvo::MARKOV_LIGHT),
                "res/ComponentLibrary/MediumLight.svg");
    addSvgLight(createLightCentered<MediumLight<RedLight>>(mm2px(math::Vec(7.096f, 74.f)), module,
                                                           SpoolwickEvo::INTERVAL_LIGHT),
                "res/ComponentLibrary/MediumLight.svg");

    addParam(createParamCentered<RoundSmallBlackKnob>(mm2px(math::Vec(12.096f, 92.f)), module,
                                                      SpoolwickEvo::RISE_PARAM));
    addParam(createParamCentered<RoundSmallBlackKnob>(mm2px(math::Vec(21.096f, 92.f)), module,
                                                      SpoolwickEvo::FALL_PARAM));
}

// The two keyboards of note buttons with their lights.
void SpoolwickEvoWidget::addKeyboard(SpoolwickEvo* module) {
    for (int side = 0; side < 2; ++side) {
        const int firstParam = side == 0 ? SpoolwickEvo::NOTE_LEFT_PARAM : SpoolwickEvo::NOTE_RIGHT_PARAM;
        const int firstLight = side == 0 ? SpoolwickEvo::NOTE_LEFT_LIGHT : SpoolwickEvo::NOTE_RIGHT_LIGHT;
        for (int k = 0; k < SpoolwickEvo::kPitchClasses; ++k) {
            const float x = kNaturalColumn[side] - (kKeys[k].sharp ? kSharpOffset : 0.f);
            const math::Vec at = mm2px(math::Vec(x, kKeys[k].y));
            addParam(createParamCentered<VCVButton>(at, module, firstParam + k));
            addSvgLight(createLightCentered<MediumLight<GreenLight>>(at, module, firstLight + k),
                        "res/ComponentLibrary/MediumLight.svg");
        }
    }
}

void SpoolwickEvoWidget::addJacks(SpoolwickEvo* module) {
    addOutput(createOutputCentered<PJ301MPort>(mm2px(math::Vec(12.096f, 103.f)), module,
                                               SpoolwickEvo::PITCH_OUTPUT));
    addOutput(createOutputCentered<PJ301MPort>(mm2px(math::Vec(21.096f, 103.f)), module,
                                               SpoolwickEvo::ENVELOPE_OUTPUT));
    addInput(
        createInputCentered<PJ301MPort>(mm2px(math::Vec(12.096f, 114.f)), module, SpoolwickEvo::CLOCK_INPUT));
    addInput(
        createInputCentered<PJ301MPort>(mm2px(math::Vec(21.096f, 114.f)), module, SpoolwickEvo::LINK_INPUT));
}

// Each phrase pool's active button, entropy knob and recall and drift lights.
void SpoolwickEvoWidget::addPhraseControls(SpoolwickEvo* module) {
    for (int i = 0; i < SpoolwickEvo::kPhrases; ++i) {
        const PhraseCell c = phraseCell(i);
        addParam(createParamCentered<VCVButton>(mm2px(math::Vec(c.x0 + 7.f, c.y0)), module,
                                                SpoolwickEvo::PHRASE_ACTIVE_PARAM + i));
        addSvgLight(createLightCentered<MediumLight<GreenLight>>(mm2px(math::Vec(c.x0 + 7.f, c.y0)), module,
                                                                 SpoolwickEvo::PHRASE_ACTIVE_LIGHT + i),
                    "res/ComponentLibrary/MediumLight.svg");
        addParam(createParamCentered<RoundBlackKnob>(mm2px(math::Vec(c.x0 + 22.f, c.y0)), module,
                                                     SpoolwickEvo::ENTROPY_PARAM + i));
        addSvgLight(createLightCentered<MediumLight<YellowLight>>(mm2px(math::Vec(c.x0 + 7.f, c.y1)), module,
                                                                  SpoolwickEvo::RECALL_LIGHT + i),
                    "res/ComponentLibrary/MediumLight.svg");
        addSvgLight(createLightCentered<MediumLight<RedLight>>(mm2px(math::Vec(c.x0 + 22.f, c.y1)), module,
                                                               SpoolwickEvo::DRIFT_LIGHT + i),
                    "res/ComponentLibrary/MediumLight.svg");
    }
}

void SpoolwickEvoWidget::addLabels() {
    const math::Vec small(8.f, 5.f);
    addChild(createLabel("Run", math::Vec(10.596f, 19.5f), math::Vec(12.f, 5.f), 9.f));
    addChild(createLabel("Model", math::Vec(4.096f, 52.5f), math::Vec(26.f, 5.f), 11.f, true));
    addChild(createLabel("Gaussian", math::Vec(9.096f, 59.5f), math::Vec(26.f, 5.f), 8.f, false, true));
    addChild(createLabel("Markov", math::Vec(9.096f, 65.5f), math::Vec(26.f, 5.f), 8.f, false, true));
    addChild(createLabel("Interval", math::Vec(9.096f, 71.5f), math::Vec(26.f, 5.f), 8.f, false, true));
    addChild(createLabel("Rise", math::Vec(8.096f, 95.f), small, 8.f));
    addChild(createLabel("Fall", math::Vec(17.096f, 95.f), small, 8.f));
    addChild(createLabel("1v/O", math::Vec(8.096f, 106.5f), small, 8.f));
    addChild(createLabel("Gate", math::Vec(17.096f, 106.5f), small, 8.f));
    addChild(createLabel("Clock", math::Vec(8.096f, 117.5f), small, 8.f));
    addChild(createLabel("Link", math::Vec(17.096f, 117.5f), small, 8.f));
    for (int i = 0; i < SpoolwickEvo::kPhrases; ++i) {
        const PhraseCell c = phraseCell(i);
        addChild(createLabel("Entropy", math::Vec(c.x0 + 16.f, c.y0 + 6.f), math::Vec(12.f, 5.f), 8.f));
        addChild(createLabel("Recall", math::Vec(c.x0 + 1.f, c.y1 + 2.5f), math::Vec(12.f, 5.f), 8.f));
        addChild(createLabel("Drift", math::Vec(c.x0 + 16.f, c.y1 + 2.5f), math::Vec(12.f, 5.f), 8.f));
    }
}

SpoolwickEvoWidget::~SpoolwickEvoWidget() = default;
