#include "lfo/LFOWaveform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "BrevoPatch.h"

namespace vlk::brevoqz_rack::lfo::ui {

using style::QZStyle;
namespace {
void strokeLine(NVGcontext* vg, float x0, float y0, float x1, float y1, NVGcolor c, float width) {
    nvgBeginPath(vg);
    nvgMoveTo(vg, x0, y0);
    nvgLineTo(vg, x1, y1);
    nvgStrokeColor(vg, c);
    nvgStrokeWidth(vg, width);
    nvgStroke(vg);
}
}  // namespace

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
    module->refreshDisplayStorage();
    LFOStorage* S = module->displayLfoStorage;
    for (uint32_t i = 0; i < 13; ++i) {
        const Parameter& p = LFO::storageParam(S, i);
        if (p.scene_index >= 0 && p.scene_index < nScenePdata) tp[p.scene_index] = p.loadValue();
    }
    tp[S->trigmode.scene_index].i = 1;  // the preview always starts at the start phase
    for (int i = 0; i < LFO::nModulated; ++i) {
        const Parameter& p = LFO::storageParam(S, module->paramToStorageIndex[i]);
        if (p.valtype != valtype_float) continue;
        tp[p.scene_index].f += module->modAssist.shownAmount(i, 0) * (p.max_value.f - p.min_value.f);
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
    if (S->rate.isTempoSynced()) f *= module->storage->shownTempoSyncRatio();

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

}  // namespace vlk::brevoqz_rack::lfo::ui
