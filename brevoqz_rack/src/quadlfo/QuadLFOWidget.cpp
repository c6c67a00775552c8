#include "quadlfo/QuadLFOWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BrevoQZ.h"
#include "panel/LayoutEngine.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"
#include "widgets/PresetJogSelector.h"

namespace vlk::brevoqz_rack::quadlfo::ui {

using style::QZStyle;
namespace {
constexpr float k = widgets::pixelsPerMillimetre;
using Engine = layout::LayoutEngine<QuadLFOWidget, 0, -1>;

int modeOf(QuadLFO* m) {
    return modules::nearestInt(m->params[QuadLFO::INTERPLAY_MODE].getValue());
}

const char* check(bool on) {
    return on ? "\u2714" : "";
}
}  // namespace

std::string QuadLFOWidget::rateCaption(int i, modules::QZModule* m) {
    auto* lfo = dynamic_cast<QuadLFO*>(m);
    if (!lfo) return "ERR";
    if (!dynamic_cast<QuadLFO::RateQuantity*>(lfo->paramQuantities[i])) return "ERROR";
    static const char* names[5][4] = {{"RATE", "RATE", "RATE", "RATE"},
                                      {"RATE", "RATIO", "RATIO", "RATIO"},
                                      {"RATE", "AMP", "AMP", "AMP"},
                                      {"RATE", "PHASE", "PHASE", "PHASE"},
                                      {"RATE", "PHASE", "DEFORM", "AMP"}};
    const int mode = modeOf(lfo);
    return mode >= 0 && mode <= 4 ? names[mode][std::clamp(i, 0, 3)] : "FIXME";
}

std::string QuadLFOWidget::deformCaption(modules::QZModule* m) {
    auto* lfo = dynamic_cast<QuadLFO*>(m);
    if (!lfo) return "ERR";
    return modeOf(lfo) == QuadLFO::SPREAD ? "SPREAD" : "DEFORM";
}

std::string QuadLFOWidget::triggerCaption(int i, modules::QZModule* m) {
    auto* lfo = dynamic_cast<QuadLFO*>(m);
    if (!lfo) return "ERR";
    if (modeOf(lfo) == QuadLFO::INDEPENDENT) return "RESET";
    switch (i) {
        case 0:
            return "RESET";
        case 1:
            return lfo->clockProc.clockStyle.load() == 1 ? "BPM" : "CLOCK";
        case 2:
            return "FREEZE";
        default:
            return "REVERSE";
    }
}

QuadLFOWidget::QuadLFOWidget(M* module) {
    setModule(module);
    box.size = rack::math::Vec(width, height);
    addChild(new widgets::Background(box.size, "QUAD LFO", "other", "FourOuts"));
    layout::LayoutItem lcd;
    lcd.type = layout::LayoutItem::LCD_BACKGROUND;
    lcd.yMM = 31.61811f;
    Engine::layoutItem(this, lcd, "QUAD LFO");
    Engine::addModulationSection(this, M::MOD_INPUT_0, M::NUM_PARAMS, 14.f, 0.f);

    for (int i = 0; i < 4; ++i) {
        const float xc = 9.48f + 14.f * i;
        layout::LayoutItem rate, deform, trig;
        rate.type = deform.type = layout::LayoutItem::KNOB9;
        trig.type = layout::LayoutItem::INPUT_PORT;
        rate.label = "RATE";
        deform.label = "DEFORM";
        trig.label = "RESET";
        rate.id = M::RATE_0 + i;
        deform.id = M::DEFORM_0 + i;
        trig.id = M::TRIGGER_0 + i;
        rate.xMM = deform.xMM = trig.xMM = xc;
        rate.yMM = 39.f;
        deform.yMM = 55.f;
        trig.yMM = 71.f;
        rate.hasDynamicLabel = deform.hasDynamicLabel = trig.hasDynamicLabel = true;
        rate.dynamicLabelFunction = [i](modules::QZModule* m) { return rateCaption(i, m); };
        deform.dynamicLabelFunction = deformCaption;
        trig.dynamicLabelFunction = [i](modules::QZModule* m) { return triggerCaption(i, m); };
        Engine::layoutItem(this, rate, "QuadLFO");
        Engine::layoutItem(this, deform, "QuadLFO");
        Engine::layoutItem(this, trig, "QuadLFO");
    }

    auto* modeJog = new widgets::SteppedParamAsPresetJog;
    modeJog->module = module;
    modeJog->paramId = M::INTERPLAY_MODE;
    modeJog->box.pos = rack::math::Vec(12.08506f, 25.4082f);
    modeJog->box.size = rack::math::Vec(width - 24.17012f, 13.287402f);
    modeJog->setup();
    if (module) modeJog->initParamQuantity();
    addChild(modeJog);

    for (int i = 0; i < 4; ++i) {
        auto* picker = QuadWavePicker::create(rack::math::Vec(12.08506f + i * 38.95747f, 38.695602f),
                                              rack::math::Vec(38.95747f, 54.664963f), module, i);
        addChild(picker);
        const rack::math::Vec p = picker->box.pos, s = picker->box.size;
        const float strip = picker->labelHeight;
        auto* shape = rack::createParam<widgets::PlotAreaKnob>(p, module, M::SHAPE_0 + i);
        shape->box.size = rack::math::Vec(s.x, s.y - strip);
        addChild(shape);
        auto* range = rack::createParam<widgets::PlotAreaKnob>(rack::math::Vec(p.x, p.y + s.y - strip),
                                                               module, M::BIPOLAR_0 + i);
        range->box.size = rack::math::Vec(s.x, strip);
        addChild(range);
    }

    auto* backdrop = new widgets::OutputDecoration;
    backdrop->box.pos = rack::math::Vec(9.980314f, 311.37344f);
    backdrop->box.size = rack::math::Vec(160.03937f, 42.f);
    backdrop->setup();
    addChild(backdrop);
    for (int i = 0; i < 4; ++i) {
        const float xc = 9.48f + 14.f * i;
        addChild(rack::createOutputCentered<widgets::Port>(rack::math::Vec(xc * k, 114.5f * k), module,
                                                           M::OUTPUT_0 + i));
        // The caption's whole box is 18.763779 px high, its last 4 px below the baseline.
        addChild(widgets::Label::createWithBaselineBox(
            rack::math::Vec((xc - 7.f) * k, 307.68604f), rack::math::Vec(14.f * k, 18.763779f - 4.f),
            "LFO" + std::to_string(i + 1), 7.2f, QZStyle::OUTPUT_LABEL_TEXT));
    }
    addLCDDisplays();
    resetStyleCouplingToModule();
}

void QuadLFOWidget::polyMenu(rack::ui::Menu* menu, M* m) {
    if (!m) return;
    const int forced = m->forcePolyphony.load();
    menu->addChild(rack::createMenuLabel("Polyphony"));
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(
        rack::createMenuItem("Follow Trigger Input", check(forced == -1), [m] { m->forcePolyphony = -1; }));
    for (int n = 1; n <= 16; ++n)
        menu->addChild(
            rack::createMenuItem(std::to_string(n), check(forced == n), [m, n] { m->forcePolyphony = n; }));
}

void QuadLFOWidget::appendModuleSpecificMenu(rack::ui::Menu* menu) {
    auto* m = dynamic_cast<M*>(module);
    if (!m) return;
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createSubmenuItem("Polyphony", "", [m](rack::ui::Menu* sub) { polyMenu(sub, m); }));
    addClockMenu<M>(menu);
}

}  // namespace vlk::brevoqz_rack::quadlfo::ui
