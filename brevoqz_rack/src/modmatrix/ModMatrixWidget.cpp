#include "modmatrix/ModMatrixWidget.h"

#include <string>

#include "BrevoQZ.h"
#include "panel/LayoutEngine.h"
#include "widgets/Buttons.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::modmatrix::ui {

namespace {
constexpr float k = widgets::pixelsPerMillimetre;
using Engine = layout::LayoutEngine<ModMatrixWidget, 0, -1>;
using style::QZStyle;
}  // namespace

MatrixDisplay* MatrixDisplay::create(rack::math::Vec pos, rack::math::Vec size, ModMatrix* module) {
    auto* d = new MatrixDisplay;
    d->box = rack::math::Rect(pos, size);
    d->module = module;
    d->bdw = new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), size,
                                                     [d](NVGcontext* vg) { d->drawWidget(vg); });
    d->addChild(d->bdw);
    return d;
}

void MatrixDisplay::step() {
    if (module) {
        bool changed = false;
        auto update = [&changed](auto& copy, auto now) {
            if (copy != now) {
                copy = now;
                changed = true;
            }
        };
        for (int m = 0; m < ModMatrix::nModulators; ++m) {
            update(inputConnected[m], module->inputs[ModMatrix::MODULATOR_0 + m].getChannels() > 0);
            if (m == 0)
                for (int t = 0; t < ModMatrix::nTargets; ++t)
                    update(outputConnected[t], module->targetPatched[t].load(std::memory_order_relaxed));
            for (int t = 0; t < ModMatrix::nTargets; ++t)
                update(depths[m][t], module->params[ModMatrix::depthParamId(t, m)].getValue());
        }
        if (changed) bdw->dirty = true;
    }
    rack::widget::Widget::step();
}

void MatrixDisplay::onStyleChanged() {
    if (bdw) bdw->dirty = true;
}

void MatrixDisplay::drawWidget(NVGcontext* vg) {
    if (!module) return;
    const float w = box.size.x, h = box.size.y;
    const float g = w / 9.f, f = h / 5.f;
    const auto& s = style();
    const NVGcolor lit = s->getColor(QZStyle::DISPLAY_TEXT);
    const NVGcolor dim = s->getColor(QZStyle::DISPLAY_GRID);

    nvgFontFaceId(vg, s->fontIdBold(vg));
    nvgFontSize(vg, 7.2f * 96.f / 72.f);
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    for (int t = 0; t < ModMatrix::nTargets; ++t) {
        nvgFillColor(vg, outputConnected[t] ? lit : dim);
        nvgText(vg, (t + 1.5f) * g, 0.5f * f, std::to_string(t + 1).c_str(), nullptr);
    }
    for (int m = 0; m < ModMatrix::nModulators; ++m) {
        nvgFillColor(vg, inputConnected[m] ? lit : dim);
        nvgText(vg, 0.5f * g, (m + 1.5f) * f, std::to_string(m + 1).c_str(), nullptr);
    }

    for (int m = 0; m < ModMatrix::nModulators; ++m) {
        for (int t = 0; t < ModMatrix::nTargets; ++t) {
            const float y = (m + 1) * f, x = (t + 1.5f) * g;
            if (inputConnected[m] && outputConnected[t]) {
                const float d = depths[m][t];
                nvgBeginPath(vg);
                if (d == 0.f)
                    nvgRect(vg, x - 0.25f, y, 0.5f, f);
                else if (d > 0.f)
                    nvgRect(vg, x, y, g * d / 2, f);
                else
                    nvgRect(vg, x + g * d / 2, y, -g * d / 2, f);
                nvgFillColor(vg, lit);
                nvgFill(vg);
            }
            nvgBeginPath(vg);
            nvgRect(vg, (t + 1) * g, y, g, f);
            nvgStrokeColor(vg, dim);
            nvgStrokeWidth(vg, 0.5f);
            nvgStroke(vg);
        }
    }
}

ModMatrixWidget::ModMatrixWidget(ModMatrix* module) {
    setModule(module);
    box.size = rack::math::Vec(width, height);
    addChild(new widgets::Background(box.size, "MOD MATRIX", "other", "Matrix"));

    for (int t = 0; t < ModMatrix::nTargets; ++t) {
        layout::LayoutItem item;
        item.type = layout::LayoutItem::KNOB9;
        item.label = std::to_string(t + 1);
        item.id = ModMatrix::TARGET_0 + t;
        item.xMM = 9.48f + 14.f * (t % 4);
        item.yMM = t < 4 ? 38.5f : 56.5f;
        Engine::layoutItem(this, item, "Mixer");
    }

    auto* lcd = new widgets::LCDBackground;
    lcd->setup(rack::math::Vec(12.085f, 25.408f), rack::math::Vec(155.830f, 64.651f));
    if (!module) {
        lcd->noModuleText = "Mod Matrix";
        lcd->noModuleSize = 30;
    }
    addChild(lcd);
    addChild(MatrixDisplay::create(rack::math::Vec(15.0378f, 28.3610f), rack::math::Vec(146.9716f, 55.7926f),
                                   module));

    // The section's standard row sits at 100.16 mm; here the modulators' jacks are at 85.82 mm.
    Engine::addModulationSection(this, ModMatrix::MODULATOR_0, ModMatrix::NUM_PARAMS, 14.f, 85.82f - 100.16f);

    auto* backdrop = new widgets::OutputDecoration;
    backdrop->box.pos = rack::math::Vec(9.9803f, 269.0309f);
    backdrop->box.size = rack::math::Vec(160.0394f, 84.f);
    backdrop->setup();
    addChild(backdrop);
    for (int t = 0; t < ModMatrix::nTargets; ++t) {
        const int column = t % 4, row = t / 4;
        const float x = 9.48f + 14.f * column, y = 114.5f - 14.34f * (1 - row);
        addChild(rack::createOutputCentered<widgets::Port>(rack::math::Vec(x * k, y * k), module,
                                                           ModMatrix::MODULATED_TARGET_0 + t));
        // The caption's whole box is 6.3547 mm high, its last 4 px below the baseline.
        addChild(widgets::Label::createWithBaselineBox(
            rack::math::Vec((x - 7.f) * k, (104.203f - 14.34f * (1 - row)) * k),
            rack::math::Vec(14.f * k, 6.3547f * k - 4.f), std::to_string(t + 1), 7.2f,
            QZStyle::OUTPUT_LABEL_TEXT));
    }
    addLCDDisplays();
    resetStyleCouplingToModule();
}

}  // namespace vlk::brevoqz_rack::modmatrix::ui
