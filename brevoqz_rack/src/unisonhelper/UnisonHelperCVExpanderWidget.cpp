#include "unisonhelper/UnisonHelperCVExpanderWidget.h"

#include <string>
#include <utility>

#include "BrevoQZ.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::unisonhelper::ui {

namespace {
constexpr float k = widgets::pixelsPerMillimetre;
using style::QZStyle;
}  // namespace

UnisonHelperCVExpanderWidget::UnisonHelperCVExpanderWidget(UnisonHelperCVExpander* module) {
    using X = UnisonHelperCVExpander;
    setModule(module);
    box.size = rack::math::Vec(width, height);
    addChild(new widgets::Background(box.size, "", "other", "blank6hp"));
    for (auto [text, h] : {std::pair<const char*, float>{"UNISON", 22.5876f}, {"CV XPAND", 37.9419f}}) {
        auto* title = new widgets::Label(rack::math::Vec(0, 0), rack::math::Vec(box.size.x, h));
        title->text = text;
        title->fontSizePt = 10.5f;
        title->letterSpacing = 0.7f;
        title->colorRole = QZStyle::LABEL_TEXT;
        addChild(title);
    }

    const rack::math::Vec lcdPos(2.3995f, 15.5787f), lcdSize(25.6811f, 15.9173f);
    auto* lcd = new widgets::LCDBackground;
    lcd->setup(lcdPos.mult(k), lcdSize.mult(k));
    addChild(lcd);
    const float lineH = (lcdSize.y - 2.f) / 3.f;
    for (int i = 0; i < 3; ++i) {
        auto* l = widgets::PlotAreaLabel::create(
            rack::math::Vec(lcdPos.x + 1.f, lcdPos.y + 0.333f + i * lineH).mult(k),
            rack::math::Vec(lcdSize.x - 2.f, lineH).mult(k));
        l->centered = true;
        l->label = i == 0 ? "DISCONNECTED" : "";
        statusLabels[i] = l;
        addChild(l);
    }

    const float centre = box.size.x / 2.f / k;
    const float y0 = lcdPos.y + lcdSize.y + 15.f;
    // Every caption's whole box is 6.3547 mm high, its last 4 px below the baseline, which lies this far
    // below the top.
    const float baselineDepth = 6.3547f * k - 4.f;
    for (int cv = 0; cv < X::nCVs; ++cv) {
        const float x = cv == 0 ? centre - 7.f : centre + 7.f;
        addChild(
            rack::createInputCentered<widgets::Port>(rack::math::Vec(x, y0).mult(k), module, X::CV_0 + cv));
        addChild(widgets::Label::createWithBaselineBox(
            rack::math::Vec(x - 5.f, y0 - 11.f).mult(k), rack::math::Vec(10.f * k, baselineDepth),
            "CV " + std::to_string(cv + 1), 7.2f, QZStyle::OUTPUT_LABEL_TEXT));
        auto* backdrop = new widgets::OutputDecoration;
        backdrop->box.pos = rack::math::Vec(x - 5.3848f, y0 + 9.f).mult(k);
        backdrop->box.size = rack::math::Vec(10.7696f, 62.f).mult(k);
        backdrop->setup();
        addChild(backdrop);
        for (int j = 0; j < 4; ++j) {
            addChild(rack::createOutputCentered<widgets::Port>(
                rack::math::Vec(x, y0 + 19.f + 15.f * j).mult(k), module, X::FIRST_OUTPUT + 4 * cv + j));
            addChild(widgets::Label::createWithBaselineBox(
                rack::math::Vec(x - 5.f, y0 + 8.f + 15.f * j).mult(k),
                rack::math::Vec(10.f * k, baselineDepth), "VCO " + std::to_string(j + 1), 7.2f,
                QZStyle::OUTPUT_LABEL_TEXT));
        }
    }
    addLCDDisplays();
    resetStyleCouplingToModule();
}

void UnisonHelperCVExpanderWidget::step() {
    if (auto* m = dynamic_cast<UnisonHelperCVExpander*>(module))
        for (int i = 0; i < 3; ++i) refreshStatusLabel(statusLabels[i], m->statusLines[i], statusSeen[i]);
    QZModuleWidget::step();
}

}  // namespace vlk::brevoqz_rack::unisonhelper::ui
