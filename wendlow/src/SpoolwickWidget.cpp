#include "SpoolwickWidget.hpp"

#include "plugin.hpp"

#include <cmath>
#include <cstdio>

using namespace rack;

namespace {

const NVGcolor kTextColor = nvgRGB(0, 0, 0);

void drawCentredText(NVGcontext* vg, const math::Vec& size, float fontSize, float yFraction,
                     const char* text) {
    if (APP && APP->window && APP->window->uiFont && APP->window->uiFont->handle >= 0)
        nvgFontFaceId(vg, APP->window->uiFont->handle);
    nvgFontSize(vg, fontSize);
    nvgFillColor(vg, kTextColor);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    nvgText(vg, size.x / 2.f, size.y * yFraction, text, nullptr);
}

template <class TWidget>
TWidget* createBox(math::Vec topLeftMm, math::Vec sizeMm) {
    TWidget* w = createWidget<TWidget>(mm2px(topLeftMm));
    w->box.size = mm2px(sizeMm);
    return w;
}

// Centre positions in millimetres of one lane's column; lane B sits 22.5 mm to the right.
struct LaneLayout {
    float column;     // x of the buttons and large knobs
    float leftPair;   // x of the rise knob and pitch output
    float rightPair;  // x of the fall knob and envelope output
    float boxLeft;    // left edge of the label and display boxes
};
constexpr LaneLayout kLaneLayout[2] = {{14.f, 9.5f, 18.5f, 8.f}, {36.5f, 32.f, 41.f, 30.5f}};

}  // namespace

void StaticLabel::draw(const DrawArgs& args) {
    drawCentredText(args.vg, box.size, 9.f, 0.5f, text.c_str());
}

void LengthDisplay::draw(const DrawArgs& args) {
    if (!length) return;
    char digits[4];
    std::snprintf(digits, sizeof(digits), "%d", int(*length));
    drawCentredText(args.vg, box.size, 10.f, 0.35f, digits);
    drawCentredText(args.vg, box.size, 9.f, 0.65f, "Steps");
}

void BPMDisplay::draw(const DrawArgs& args) {
    if (!bpm) return;
    char digits[8];
    std::snprintf(digits, sizeof(digits), "%d", static_cast<int>(std::lround(*bpm)));
    drawCentredText(args.vg, box.size, 9.f, 0.35f, digits);
    drawCentredText(args.vg, box.size, 8.f, 0.65f, "BPM");
}

SpoolwickWidget::SpoolwickWidget(Spoolwick* module) {
    setModule(module);
    setPanel(createPanel(asset::plugin(pluginInstance, "res/Spoolwick.svg")));

    const float width = box.size.x;
    addChild(createWidget<componentlibrary::ThemedScrew>(math::Vec(15, 0)));
    addChild(createWidget<componentlibrary::ThemedScrew>(math::Vec(width - 30, 0)));
    addChild(createWidget<componentlibrary::ThemedScrew>(math::Vec(15, 365)));
    addChild(createWidget<componentlibrary::ThemedScrew>(math::Vec(width - 30, 365)));

    for (int lane = 0; lane < 2; ++lane) {
        const Spoolwick::LaneWiring& wiring = Spoolwick::kLaneWiring[lane];
        const LaneLayout& at = kLaneLayout[lane];
        addParam(createParamCentered<componentlibrary::VCVButton>(mm2px(math::Vec(at.column, 20)), module,
                                                                  wiring.run));
        addSvgLight(createLightCentered<componentlibrary::MediumLight<componentlibrary::GreenLight>>(
                        mm2px(math::Vec(at.column, 20)), module, wiring.runningLight),
                    "res/ComponentLibrary/MediumLight.svg");
        addParam(createParamCentered<componentlibrary::TL1105>(mm2px(math::Vec(at.column, 32)), module,
                                                               wiring.randomize));
        addParam(createParamCentered<componentlibrary::RoundBlackKnob>(mm2px(math::Vec(at.column, 48)),
                                                                       module, wiring.length));
        addParam(createParamCentered<componentlibrary::RoundBlackKnob>(mm2px(math::Vec(at.column, 69)),
                                                                       module, wiring.bpm));
        addParam(createParamCentered<componentlibrary::RoundBlackKnob>(mm2px(math::Vec(at.column, 90)),
                                                                       module, wiring.dynamics));
        addParam(createParamCentered<componentlibrary::RoundSmallBlackKnob>(
            mm2px(math::Vec(at.leftPair, 105)), module, wiring.rise));
        addParam(createParamCentered<componentlibrary::RoundSmallBlackKnob>(
            mm2px(math::Vec(at.rightPair, 105)), module, wiring.fall));
        addOutput(createOutputCentered<componentlibrary::PJ301MPort>(mm2px(math::Vec(at.leftPair, 117)),
                                                                     module, wiring.pitchOutput));
        addOutput(createOutputCentered<componentlibrary::PJ301MPort>(mm2px(math::Vec(at.rightPair, 117)),
                                                                     module, wiring.envelopeOutput));
    }

    for (const LaneLayout& at : kLaneLayout) {
        auto* label = createBox<StaticLabel>(math::Vec(at.boxLeft, 95), math::Vec(12, 5));
        label->text = "Dyn";
        addChild(label);
    }

    if (!module) return;
    SpoolwickLane* lanes[2] = {&module->laneA, &module->laneB};
    for (int lane = 0; lane < 2; ++lane) {
        auto* display = createBox<LengthDisplay>(math::Vec(kLaneLayout[lane].boxLeft, 52), math::Vec(12, 11));
        display->length = &lanes[lane]->length;
        addChild(display);
    }
    for (int lane = 0; lane < 2; ++lane) {
        auto* display = createBox<BPMDisplay>(math::Vec(kLaneLayout[lane].boxLeft, 73), math::Vec(12, 11));
        display->bpm = &module->params[Spoolwick::kLaneWiring[lane].bpm].value;
        addChild(display);
    }
}

SpoolwickWidget::~SpoolwickWidget() = default;
