#include "delay/DelayLineByFreqWidget.h"

#include "delay/DelayLineByFreq.h"
#include "widgets/Knobs.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"
#include "panel/PanelHelpers.h"

namespace vlk::brevoqz_rack::delay::ui {

namespace {
constexpr float k = widgets::pixelsPerMillimetre;
rack::math::Vec mm(float x, float y) {
    return rack::math::Vec(x * k, y * k);
}
}  // namespace

DelayLineByFreqWidget::DelayLineByFreqWidget(DelayLineByFreq* module) {
    using M = DelayLineByFreq;
    using style::QZStyle;
    setModule(module);
    box.size = rack::math::Vec(90, 380);
    const float w = box.size.x;
    addChild(new widgets::Background(box.size, "", "other", "blank6hp"));

    auto label = [&](rack::math::Vec pos, rack::math::Vec size, const std::string& text, float font,
                     QZStyle::Colors role) {
        auto* l = widgets::Label::createWithBaselineBox(pos, size, text, font, role);
        addChild(l);
        return l;
    };
    label(mm(0, 0), rack::math::Vec(w, 6.295f * k), "TUNED", 10.5f, QZStyle::LABEL_TEXT)->letterSpacing =
        0.7f;
    label(mm(0, 0), rack::math::Vec(w, 11.495f * k), "DELAY", 10.5f, QZStyle::LABEL_TEXT)->letterSpacing =
        0.7f;

    addParam(rack::createParamCentered<widgets::Knob14>(mm(15.24f, 28.f), module, M::VOCT_CENTER));
    label(mm(0, 34.f), rack::math::Vec(w, 5 * k), "V/OCT CENTER", 7.2f, QZStyle::LABEL_TEXT);
    addParam(rack::createParamCentered<widgets::Knob14>(mm(15.24f, 52.f), module, M::CORRECTION));
    label(mm(0, 58.f), rack::math::Vec(w, 5 * k), "SAMPLE CORRECT", 7.2f, QZStyle::LABEL_TEXT);
    addInput(rack::createInputCentered<widgets::Port>(mm(15.24f, 74.5f), module, M::INPUT_VOCT));
    label(mm(0, 77.703f), rack::math::Vec(w, 5 * k), "V/OCT", 7.2f, QZStyle::LABEL_TEXT);

    widgets::addStereoInputs(this, module, mm(8.24f, 100.16f), mm(22.24f, 100.16f), M::INPUT_L, M::INPUT_R);
    label(mm(1.24f, 89.203f), mm(14, 5), "LEFT", 7.2f, QZStyle::LABEL_TEXT);
    label(mm(15.24f, 89.203f), mm(14, 5), "RIGHT", 7.2f, QZStyle::LABEL_TEXT);

    auto* plate = new widgets::OutputDecoration;
    plate->box.pos = mm(2.14f, 105.4518f);
    plate->box.size = mm(26.2f, 14.224f);
    plate->setup();
    addChild(plate);
    widgets::addStereoOutputs(this, module, mm(8.24f, 114.5f), mm(22.24f, 114.5f), M::OUTPUT_L, M::OUTPUT_R);
    label(mm(1.24f, 104.203f), mm(14, 5), "LEFT", 7.2f, QZStyle::OUTPUT_LABEL_TEXT);
    label(mm(15.24f, 104.203f), mm(14, 5), "RIGHT", 7.2f, QZStyle::OUTPUT_LABEL_TEXT);

    addLCDDisplays();
    resetStyleCouplingToModule();
}

}  // namespace vlk::brevoqz_rack::delay::ui
