#include "lfo/LFOWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "BrevoPatch.h"
#include "BrevoQZ.h"
#include "layout/LayoutEngine.h"
#include "widgets/NBarWidget.h"
#include "widgets/PanelDecorations.h"
#include "widgets/Port.h"

namespace vlk::brevoqz_rack::lfo::ui {

using style::QZStyle;
namespace {
constexpr float k = widgets::pixelsPerMillimetre;
using Engine = layout::LayoutEngine<LFOWidget, 0, -1>;

const char* check(bool on) {
    return on ? "\u2714" : "";
}
int nearest(float v) {
    return modules::nearestInt(v);
}

void strokeLine(NVGcontext* vg, float x0, float y0, float x1, float y1, NVGcolor c, float width) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, x0, y0);
    nvgLineTo(vg, x1, y1);
    nvgStrokeColor(vg, c);
    nvgStrokeWidth(vg, width);
    nvgStroke(vg);
}
}  // namespace

// ------------------------------------------------------------------------------------------------
// Shape picker

void LFOTypeWidget::setup() {
    bdw = new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size,
                                                  [this](NVGcontext* vg) { drawWidget(vg); });
    addChild(bdw);
}

void LFOTypeWidget::step() {
    auto* m = dynamic_cast<LFO*>(module);
    if (!m) return;
    const int s = LFO::engineShape(m->lfoStorage);
    if (s != lastShape) bdw->dirty = true;
    lastShape = s;
}

void LFOTypeWidget::onButton(const ButtonEvent& e) {
    auto* m = dynamic_cast<LFO*>(module);
    if (!m || e.action != GLFW_PRESS) return;
    rack::engine::ParamQuantity* q = m->paramQuantities[LFO::SHAPE];
    if (!q) return;
    const int c = static_cast<int>(std::floor(e.pos.x / (box.size.x * 0.125f)));
    const float newValue = static_cast<float>(c) / 9.f;
    auto* h = new rack::history::ParamChange;
    h->name = "change lfo shape";
    h->moduleId = m->id;
    h->paramId = LFO::SHAPE;
    h->oldValue = q->getValue();
    h->newValue = newValue;
    APP->history->push(h);
    q->setValue(newValue);
    bdw->dirty = true;
    e.consume(this);
}

void LFOTypeWidget::drawGlyph(NVGcontext* vg, int shape, float x, float w, float h, NVGcolor color) {
    static const float noise[9] = {0.5f, 0.1f, 0.8f, 0.3f, 0.95f, 0.2f, 0.6f, 0.05f, 0.7f};
    static const float steps[4] = {0.7f, 0.2f, 0.9f, 0.45f};
    static const float seq[4] = {0.8f, 0.55f, 0.3f, 0.05f};
    const float left = x + 0.2f * w, gw = 0.6f * w, top = 0.25f * h, gh = 0.5f * h;
    std::vector<std::pair<float, float>> pts;
    switch (shape) {
        case 0:
            pts.push_back({0.f, 0.5f});
            for (int i = 1; i <= 16; ++i)
                pts.push_back({i / 16.f, static_cast<float>(0.5 - 0.5 * std::sin(2 * M_PI * i / 16.0))});
            break;
        case 1:
            pts = {{0, 0.5f}, {0.25f, 0}, {0.75f, 1}, {1, 0.5f}};
            break;
        case 2:
            pts = {{0, 1}, {0, 0}, {0.5f, 0}, {0.5f, 1}, {1, 1}, {1, 0}};
            break;
        case 3:
            pts = {{0, 1}, {1, 0}, {1, 1}};
            break;
        case 4:
            pts.push_back({0.f, 0.5f});
            for (int i = 1; i <= 8; ++i) pts.push_back({i / 8.f, noise[i]});
            break;
        case 5:
        case 7:
            pts.push_back({0.f, shape == 5 ? 0.7f : 1.f});
            for (int j = 0; j < 4; ++j) {
                const float v = shape == 5 ? steps[j] : seq[j];
                pts.push_back({j / 4.f, v});
                pts.push_back({(j + 1) / 4.f, v});
            }
            break;
        default:
            pts = {{0, 1}, {0.15f, 0}, {0.35f, 0.4f}, {0.7f, 0.4f}, {1, 1}};
            break;
    }
    nvgBeginPath(vg);
    for (size_t i = 0; i < pts.size(); ++i) {
        const float px = left + pts[i].first * gw, py = top + pts[i].second * gh;
        if (i == 0)
            nvgMoveTo(vg, px, py);
        else
            nvgLineTo(vg, px, py);
    }
    nvgStrokeColor(vg, color);
    nvgStrokeWidth(vg, 1.f);
    nvgStroke(vg);
}

void LFOTypeWidget::drawWidget(NVGcontext* vg) {
    const float W = box.size.x, H = box.size.y, G = W * 0.125f;
    const NVGcolor N = style()->getColor(QZStyle::DISPLAY_TEXT);
    for (int i = 0; i < 8; ++i) {
        NVGcolor glyph = N;
        if (i == lastShape) {
            nvgBeginPath(vg);
            nvgRect(vg, i * G, 0, G, H);
            nvgFillColor(vg, N);
            nvgFill(vg);
            glyph = style()->getColor(QZStyle::DISPLAY_FILL);
        } else if (i >= 1) {
            strokeLine(vg, i * G, 0, i * G, H, N, 0.5f);
        }
        drawGlyph(vg, i, i * G, G, H, glyph);
    }
    strokeLine(vg, 0, H, W, H, N, 1.f);
}

// ------------------------------------------------------------------------------------------------
// Waveform preview

void LFOWaveform::setup() {
    bgDrawWidget =
        new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size, [](NVGcontext*) {});
    addChild(bgDrawWidget);
    lightDrawWidget = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), box.size,
        [this](NVGcontext* vg) {
            if (module) drawWaveform(vg);
        },
        1);
    addChild(lightDrawWidget);
    std::fill(std::begin(tp), std::end(tp), pdata{});
}

void LFOWaveform::onStyleChanged() {
    lightDrawWidget->dirty = true;
    bgDrawWidget->dirty = true;
}

void LFOWaveform::setupTP() {
    LFOStorage* S = module->displayLfoStorage;
    for (uint32_t i = 0; i < 13; ++i) {
        const Parameter& p = LFO::storageParam(S, i);
        if (p.scene_index >= 0 && p.scene_index < nScenePdata) tp[p.scene_index] = p.value;
    }
    tp[S->trigmode.scene_index].i = 1;  // the preview always starts at the start phase
    for (int i = 0; i < LFO::nModulated; ++i) {
        const Parameter& p = LFO::storageParam(S, module->paramToStorageIndex[i]);
        if (p.valtype != valtype_float) continue;
        tp[p.scene_index].f += module->modAssist.modAmounts[i][0] * (p.max_value.f - p.min_value.f);
    }
}

void LFOWaveform::step() {
    if (!module) return;
    LFOStorage* S = module->displayLfoStorage;
    for (uint32_t i = 0; i < 13; ++i) {
        const int id = LFO::storageParam(S, i).scene_index;
        tpPrior[id] = tp[id];
    }
    setupTP();
    bool same = S->deform.deform_type == lastDeformType;
    for (uint32_t i = 0; i < 13 && same; ++i) {
        const int id = LFO::storageParam(S, i).scene_index;
        same = std::memcmp(&tp[id], &tpPrior[id], sizeof(pdata)) == 0;
    }
    if (same) return;
    lastDeformType = S->deform.deform_type;
    lightDrawWidget->dirty = true;
    bgDrawWidget->dirty = true;
    const float q = module->params[LFO::UNIPOLAR].getValue() > 0.5f ? 0.f : -1.f;
    for (int i = 0; i < 16; ++i)
        if (auto* pq = module->paramQuantities[LFO::STEP_0 + i]) pq->minValue = q;
}

LFOWaveform::Traces LFOWaveform::computeTraces() {
    Traces t;
    setupTP();
    LFOStorage* S = module->displayLfoStorage;
    const float sr = module->storage->sampleRate;
    const float r = S->rate.value.f, d = S->delay.value.f, a = S->attack.value.f, h = S->hold.value.f,
                y = S->decay.value.f, z = S->release.value.f;
    const bool u = S->unipolar.value.b;
    float f = static_cast<float>(std::pow(2.0, static_cast<double>(r)));
    if (S->rate.temposync) f *= module->storage->tempoSyncRatio;

    auto src = std::make_unique<LFOModulationSource>();
    src->assign(module->storage, S, tp, nullptr, module->stepStorage.get(), module->msegStorage.get(),
                module->formulaStorage.get(), true);
    src->retriggerFromCurrent = !module->retriggerFromZero.load();
    src->smoothingFactor = module->onepoleFactor.load();
    src->attack();

    const float W = box.size.x;
    float T = std::pow(2.f, d) + std::pow(2.f, a) + std::pow(2.f, h) + std::pow(2.f, y) +
              std::min(std::pow(2.f, z), 4.f) + 0.5f;
    T = std::min(T, 50.f / f);
    const int n = std::max(static_cast<int>(T * sr * 0.125f), static_cast<int>(W));
    const int g = static_cast<int>(n / 1000.0) + 1;
    const float m = u ? 0.025f : 0.05f;
    auto Y = [m](double v) { return (m + (1 - v) * 0.5 * 0.9f) * 100; };
    const float D = m * 100 / n;
    auto &main = t.main, &raw = t.raw, &upper = t.upper, &lower = t.lower;
    t.unipolar = u;
    int countdown = -1;
    double prevMain = 0, prevRaw = 0;
    const float amp = S->magnitude.get_extended(S->magnitude.value.f);
    for (int i = 0; i < n; i += g) {
        double s0 = 0, s1 = 0, se = 0;
        float lo0 = 1e6f, hi0 = -1e6f, lo1 = 1e6f, hi1 = -1e6f;
        for (int b = 0; b < g; ++b) {
            src->process_block();
            const bool resting = src->envelopeStage == LFOModulationSource::lfoeg_stuck;
            if (countdown < 0) {
                if (resting) countdown = static_cast<int>(sr * 0.5f * 0.125f);
            } else if (countdown > 0) {
                --countdown;
            } else if (resting) {
                src->release();
            }
            const float o0 = src->get_output(0), o1 = src->get_output(1), e = src->envelopeLevel * amp;
            s0 += o0;
            s1 += o1;
            se += e;
            lo0 = std::min(lo0, o0);
            hi0 = std::max(hi0, o0);
            lo1 = std::min(lo1, o1);
            hi1 = std::max(hi1, o1);
        }
        const double A0 = s0 / g, A1 = s1 / g, AE = se / g;
        const float x = 100.f * i / n;
        auto span = [&](std::vector<rack::math::Vec>& trace, double p, float lo, float hi) {
            const float top = static_cast<float>(Y(hi)), bottom = static_cast<float>(Y(lo));
            if (p - bottom < top - p) {
                trace.push_back({x - D, top});
                trace.push_back({x + D, bottom});
            } else {
                trace.push_back({x - D, bottom});
                trace.push_back({x + D, top});
            }
        };
        if (i == 0) {
            main.push_back({x, static_cast<float>(Y(A0))});
            raw.push_back({x, static_cast<float>(Y(A1))});
        } else {
            span(main, prevMain, lo0, hi0);
            span(raw, prevRaw, lo1, hi1);
        }
        upper.push_back({x, static_cast<float>(Y(AE))});
        lower.push_back({x, static_cast<float>(Y(-AE))});
        prevMain = Y(A0);
        prevRaw = Y(A1);
    }
    src->completedModulation();
    return t;
}

void LFOWaveform::drawWaveform(NVGcontext* vg) {
    if (!module->processedOnce.load()) return;
    const Traces t = computeTraces();
    const bool u = t.unipolar;
    const float W = box.size.x, H = box.size.y;
    const float m = u ? 0.025f : 0.05f;
    auto Y = [m](double v) { return (m + (1 - v) * 0.5 * 0.9f) * 100; };
    const float sx = W / 100, sy = (u ? 2 * H : H) / 100;
    const NVGcolor curve = style()->getColor(QZStyle::DISPLAY_CURVE);
    auto stroke = [&](const std::vector<rack::math::Vec>& t, NVGcolor c, float width) {
        if (t.empty()) return;
        nvgBeginPath(vg);
        nvgMoveTo(vg, t[0].x * sx, t[0].y * sy);
        for (size_t i = 1; i < t.size(); ++i) nvgLineTo(vg, t[i].x * sx, t[i].y * sy);
        nvgStrokeColor(vg, c);
        nvgStrokeWidth(vg, width);
        nvgLineJoin(vg, NVG_ROUND);
        nvgLineCap(vg, NVG_BUTT);
        nvgStroke(vg);
    };
    stroke(t.upper, curve, 0.5f);
    if (!u) stroke(t.lower, curve, 0.5f);
    if (u) strokeLine(vg, 0, static_cast<float>(Y(0)) * sy, W, static_cast<float>(Y(0)) * sy, curve, 0.5f);
    stroke(t.main, curve, 1.25f);
    stroke(t.raw, nvgTransRGBAf(curve, 0.4f), 0.5f);
}

// ------------------------------------------------------------------------------------------------
// Step editor

void LFOStepWidget::TriggerSwitch::setup() {
    const rack::math::Vec size = box.size;
    bgDrawWidget =
        new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), size, [this](NVGcontext* vg) {
            const float w = box.size.x, h = box.size.y;
            const NVGcolor grid = style()->getColor(QZStyle::DISPLAY_GRID);
            nvgBeginPath(vg);
            nvgRect(vg, 0, 0, w, h);
            nvgStrokeColor(vg, grid);
            nvgStrokeWidth(vg, 0.75f);
            nvgStroke(vg);
            nvgFontFaceId(vg, style()->fontId(vg));
            nvgFontSize(vg, 9.6f);
            nvgFillColor(vg, grid);
            nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
            nvgText(vg, 0.5f, h / 2, "A", nullptr);
            nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
            nvgText(vg, w - 0.5f, h / 2, "B", nullptr);
        });
    addChild(bgDrawWidget);
    lightDrawWidget = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), size,
        [this](NVGcontext* vg) {
            auto* q = getParamQuantity();
            if (!q) return;
            const int v = nearest(q->getValue());
            const float w = box.size.x, h = box.size.y;
            nvgFontFaceId(vg, style()->fontId(vg));
            nvgFontSize(vg, 9.6f);
            nvgFillColor(vg, style()->getColor(QZStyle::DISPLAY_CURVE));
            if (v & 1) {
                nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_MIDDLE);
                nvgText(vg, 0.5f, h / 2, "A", nullptr);
            }
            if (v & 2) {
                nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_MIDDLE);
                nvgText(vg, w - 0.5f, h / 2, "B", nullptr);
            }
        },
        1);
    addChild(lightDrawWidget);
}

void LFOStepWidget::TriggerSwitch::onChange(const ChangeEvent& e) {
    bgDrawWidget->dirty = true;
    lightDrawWidget->dirty = true;
    PlotAreaKnob::onChange(e);
}

void LFOStepWidget::TriggerSwitch::onStyleChanged() {
    bgDrawWidget->dirty = true;
    lightDrawWidget->dirty = true;
}

void LFOStepWidget::JogPatternButton::setup() {
    drawWidget =
        new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size, [this](NVGcontext* vg) {
            const float w = box.size.x, h = box.size.y;
            nvgBeginPath(vg);
            nvgMoveTo(vg, 0.2f * w, h / 4 - 0.3f * w);
            nvgLineTo(vg, 0.8f * w, h / 4);
            nvgLineTo(vg, 0.2f * w, h / 4 + 0.3f * w);
            nvgClosePath(vg);
            nvgMoveTo(vg, 0.8f * w, 3 * h / 4 - 0.3f * w);
            nvgLineTo(vg, 0.2f * w, 3 * h / 4);
            nvgLineTo(vg, 0.8f * w, 3 * h / 4 + 0.3f * w);
            nvgClosePath(vg);
            nvgFillColor(vg, style()->getColor(QZStyle::DISPLAY_CURVE));
            nvgFill(vg);
        });
    addChild(drawWidget);
}

void LFOStepWidget::JogPatternButton::onButton(const ButtonEvent& e) {
    if (!module || e.action != GLFW_PRESS) return;
    float values[16], trigs[16];
    for (int i = 0; i < 16; ++i) {
        values[i] = module->paramQuantities[LFO::STEP_0 + i]->getValue();
        trigs[i] = module->paramQuantities[LFO::STEP_TRIGGER_0 + i]->getValue();
    }
    const int d = e.pos.y > box.size.y / 2 ? -1 : 1;
    for (int i = 0; i < 16; ++i) {
        module->paramQuantities[LFO::STEP_0 + (i + d + 16) % 16]->setValue(values[i]);
        module->paramQuantities[LFO::STEP_TRIGGER_0 + (i + d + 16) % 16]->setValue(trigs[i]);
    }
    e.consume(this);
}

void LFOStepWidget::onStyleChanged() {
    bgDrawWidget->dirty = true;
    lightDrawWidget->dirty = true;
}

void LFOStepWidget::setup() {
    const float W = box.size.x, H = box.size.y;
    const float b = (W - 15.f - 5.905512f) / 16.f, barH = H - 17.716536f;
    bgDrawWidget =
        new widgets::BufferedDrawFunctionWidget(rack::math::Vec(0, 0), box.size, [](NVGcontext*) {});
    addChild(bgDrawWidget);
    lightDrawWidget = new widgets::BufferedDrawFunctionWidgetOnLayer(
        rack::math::Vec(0, 0), box.size, [](NVGcontext*) {}, 1);
    addChild(lightDrawWidget);

    auto* jog = new JogPatternButton;
    jog->box = rack::math::Rect(2.f, 14.76378f, 11.f, barH);
    jog->module = module;
    jog->setup();
    addChild(jog);
    for (int half = 0; half < 2; ++half) {
        auto* s = new rack::app::Switch;
        s->momentary = true;
        s->box = rack::math::Rect(2.f, 14.76378f + half * barH / 2, 11.f, barH / 2);
        s->module = module;
        s->paramId = half == 0 ? LFO::ROTATE_RIGHT : LFO::ROTATE_LEFT;
        s->initParamQuantity();
        paramWidgets.push_back(s);
    }
    auto* bars = widgets::NBarWidget<16>::create(rack::math::Vec(15.f, 14.76378f),
                                                 rack::math::Vec(16 * b, barH), module, LFO::STEP_0);
    bars->isActive = [](modules::QZModule* m, int i) {
        return m->params[LFO::LAST_LOOP_POINT].getValue() > static_cast<float>(i);
    };
    bars->makeAdditionalMenu = [this](widgets::NBarWidget<16>*, rack::ui::Menu* menu) {
        makeAdditionalLFOPresetMenu(menu);
    };
    addChild(bars);
    for (int i = 0; i < 16; ++i) {
        auto* knob = new widgets::PlotAreaKnob;
        knob->box = rack::math::Rect(15.f + i * b, 14.76378f, b, barH);
        knob->module = module;
        knob->paramId = LFO::STEP_0 + i;
        knob->initParamQuantity();
        paramWidgets.push_back(knob);
    }
    for (int i = 0; i < 16; ++i) {
        auto* t = new TriggerSwitch;
        t->box = rack::math::Rect(15.f + i * b, 2.952756f, b, 11.811024f);
        t->module = module;
        t->paramId = LFO::STEP_TRIGGER_0 + i;
        t->initParamQuantity();
        t->setup();
        paramWidgets.push_back(t);
    }
}

void LFOStepWidget::makeAdditionalLFOPresetMenu(rack::ui::Menu* menu) {
    if (!module) return;
    LFO* m = module;
    auto write = [m](auto valueOf) {
        for (int i = 0; i < 16; ++i) m->paramQuantities[LFO::STEP_0 + i]->setValue(valueOf(i));
    };
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createMenuLabel("Presets"));
    menu->addChild(
        rack::createMenuItem("Positive Saw", "", [write] { write([](int i) { return i / 15.f; }); }));
    menu->addChild(rack::createMenuItem("Bipolar Saw", "",
                                        [write] { write([](int i) { return 2 * (i / 15.f) - 1; }); }));
    menu->addChild(rack::createMenuItem("Triangle", "", [m] {
        for (int n = 0; n < 16; ++n) {
            float s = 2.f * n / 15.f - 0.033333335f;
            if (s > 1) s = (2 - s) + 0.06666667f;
            m->paramQuantities[LFO::STEP_0 + (n + 4) % 16]->setValue(1 - 2 * s);
        }
    }));
    menu->addChild(rack::createMenuItem("All Zeroes", "", [write] { write([](int) { return 0.f; }); }));
    menu->addChild(rack::createMenuItem("Random", "", [write] {
        write([](int) { return 2 * static_cast<float>(std::rand() / 2147483648.0) - 1; });
    }));
}

// ------------------------------------------------------------------------------------------------
// Panel

namespace {
struct StepEditorSwitcher : rack::widget::Widget {
    LFOWidget* lfoWidget = nullptr;
    void step() override { lfoWidget->showStepEditorIfStepSeq(); }
};

std::string shapeIsStepSeq(modules::QZModule* m, const char* stepText, const char* otherText) {
    auto* l = dynamic_cast<LFO*>(m);
    if (!l) return stepText;
    return LFO::engineShape(l->lfoStorage) == lt_stepseq ? stepText : otherText;
}
}  // namespace

LFOWidget::LFOWidget(M* module) {
    setModule(module);
    box.size = rack::math::Vec(width, height);
    addChild(new widgets::Background(box.size, "LFO x EG", "other", "EGLFO"));
    const char* knobLabels[4] = {"RATE", "PHASE", "DEFORM", "AMP"};
    for (int c = 0; c < 4; ++c) {
        layout::LayoutItem item;
        item.type = layout::LayoutItem::KNOB9;
        item.label = knobLabels[c];
        item.id = c;
        item.xMM = 9.48f + 13.78f * c;
        item.yMM = 71.f;
        if (c == 1) {
            item.hasDynamicLabel = true;
            item.dynamicLabelFunction = [](modules::QZModule* m) -> std::string {
                auto* q = m ? m->paramQuantities[M::PHASE] : nullptr;
                return q ? rack::string::uppercase(q->getLabel()) : "PHASE";
            };
        }
        Engine::layoutItem(this, item, "LFO");
    }
    Engine::layoutItem(this, layout::LayoutItem::createGrouplabel("WAVEFORM", 9.48f, 71.f, 4, 13.78f), "LFO");
    const char* sliderLabels[6] = {"D", "A", "H", "D", "S", "R"};
    for (int i = 0; i < 6; ++i) {
        layout::LayoutItem item;
        item.type = layout::LayoutItem::SLIDER_19;
        item.label = sliderLabels[i];
        item.id = M::E_DELAY + i;
        item.xMM = 62.13f + 6.5f * i;
        item.yMM = 75.75f;
        Engine::layoutItem(this, item, "LFO");
    }
    auto* env = new widgets::GroupLabel;
    env->box = rack::math::Rect(172.38191f, 180.85629f, 118.11024f, 13.2874f);
    env->text = "ENVELOPE";
    env->setup();
    addChild(env);

    const char* inputLabels[4] = {"GATE", "GATEENV", "CLOCK", "PHASE"};
    for (int c = 0; c < 4; ++c) {
        const float x = 9.48f + 13.78f * c;
        addChild(rack::createInputCentered<widgets::Port>(rack::math::Vec(x * k, 114.5f * k), module, c));
        auto* l = widgets::Label::createWithBaselineBox(rack::math::Vec((x - 6.89f) * k, 307.68604f),
                                                        rack::math::Vec(40.68898f, 14.76378f), inputLabels[c],
                                                        7.2f, QZStyle::LABEL_TEXT);
        if (c == M::CLOCK && module) {
            l->module = module;
            l->hasDynamicText = true;
            l->dynamicText = [](modules::QZModule* m) -> std::string {
                auto* lfo = dynamic_cast<M*>(m);
                return lfo && lfo->clockProc.clockStyle.load() != 0 ? "BPM" : "CLOCK";
            };
        }
        addChild(l);
    }

    auto* lcd = new widgets::LCDBackground;
    lcd->setup(rack::math::Vec(12.08506f, 25.4082f), rack::math::Vec(275.8299f, 151.75716f));
    if (!module) {
        lcd->noModuleText = "LFO x EG";
        lcd->noModuleSize = 30;
    }
    addChild(lcd);

    auto* picker = new LFOTypeWidget;
    picker->box = rack::math::Rect(15.f, 28.36095f, 270.f, 17.71654f);
    picker->module = module;
    picker->paramId = M::TYPE_SWITCH;
    picker->initParamQuantity();
    picker->setup();
    addChild(picker);

    const float wy = 46.0775f, wh = 177.16536f - 46.0775f - 17.71654f;
    waveform = new LFOWaveform;
    waveform->module = module;
    waveform->box = rack::math::Rect(15.f, wy, 270.f, wh);
    waveform->setup();
    addChild(waveform);

    stepEditor = new LFOStepWidget;
    stepEditor->module = module;
    stepEditor->box = waveform->box;
    stepEditor->setup();
    addChild(stepEditor);
    stepEditor->hide();
    stepEditorPresetMenu = [this](rack::ui::Menu* menu) { stepEditor->makeAdditionalLFOPresetMenu(menu); };
    for (auto* w : stepEditor->paramWidgets) {
        w->box.pos = w->box.pos.plus(stepEditor->box.pos);
        addChild(w);
        w->hide();
        stepEditorParamWidgets.push_back(w);
    }
    auto* switcher = new StepEditorSwitcher;
    switcher->lfoWidget = this;
    switcher->box =
        rack::math::Rect(stepEditor->box.pos.plus(stepEditor->box.size.div(2)), rack::math::Vec(0, 0));
    addChild(switcher);

    const float ly = wy + wh - 1.47638f;
    addChild(widgets::PlotAreaSwitch::create(rack::math::Vec(15.f, ly), rack::math::Vec(22.f, 14.76378f),
                                             "UNI", module, M::UNIPOLAR));
    startControl = widgets::LabeledPlotAreaControl::create(
        rack::math::Vec(40.f, ly), rack::math::Vec(42.f, 14.76378f), "START", module, M::FIRST_LOOP_POINT);
    addChild(startControl);
    startControl->hide();
    endControl = widgets::LabeledPlotAreaControl::create(
        rack::math::Vec(85.f, ly), rack::math::Vec(35.f, 14.76378f), "END", module, M::LAST_LOOP_POINT);
    addChild(endControl);
    endControl->hide();

    auto* backdrop = new widgets::OutputDecoration;
    backdrop->box = rack::math::Rect(172.99606f, 269.61261f, 116.88189f, 84.f);
    backdrop->setup();
    addChild(backdrop);
    const int lowerOutputs[3] = {M::OUTPUT_WAVE, M::OUTPUT_ENV, M::OUTPUT_MIX};
    const char* lowerLabels[3] = {"LFO", "EG", "LFOxEG"};
    const int upperOutputs[3] = {M::OUTPUT_TRIG_A, M::OUTPUT_TRIG_B, M::OUTPUT_EOC};
    const char* upperLabels[3] = {"TRIGA", "TRIGB", "EOC"};
    for (int j = 0; j < 3; ++j) {
        const float x = 9.48f + 13.78f * (4 + j);
        addChild(rack::createOutputCentered<widgets::Port>(rack::math::Vec(x * k, 114.5f * k), module,
                                                           lowerOutputs[j]));
        addChild(widgets::Label::createWithBaselineBox(rack::math::Vec((x - 6.89f) * k, 307.68604f),
                                                       rack::math::Vec(40.68898f, 14.76378f), lowerLabels[j],
                                                       7.2f, QZStyle::OUTPUT_LABEL_TEXT));
        addChild(rack::createOutputCentered<widgets::Port>(rack::math::Vec(x * k, 295.74805f), module,
                                                           upperOutputs[j]));
        auto* l = widgets::Label::createWithBaselineBox(rack::math::Vec((x - 6.89f) * k, 266.22049f),
                                                        rack::math::Vec(40.68898f, 14.76378f), upperLabels[j],
                                                        7.2f, QZStyle::OUTPUT_LABEL_TEXT);
        if (j < 2 && module) {
            l->module = module;
            l->hasDynamicText = true;
            l->dynamicText = j == 0 ? [](modules::QZModule* m) { return shapeIsStepSeq(m, "TRIGA", "EOSEG"); }
                                    : [](modules::QZModule* m) { return shapeIsStepSeq(m, "TRIGB", "EOEG"); };
        }
        addChild(l);
    }
    Engine::addModulationSection(this, M::MOD_INPUT_0, M::NUM_PARAMS, 13.78f, 0.f);
    addLCDDisplays();
    resetStyleCouplingToModule();
}

void LFOWidget::showStepEditorIfStepSeq() {
    auto* m = dynamic_cast<M*>(module);
    if (!m) return;
    const int s = M::engineShape(m->lfoStorage);
    if (s == lastShape) return;
    lastShape = s;
    const bool q = s == lt_stepseq;
    if (waveform) waveform->setVisible(!q);
    if (stepEditor && startControl && endControl) {
        stepEditor->setVisible(q);
        startControl->setVisible(q);
        endControl->setVisible(q);
    }
    for (auto* w : stepEditorParamWidgets) w->setVisible(q);
}

void LFOWidget::step() {
    showStepEditorIfStepSeq();
    widgets::QZModuleWidget::step();
}

void LFOWidget::polyMenu(rack::ui::Menu* menu, M* m) {
    if (!m || !m->paramQuantities[M::POLYPHONY]) return;
    menu->addChild(rack::createMenuLabel("Polyphony"));
    menu->addChild(new rack::ui::MenuSeparator);
    auto* bq = m->paramQuantities[M::TRIGGER_BROADCAST];
    const auto d = static_cast<uint8_t>(nearest(bq->getValue()));
    menu->addChild(rack::createMenuItem("Trigger Sets Polyphony If Connected", check(d == 0),
                                        [bq, d] { bq->setValue(d != 0 ? 0.f : 1.f); }));
    menu->addChild(rack::createMenuItem("No Trig or Trig Chan 1 Triggers All", check(d == 1),
                                        [bq] { bq->setValue(1.f); }));
    menu->addChild(new rack::ui::MenuSeparator);
    auto* pq = m->paramQuantities[M::POLYPHONY];
    const int current = nearest(pq->getValue());
    for (int n = 1; n <= 16; ++n)
        menu->addChild(rack::createMenuItem(std::to_string(n), check(n == current),
                                            [pq, n] { pq->setValue(static_cast<float>(n)); }));
}

void LFOWidget::smoothingMenu(rack::ui::Menu* menu, M* m) {
    if (!m) return;
    const float f = m->onepoleFactor.load();
    const std::pair<const char*, float> items[4] = {
        {"None", 0.f}, {"Low", 0.75f}, {"Medium", 0.85f}, {"High", 0.95f}};
    for (const auto& [name, factor] : items) {
        const float v = factor;
        menu->addChild(
            rack::createMenuItem(name, check(std::fabs(v - f) < 0.01f), [m, v] { m->onepoleFactor = v; }));
    }
}

void LFOWidget::appendModuleSpecificMenu(rack::ui::Menu* menu) {
    auto* m = dynamic_cast<M*>(module);
    if (!m) return;
    auto toggle = [m](const char* name, int id, bool marked) {
        auto* q = m->paramQuantities[id];
        return rack::createMenuItem(name, check(marked),
                                    [q] { q->setValue(q->getValue() > 0.5f ? 0.f : 1.f); });
    };
    menu->addChild(new rack::ui::MenuSeparator);
    auto* typeQ = m->paramQuantities[M::TYPE_SWITCH];
    menu->addChild(
        rack::createSubmenuItem("Type", typeQ->getDisplayValueString(), [typeQ](rack::ui::Menu* sub) {
            auto* sq = dynamic_cast<rack::engine::SwitchQuantity*>(typeQ);
            const int current = nearest(typeQ->getValue());
            for (int v = 0; v < 8; ++v)
                sub->addChild(rack::createMenuItem(sq ? sq->labels[v] : std::to_string(v),
                                                   check(v == current),
                                                   [typeQ, v] { typeQ->setValue(static_cast<float>(v)); }));
        }));
    menu->addChild(rack::createSubmenuItem("Step Sequencer", "", [this, m](rack::ui::Menu* sub) {
        auto rotate = [m](int offset) {
            float values[16], trigs[16];
            for (int i = 0; i < 16; ++i) {
                values[i] = m->params[M::STEP_0 + i].getValue();
                trigs[i] = m->params[M::STEP_TRIGGER_0 + i].getValue();
            }
            for (int i = 0; i < 16; ++i) {
                m->params[M::STEP_0 + i].setValue(values[(i + offset + 16) % 16]);
                m->params[M::STEP_TRIGGER_0 + i].setValue(trigs[(i + offset + 16) % 16]);
            }
        };
        sub->addChild(rack::createMenuItem("Rotate Steps Left", "", [rotate] { rotate(1); }));
        sub->addChild(rack::createMenuItem("Rotate Steps Right", "", [rotate] { rotate(-1); }));
        if (stepEditorPresetMenu) stepEditorPresetMenu(sub);
    }));
    const int shape = std::clamp(M::engineShape(m->lfoStorage), 0, n_lfo_types - 1);
    const int N = lt_num_deforms[shape];
    if (N > 0) {
        menu->addChild(new rack::ui::MenuSeparator);
        auto* dq = m->paramQuantities[M::DEFORM_TYPE];
        const int current = nearest(dq->getValue());
        for (int n = 1; n <= N; ++n)
            menu->addChild(rack::createMenuItem("Deform Type " + std::to_string(n), check(n - 1 == current),
                                                [dq, n] { dq->setValue(static_cast<float>(n - 1)); }));
    }
    menu->addChild(new rack::ui::MenuSeparator);
    menu->addChild(rack::createSubmenuItem("Polyphony", "", [m](rack::ui::Menu* sub) { polyMenu(sub, m); }));
    const bool fromZero = m->retriggerFromZero.load();
    menu->addChild(rack::createMenuItem("Envelope Triggers from Zero", check(fromZero),
                                        [m] { m->retriggerFromZero = !m->retriggerFromZero.load(); }));
    auto* smoothing = rack::createSubmenuItem("Envelope Smoothing", "",
                                              [m](rack::ui::Menu* sub) { smoothingMenu(sub, m); });
    smoothing->disabled = fromZero;
    menu->addChild(smoothing);
    menu->addChild(
        toggle("Random Phase on Attack", M::RANDOM_PHASE, m->params[M::RANDOM_PHASE].getValue() > 0.5f));
    menu->addChild(toggle("Scale LFO and EG Outputs by Amp", M::SCALE_RAW_OUTPUTS,
                          m->params[M::SCALE_RAW_OUTPUTS].getValue() > 0.5f));
    menu->addChild(toggle("Set EG Output to Zero if Gate Absent", M::ENVELOPE_WITHOUT_GATE,
                          m->params[M::ENVELOPE_WITHOUT_GATE].getValue() < 0.5f));
    menu->addChild(toggle("Rack Randomization Changes Shape", M::RANDOMIZE_SHAPE,
                          m->params[M::RANDOMIZE_SHAPE].getValue() > 0.5f));
    addClockMenu<M>(menu);
    const int t = nearest(m->paramQuantities[M::WHICH_TEMPOSYNC]->getValue());
    const int b0 = t & 1, b1 = (t >> 1) & 1;
    auto setSync = [m](int value) {
        m->paramQuantities[M::WHICH_TEMPOSYNC]->setValue(static_cast<float>(value));
        if (m->inputs[M::CLOCK].getChannels() > 0) m->activateTempoSync();
    };
    menu->addChild(rack::createMenuItem("Temposync LFO Rate", check(b0),
                                        [setSync, b0, b1] { setSync((1 - b0) + 2 * b1); }));
    menu->addChild(rack::createMenuItem("Temposync Env Rates", check(b1),
                                        [setSync, b0, b1] { setSync(b0 + 2 * (1 - b1)); }));
}

}  // namespace vlk::brevoqz_rack::lfo::ui

namespace {
struct RegisterLFO {
    RegisterLFO() {
        using namespace vlk::brevoqz_rack;
        modelBrevoLFO = rack::createModel<lfo::LFO, widgets::WithFaceplate<lfo::ui::LFOWidget>>("BrevoQZLFO");
    }
} registerLFO;
}  // namespace
