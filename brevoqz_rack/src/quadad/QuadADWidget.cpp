#include "quadad/QuadADWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BrevoQZ.h"
#include "panel/LayoutEngine.h"
#include "widgets/DisplayControls.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::quadad::ui {

using style::QZStyle;
namespace {
constexpr float k = widgets::pixelsPerMillimetre;
using Engine = layout::LayoutEngine<QuadADWidget, 0, -1>;
}  // namespace

ADARCurveDraw::ADARCurveDraw(rack::math::Vec pos, rack::math::Vec size, QuadAD* m, int i)
    : module(m), index(i) {
    box.pos = pos;
    box.size = size;
    curveDrawWidget = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), size, [this](NVGcontext* vg) { drawCurve(vg); }, 1);
    addChild(curveDrawWidget);
    for (int key : {0, 4, 8, 12, 16, 20}) {
        widgets::DirtyHelper<QuadAD> h;
        h.module = m;
        h.param = index + key;
        h.useModulatedValue = key == 0 || key == 4;
        dirtyHelpers[key] = h;
    }
}

void ADARCurveDraw::step() {
    if (module) {
        for (auto& [key, h] : dirtyHelpers)
            if (h.dirty()) curveDrawWidget->dirty = true;
    }
    rack::widget::Widget::step();
}

std::vector<rack::math::Vec> ADARCurveDraw::curvePoints(QuadAD* module, float A, float D, bool digital,
                                                        int ca, int cd, bool ar, float W, float H) {
    std::vector<rack::math::Vec> pts;
    // Modulation takes the times past the knobs, where the envelope keeps its slowest rate; the
    // drawing, which steps the envelope through the whole curve, holds them there too (a modulated
    // attack of 2^18 s would step it for days).
    A = std::clamp(A, QuadAD::minTime, QuadAD::maxTime);
    D = std::clamp(D, QuadAD::minTime, QuadAD::maxTime);
    const double ta = std::pow(2.0, static_cast<double>(A)), td = std::pow(2.0, static_cast<double>(D));
    const float tg = ar ? static_cast<float>(ta + (ta + td) / 2) : 0.f;
    const double span = tg + (ar ? td : ta + td);
    const double sr = module->storage->sampleRate;
    const double N = sr * span / 8, G = sr * tg / 8;
    const int E = std::max(1, static_cast<int>(std::floor(N / (4 * W))));
    pts.push_back({0.738189f, H - 1.476378f});
    if (N > 0) {
        QuadAD::Envelope env(module->storage);
        env.startAttack(0.f, ca, digital, ar);
        for (int n = 0; n < N; ++n) {
            const float level = env.rampEnd;  // the previous block's target
            if (n % E == 0)
                pts.push_back({static_cast<float>((W - 1.476378f) * n / N + 0.738189f),
                               (1 - level) * (H - 1.476378f) + 0.738189f});
            // One evaluation per block: the ramp inside it is not plotted.
            env.rampIndex = QuadAD::blockSize;
            env.processScaledAD(A, D, ca, cd, ar && n < G);
        }
    }
    pts.push_back({1.5f * (W - 1.476378f), H - 1.476378f});
    return pts;
}

void ADARCurveDraw::drawCurve(NVGcontext* vg) {
    if (!module) return;
    const auto pts = curvePoints(
        module, dirtyHelpers[0].lastValue, dirtyHelpers[4].lastValue,
        dirtyHelpers[8]
            .lastValue<0.5f, static_cast<int>(dirtyHelpers[12].lastValue),
                       static_cast<int>(dirtyHelpers[16].lastValue), dirtyHelpers[20].lastValue> 0.5f,
        box.size.x, box.size.y);
    nvgBeginPath(vg);
    nvgMoveTo(vg, pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i) nvgLineTo(vg, pts[i].x, pts[i].y);
    nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_CURVE));
    nvgStrokeWidth(vg, 1.25f);
    nvgStroke(vg);
}

ThreeStateTriggerSwitch::ThreeStateTriggerSwitch() {
    box.size = rack::math::Vec(3.5f * k, 3.5f * k);
    bgDrawWidget = new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size,
                                                           [this](NVGcontext* vg) { drawBackground(vg); });
    addChild(bgDrawWidget);
    lightDrawWidget = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), box.size, [this](NVGcontext* vg) { drawLight(vg); }, 1);
    addChild(lightDrawWidget);
}

int ThreeStateTriggerSwitch::value() {
    auto* q = getParamQuantity();
    return q ? static_cast<int>(std::lround(q->getValue())) : 0;
}

void ThreeStateTriggerSwitch::onEnter(const EnterEvent& e) {
    hovered = true;
    bgDrawWidget->dirty = true;
    rack::app::ParamWidget::onEnter(e);
}

void ThreeStateTriggerSwitch::onLeave(const LeaveEvent& e) {
    hovered = false;
    bgDrawWidget->dirty = true;
    rack::app::ParamWidget::onLeave(e);
}

void ThreeStateTriggerSwitch::onChange(const ChangeEvent& e) {
    bgDrawWidget->dirty = true;
    lightDrawWidget->dirty = true;
    rack::app::Switch::onChange(e);
}

void ThreeStateTriggerSwitch::step() {
    if (rack::settings::haloBrightness != lastHaloBrightness) {
        lastHaloBrightness = rack::settings::haloBrightness;
        bgDrawWidget->dirty = true;
        lightDrawWidget->dirty = true;
    }
    rack::app::Switch::step();
}

void ThreeStateTriggerSwitch::drawBackground(NVGcontext* vg) {
    if (getParamQuantity() && value() != 0) return;
    NVGcolor fill = style()->getColor(QZStyle::POWER_UNLIT);
    if (hovered) {
        fill.r = std::min(1.f, fill.r * 1.2f);
        fill.g = std::min(1.f, fill.g * 1.2f);
        fill.b = std::min(1.f, fill.b * 1.2f);
    }
    nvgBeginPath(vg);
    nvgCircle(vg, box.size.x / 2, box.size.y / 2, radius);
    nvgFillColor(vg, fill);
    nvgFill(vg);
    nvgStrokeColor(vg, style()->getColor(QZStyle::PANEL_LINE));
    nvgStrokeWidth(vg, 0.75f);
    nvgStroke(vg);
}

void ThreeStateTriggerSwitch::drawLight(NVGcontext* vg) {
    const int v = value();
    if (v == 0) return;
    const float w = box.size.x, h = box.size.y, r = radius;
    nvgBeginPath(vg);
    if (v > 0) {
        nvgMoveTo(vg, w / 2 - r, h / 2 - 1.25f * r);
        nvgLineTo(vg, w / 2 + 1.25f * r, h / 2);
        nvgLineTo(vg, w / 2 - r, h / 2 + 1.25f * r);
    } else {
        nvgMoveTo(vg, w / 2 + r, h / 2 - 1.25f * r);
        nvgLineTo(vg, w / 2 - 1.25f * r, h / 2);
        nvgLineTo(vg, w / 2 + r, h / 2 + 1.25f * r);
    }
    nvgClosePath(vg);
    nvgFillColor(vg, style()->getColor(QZStyle::POWER_LIT));
    nvgFill(vg);
    nvgStrokeColor(vg, style()->getColor(QZStyle::PANEL_LINE));
    nvgStrokeWidth(vg, 0.75f);
    nvgStroke(vg);
}

namespace {
widgets::LCDBackground* findLCD(rack::widget::Widget* w) {
    for (auto* c : w->children) {
        if (auto* l = dynamic_cast<widgets::LCDBackground*>(c)) return l;
        if (auto* l = findLCD(c)) return l;
    }
    return nullptr;
}

std::string triggerCaption(int i, modules::QZModule* m) {
    return m && m->params[QuadAD::ADAR_0 + i].getValue() > 0.5f ? "GATE" : "TRIG";
}
}  // namespace

QuadADWidget::QuadADWidget(M* module) {
    setModule(module);
    box.size = rack::math::Vec(width, height);
    addChild(new widgets::Background(box.size, "QUAD AD", "other", "FourOuts"));
    addDisplay(module);
    for (int i = 0; i < 4; ++i) addChannel(module, i);
    Engine::addModulationSection(this, M::MOD_INPUT_0, M::NUM_PARAMS, 14.f, 0.f);
    addOutputs(module);
    addLCDDisplays();
    resetStyleCouplingToModule();
}

// The display: its grid and the four envelopes' curves.
void QuadADWidget::addDisplay(M* module) {
    layout::LayoutItem lcd;
    lcd.type = layout::LayoutItem::LCD_BACKGROUND;
    lcd.yMM = 31.61811f;
    Engine::layoutItem(this, lcd, "QUAD AD");

    if (auto* bg = findLCD(this)) {
        const rack::math::Vec p = bg->box.pos;
        const float w = bg->box.size.x, h = bg->box.size.y;
        lcdGrid = new widgets::BufferedDrawFunctionWidget(p, bg->box.size, [this, w, h](NVGcontext* vg) {
            nvgBeginPath(vg);
            for (int j = 1; j < 4; ++j) {
                nvgMoveTo(vg, w * j / 4, 1);
                nvgLineTo(vg, w * j / 4, h - 2);
            }
            nvgMoveTo(vg, 2, 14.76378f);
            nvgLineTo(vg, w - 2, 14.76378f);
            nvgMoveTo(vg, 2, h - 14.76378f);
            nvgLineTo(vg, w - 2, h - 14.76378f);
            nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_GRID));
            nvgStrokeWidth(vg, 0.75f);
            nvgStroke(vg);
        });
        addChild(lcdGrid);
        for (int i = 0; i < 4; ++i) {
            const rack::math::Vec pos(p.x + i * w / 4 + 1.476378f + 2.214567f,
                                      p.y + 14.76378f + 1.476378f + 2.214567f);
            const rack::math::Vec size(w / 4 - 2.952756f - 4.429134f, h - 29.52756f - 2.952756f - 4.429134f);
            addChild(new ADARCurveDraw(pos, size, module, i));
        }
    }
}

// One envelope's knobs, trigger input and link, and its switches on the display.
void QuadADWidget::addChannel(M* module, int i) {
    const float xc = 9.48f + 14.f * i;
    layout::LayoutItem attack, decay, trig;
    attack.type = decay.type = layout::LayoutItem::KNOB9;
    attack.label = "ATTACK";
    attack.id = M::ATTACK_0 + i;
    attack.xMM = decay.xMM = trig.xMM = xc;
    attack.yMM = 39.f;
    decay.label = "DECAY";
    decay.id = M::DECAY_0 + i;
    decay.yMM = 55.f;
    trig.type = layout::LayoutItem::INPUT_PORT;
    trig.label = "TRIG";
    trig.id = M::TRIGGER_0 + i;
    trig.yMM = 71.f;
    trig.hasDynamicLabel = true;
    trig.dynamicLabelFunction = [i](modules::QZModule* m) { return triggerCaption(i, m); };
    Engine::layoutItem(this, attack, "QUAD AD");
    Engine::layoutItem(this, decay, "QUAD AD");
    Engine::layoutItem(this, trig, "QUAD AD");

    addChild(rack::createParamCentered<ThreeStateTriggerSwitch>(rack::math::Vec((xc + 7.f) * k, 71.f * k),
                                                                module, M::LINK_0 + i));
    const float X = 12.0850601f + 38.9574699f * i;
    auto* adar = widgets::PlotAreaToggleClick::create(
        rack::math::Vec(X, 25.4082f), rack::math::Vec(38.95747f, 11.81102f), module, M::ADAR_0 + i);
    adar->align = 2;
    addChild(adar);
    auto* as = rack::createParam<widgets::CurveSwitch>(rack::math::Vec(X + 2.952756f, 81.938979f), module,
                                                       M::A_SHAPE_0 + i);
    as->box.size = rack::math::Vec(7.38189f, 7.38189f);
    as->lineType = 0;
    attackCurveSwitches[i] = as;
    addChild(as);
    auto* ds = rack::createParam<widgets::CurveSwitch>(
        rack::math::Vec(X + 38.9574699f - 10.3346462f, 81.938979f), module, M::D_SHAPE_0 + i);
    ds->box.size = rack::math::Vec(7.38189f, 7.38189f);
    ds->lineType = 3;
    decayCurveSwitches[i] = ds;
    addChild(ds);
    auto* mode =
        widgets::PlotAreaToggleClick::create(rack::math::Vec(X + 10.3346462f + 1.47637796f, 78.24803f),
                                             rack::math::Vec(15.33542f, 13.2874f), module, M::MODE_0 + i);
    mode->align = 2;
    mode->getDisplay = [](rack::engine::ParamQuantity* q) { return q->getValue() < 0.5f ? "DI" : "AN"; };
    addChild(mode);
}

// The four outputs with their sum switches and labels.
void QuadADWidget::addOutputs(M* module) {
    auto* backdrop = new widgets::OutputDecoration;
    backdrop->box.pos = rack::math::Vec(9.980314f, 311.3734f);
    backdrop->box.size = rack::math::Vec(160.0394f, 42.f);
    backdrop->setup();
    addChild(backdrop);
    for (int i = 0; i < 4; ++i) {
        const float xc = 9.48f + 14.f * i;
        addChild(rack::createOutputCentered<widgets::Port>(rack::math::Vec(xc * k, 114.5f * k), module,
                                                           M::OUTPUT_0 + i));
        if (i < 3) {
            // Sum 4 into output 1 has no control here: it would close the ring of sums.
            auto* s = new widgets::ActivateKnobSwitch;
            s->module = module;
            s->paramId = M::SUM_0 + i;
            s->initParamQuantity();
            s->box.pos = rack::math::Vec((xc + 7.f) * k, 114.5f * k).minus(s->box.size.div(2));
            addChild(s);
        }
        // The caption's whole box is 18.76378 px high, its last 4 px below the baseline.
        addChild(widgets::Label::createWithBaselineBox(
            rack::math::Vec((xc - 7.f) * k, 104.203f * k), rack::math::Vec(41.33858f, 18.76378f - 4.f),
            "ENV" + std::to_string(i + 1), 7.2f, QZStyle::OUTPUT_LABEL_TEXT));
    }
}

void QuadADWidget::step() {
    if (module) {
        for (int i = 0; i < 4; ++i) {
            auto* q = module->paramQuantities[M::MODE_0 + i];
            const int mode = q ? static_cast<int>(std::lround(q->getValue())) : 0;
            if (mode == lastModes[i]) continue;
            attackCurveSwitches[i]->setVisible(mode == 0);
            decayCurveSwitches[i]->setVisible(mode == 0);
            lastModes[i] = mode;
        }
    }
    widgets::QZModuleWidget::step();
}

void QuadADWidget::appendModuleSpecificMenu(rack::ui::Menu* menu) {
    auto* m = dynamic_cast<M*>(module);
    if (!m) return;
    const bool fromZero = m->attackFromZero.load();
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createMenuItem("Attack Starts from Zero", fromZero ? "\u2714" : "",
                                        [m] { m->attackFromZero.store(true); }));
    menu->addChild(rack::createMenuItem("Attack Starts from Current", fromZero ? "" : "\u2714",
                                        [m] { m->attackFromZero.store(false); }));
}

}  // namespace vlk::brevoqz_rack::quadad::ui
