#include "egxvca/EGxVCAWidget.h"

#include <cmath>

#include "egxvca/EGxVCA.h"
#include "panel/LayoutEngine.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"
#include "panel/PanelHelpers.h"

namespace vlk::brevoqz_rack::egxvca::ui {

namespace {
using M = EGxVCA;
using layout::LayoutItem;
using style::QZStyle;
constexpr float k = widgets::pixelsPerMillimetre;

bool dahdOf(modules::QZModule* m) {
    auto* e = dynamic_cast<M*>(m);
    return e && e->paramQuantities[M::MODE] && M::roundedByte(e->paramQuantities[M::MODE]->getValue()) != 0;
}

std::string eocCaption(modules::QZModule* m) {
    static const char* const names[] = {"EOC", "SOC", "SOA", "SOH", "SOD", "SOS", "SOR", "ALL"};
    auto* e = dynamic_cast<M*>(m);
    const uint8_t v = e ? M::roundedByte(e->params[M::EOC_BEHAVIOR].getValue()) : 0;
    return v < 8 ? names[v] : "EOC";
}

std::string sliderCaption(modules::QZModule* m, int i) {
    static const char* const adsr[] = {"A", "D", "S", "R"};
    static const char* const dahd[] = {"D", "A", "H", "D"};
    if (i < 0 || i > 3) return "ERR";
    return dahdOf(m) ? dahd[i] : adsr[i];
}
}  // namespace

int EGxVCAWidget::modulatorParamId(int id, int i) {
    return M::depthParamId(id, i);
}

EGxVCAWidget::EGxVCAWidget(EGxVCA* module) {
    using Engine = layout::LayoutEngine<EGxVCAWidget, 0, M::CLOCK_IN>;
    setModule(module);
    modeWatch.module = curveWatch.module = module;
    modeWatch.param = M::MODE;
    curveWatch.param = M::CURVE;
    box.size = rack::math::Vec(180, 380);
    addChild(new widgets::Background(box.size, "EG x VCA", "fx", "BlankNoDisplay"));

    LayoutItem eoc = widgets::placedItem(LayoutItem::OUTPUT_PORT, "EOC", M::EOC, 37.48f, 71.f);
    eoc.hasDynamicLabel = true;
    eoc.dynamicLabelFunction = eocCaption;
    LayoutItem gate = widgets::placedItem(LayoutItem::INPUT_PORT, "GATE", M::GATE, 9.48f, 71.f);
    gate.hasDynamicLabel = true;
    gate.dynamicLabelFunction = [](modules::QZModule* m) { return std::string(dahdOf(m) ? "TRIG" : "GATE"); };
    const LayoutItem items[] = {
        widgets::placedItem(LayoutItem::KNOB12, "LEVEL", M::LEVEL, 51.48f, 47.f),
        widgets::placedItem(LayoutItem::KNOB9, "PAN", M::PAN, 37.48f, 39.f),
        widgets::placedItem(LayoutItem::KNOB9, "RESP", M::LIN_EXP, 37.48f, 55.f),
        eoc,
        gate,
        widgets::placedItem(LayoutItem::INPUT_PORT, "CLOCK", M::CLOCK_IN, 23.48f, 71.f),
        widgets::placedItem(LayoutItem::OUTPUT_PORT, "ENV", M::ENVELOPE, 51.48f, 71.f),
        widgets::placedItem(LayoutItem::LCD_BACKGROUND, "", -1, -1.f, 31.618111f),
    };
    for (const LayoutItem& i : items) Engine::layoutItem(this, i, "EGxVCA");
    const char* sliderLabels[] = {"A", "D", "S", "R"};
    for (int i = 0; i < 4; ++i) {
        LayoutItem s =
            widgets::placedItem(LayoutItem::SLIDER_25, sliderLabels[i], M::ATTACK + i, 5.98f + 7.f * i, 47.f);
        s.hasDynamicLabel = true;
        s.dynamicLabelFunction = [i](modules::QZModule* m) { return sliderCaption(m, i); };
        Engine::layoutItem(this, s, "EGxVCA");
    }

    if (widgets::LCDBackground* lcd = widgets::findLCDBackground(this)) {
        const float x = lcd->box.pos.x, y = lcd->box.pos.y, w = lcd->box.size.x, h = lcd->box.size.y;
        overlay = new widgets::BufferedDrawFunctionWidget(
            lcd->box.pos, lcd->box.size, [this, w, h](NVGcontext* vg) {
                nvgBeginPath(vg);
                nvgMoveTo(vg, 2, 5 * k);
                nvgLineTo(vg, w - 2, 5 * k);
                nvgMoveTo(vg, 0.615f * w + k, 5 * k);
                nvgLineTo(vg, 0.615f * w + k, h - k);
                nvgStrokeWidth(vg, 0.75f);
                nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_GRID));
                nvgStroke(vg);
            });
        addChild(overlay);
        // Three toggles along the title row: the mode on the left, the curve kind centred in the last
        // quarter, and the time range right-aligned in the quarter before it. A time-range box at five
        // eighths of the width would end its text on the middle of the curve kind's, over it, and
        // take the clicks on the left half of the curve kind's text: it ends where that box begins.
        const rack::math::Vec toggle(w / 4, 5 * k);
        const struct {
            int id;
            float x;
            int align;
        } toggles[] = {{M::CURVE, x + w - w / 4 - 1.5f * k, 2},
                       {M::FAST_OR_SLOW, x + w / 2 - 1.5f * k, 1},
                       {M::MODE, x + 1.5f * k, 0}};
        for (const auto& t : toggles) {
            auto* c = widgets::PlotAreaToggleClick::create(rack::math::Vec(t.x, y - 0.5f * k), toggle, module,
                                                           t.id);
            c->align = t.align;
            addChild(c);
        }
        for (int i = 0; i < 3; ++i) {
            auto* s = rack::createParam<widgets::CurveSwitch>(
                rack::math::Vec(x + 0.42f * w - 6.25f * k + 4.5f * k * i, y + k), module,
                M::ATTACK_CURVE + i);
            s->box.size = rack::math::Vec(3 * k, 3 * k);
            s->lineType = i == 0 ? 0 : 3;
            curveSwitches[i] = s;
            addChild(s);
        }
        addChild(new EnvCurveWidget(rack::math::Vec(x + k, y + 6 * k),
                                    rack::math::Vec(0.615f * w - k, h - 7.5f * k), module));
        addChild(new ResponseMeterWidget(rack::math::Vec(x + 0.615f * w + 2 * k, y + 6 * k),
                                         rack::math::Vec(0.385f * w - 4 * k, h - 7.5f * k), module));
    }

    Engine::addModulationSection(this, M::MOD_INPUT, M::SHOW_MOD_1, 14.f, 0.f);
    Engine::createLeftRightInputLabels(this, "LEFT", "RIGHT");
    widgets::addBottomStereoRow(this, module, M::INPUT_L, M::INPUT_R, M::OUTPUT_L, M::OUTPUT_R);
    addLCDDisplays();
    resetStyleCouplingToModule();
}

void EGxVCAWidget::updateCurveSwitches() {
    const bool digital = curveWatch.lastValue < 0.5f;
    const bool adsr = M::roundedByte(modeWatch.lastValue) == 0;
    for (int i = 0; i < 3; ++i)
        if (curveSwitches[i]) curveSwitches[i]->setVisible(digital && (i != 1 || adsr));
}

void EGxVCAWidget::step() {
    if (module) {
        const bool modeChanged = modeWatch.dirty();
        if (curveWatch.dirty() || modeChanged) updateCurveSwitches();
    }
    QZModuleWidget::step();
}

void EGxVCAWidget::selectModulator(int n) {
    widgets::toggleModulationButton(this, M::SHOW_MOD_1, n);
}

void EGxVCAWidget::appendModuleSpecificMenu(rack::ui::Menu* menu) {
    if (!module) return;
    menu->addChild(new rack::ui::MenuSeparator);
    addClockMenu<EGxVCA>(menu);
    menu->addChild(new rack::ui::MenuSeparator);
    addSelectionMenu(menu, module->paramQuantities[M::ATTACK_FROM],
                     {{"Attack from Zero", 0}, {"Attack from Current (Legato)", 1}});
    menu->addChild(new rack::ui::MenuSeparator);
    addSelectionMenu(menu, module->paramQuantities[M::PAN_LAW],
                     {{"Stereo Pan: Balance", 0}, {"Stereo Pan: True Panning", 1}});
    menu->addChild(new rack::ui::MenuSeparator);
    rack::engine::ParamQuantity* eoc = module->paramQuantities[M::EOC_BEHAVIOR];
    menu->addChild(rack::createSubmenuItem("EOC Trigger Point", "",
                                           [eoc](rack::ui::Menu* sub) { addSelectionMenu(sub, eoc); }));
}

// ---- the envelope curve

EnvCurveWidget::EnvCurveWidget(rack::math::Vec pos, rack::math::Vec size, EGxVCA* m) : module(m) {
    box.pos = pos;
    box.size = size;
    bdw = new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), size, [](NVGcontext*) {});
    addChild(bdw);
    bdwLayer = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), size, [this](NVGcontext* vg) { drawCurve(vg); }, 1);
    addChild(bdwLayer);
    for (int id : {M::ATTACK, M::DECAY, M::SUSTAIN, M::RELEASE})
        watched[id] = widgets::DirtyHelper<EGxVCA>{m, 0.f, id, true};
    for (int id : {M::ATTACK_CURVE, M::DECAY_CURVE, M::RELEASE_CURVE, M::CURVE, M::MODE, M::FAST_OR_SLOW})
        watched[id] = widgets::DirtyHelper<EGxVCA>{m, 0.f, id, false};
}

void EnvCurveWidget::onStyleChanged() {
    bdw->dirty = true;
    bdwLayer->dirty = true;
}

void EnvCurveWidget::step() {
    bool any = false;
    for (auto& [id, w] : watched) any = w.dirty() || any;
    if (any) onStyleChanged();
    Widget::step();
}

template <class Env>
std::vector<rack::math::Vec> EnvCurveWidget::curvePoints(float W) {
    constexpr bool isDAHD =
        std::is_same_v<Env, M::DAHD<M::TenSeconds>> || std::is_same_v<Env, M::DAHD<M::TwoMinutes>>;
    const float w = box.size.x, h = box.size.y;
    std::vector<rack::math::Vec> points{{0, h - 2}};
    // Normalised times: attack, decay, release (ADSR) or delay, attack, hold, decay (DAHD).
    std::vector<float> v =
        isDAHD
            ? std::vector<float>{cached(M::ATTACK), cached(M::DECAY), cached(M::SUSTAIN), cached(M::RELEASE)}
            : std::vector<float>{cached(M::ATTACK), cached(M::DECAY), cached(M::RELEASE)};
    auto log2Sum = [&] {
        float s = 0.f;
        for (float x : v) s += x * W - 8.f;
        return s;
    };
    // Very long settings are drawn shortened, every time halved until the sum fits.
    for (int guard = 0; log2Sum() > 9.f && guard < 100; ++guard)
        for (float& x : v) x -= 1.f / W;
    auto seconds = [&](float x) { return std::exp2(x * W - 8.f); };
    float T = 0.f, gateTime = 0.f;
    if constexpr (isDAHD) {
        for (float x : v) T += seconds(x);
    } else {
        T = std::max(0.25f, (seconds(v[0]) + seconds(v[1]) + seconds(v[2])) * 1.33f);
        gateTime = T - seconds(v[2]);
    }
    const float sr = module->storage->sampleRate;
    const int B = static_cast<int>(std::min(T * sr / 8.f, 4.0e6f));
    if (B <= 0) return points;
    const int d = std::max(1, static_cast<int>(B / (4 * w)));
    const int gateOff = static_cast<int>(gateTime * sr / 8.f);

    Env env(module->storage);
    const bool digital = cached(M::CURVE) < 0.5f;
    const int ac = M::roundedByte(cached(M::ATTACK_CURVE)), dc = M::roundedByte(cached(M::DECAY_CURVE)),
              rc = M::roundedByte(cached(M::RELEASE_CURVE));
    if constexpr (isDAHD)
        env.startAttack(0.f, ac, digital, v[0]);
    else
        env.startAttack(0.f, ac, digital);
    for (int i = 0; i < B; ++i) {
        for (int s = 0; s < 8; ++s) {
            if constexpr (isDAHD)
                env.process(v[0], v[1], v[2], v[3], ac, dc, rc, false);
            else
                env.process(v[0], v[1], cached(M::SUSTAIN), v[2], ac, dc, rc, i < gateOff);
        }
        if (i % d == 0) points.emplace_back(w * i / B, 2 + (h - 4) * (1 - env.level));
    }
    points.emplace_back(w, h - 2);
    return points;
}

std::vector<rack::math::Vec> EnvCurveWidget::curvePoints() {
    if (!module) return {};
    const bool dahd = M::roundedByte(cached(M::MODE)) != 0,
               slow = M::roundedByte(cached(M::FAST_OR_SLOW)) != 0;
    if (!dahd && !slow) return curvePoints<M::ADSR<M::TenSeconds>>(M::TenSeconds::span);
    if (!dahd) return curvePoints<M::ADSR<M::TwoMinutes>>(M::TwoMinutes::span);
    if (!slow) return curvePoints<M::DAHD<M::TenSeconds>>(M::TenSeconds::span);
    return curvePoints<M::DAHD<M::TwoMinutes>>(M::TwoMinutes::span);
}

void EnvCurveWidget::drawCurve(NVGcontext* vg) {
    const std::vector<rack::math::Vec> points = curvePoints();
    if (points.empty()) return;
    nvgBeginPath(vg);
    nvgMoveTo(vg, points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i) nvgLineTo(vg, points[i].x, points[i].y);
    nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_CURVE));
    nvgStrokeWidth(vg, 1.25f);
    nvgStroke(vg);
}

// ---- the response meter

ResponseMeterWidget::ResponseMeterWidget(rack::math::Vec pos, rack::math::Vec size, EGxVCA* m) : module(m) {
    box.pos = pos;
    box.size = size;
    bdw = new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), size, [](NVGcontext*) {});
    addChild(bdw);
    bdwLayer = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), size, [this](NVGcontext* vg) { drawMeter(vg); }, 1);
    addChild(bdwLayer);
}

void ResponseMeterWidget::onStyleChanged() {
    bdw->dirty = true;
    bdwLayer->dirty = true;
}

void ResponseMeterWidget::step() {
    if (module) {
        bool changed = false;
        const auto n = static_cast<float>(module->nChannels.load(std::memory_order_relaxed));
        if (n != channels) changed = true;
        channels = n;
        for (int i = 0; i < 16; ++i) {
            const float v = module->envelopeSnapshot[i].load(std::memory_order_relaxed);
            if (v != values[i]) changed = true;
            values[i] = v;
        }
        if (changed) onStyleChanged();
    }
    Widget::step();
}

void ResponseMeterWidget::drawMeter(NVGcontext* vg) {
    const int n = static_cast<int>(channels);
    if (n <= 0) return;
    const float w = box.size.x, H = box.size.y - 2;
    const NVGcolor c7 = style()->getColor(QZStyle::DISPLAY_CURVE);
    for (int i = 0; i < n && i < 16; ++i) {
        const float v = values[i], x = i * w / n;
        nvgBeginPath(vg);
        nvgRect(vg, x, (1 - v) * H, w / n, v * H);
        nvgFillPaint(
            vg, nvgLinearGradient(vg, 0, (1 - v) * H, 0, H, nvgTransRGBAf(c7, 0.5f), nvgTransRGBAf(c7, 0.f)));
        nvgFill(vg);
        nvgStrokeWidth(vg, 1);
        nvgStrokeColor(vg, style()->getColor(QZStyle::DISPLAY_GRID));
        nvgStroke(vg);
        nvgBeginPath(vg);
        nvgMoveTo(vg, x, (1 - v) * H);
        nvgLineTo(vg, (i + 1) * w / n, (1 - v) * H);
        nvgStrokeColor(vg, c7);
        nvgStrokeWidth(vg, 1.25f);
        nvgStroke(vg);
    }
}

}  // namespace vlk::brevoqz_rack::egxvca::ui
