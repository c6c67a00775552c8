// Mimoran's panel: the faceplate, the controls, the screen and the context menu.
#include "plugin.hpp"
#include "common/Finite.hpp"
#include "recorders/Mimoran.hpp"
#include "recorders/MimoranWidgets.hpp"
#include "common/Settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace recorders {

using copperlad::finiteOr0;

namespace {

float mm(float v) {
    return v * shapeui::kPxPerMm;
}

NVGcolor faded(NVGcolor c, float alpha) {
    return nvgTransRGBAf(c, alpha);
}

void fill(NVGcontext* vg, NVGcolor c) {
    nvgFillColor(vg, shapeui::screenColor(c));
    nvgFill(vg);
}

void stroke(NVGcontext* vg, NVGcolor c, float widthMm) {
    nvgStrokeColor(vg, shapeui::screenColor(c));
    nvgStrokeWidth(vg, mm(widthMm));
    nvgStroke(vg);
}

const NVGcolor kBlue = nvgRGB(95, 180, 255);
const NVGcolor kWhite = nvgRGB(255, 255, 255);
const NVGcolor kPink = nvgRGB(255, 95, 149);
const NVGcolor kLightPink = nvgRGB(255, 228, 238);
const NVGcolor kLight = nvgRGB(230, 232, 235);

void demoSequence(MimoranSnapshot& s) {
    static const float values[16] = {0.f,       0.25f,     7 / 12.f, 10 / 12.f, 1.f,   7 / 12.f,
                                     0.25f,     5 / 12.f,  0.f,      -1 / 6.f,  0.25f, 7 / 12.f,
                                     14 / 12.f, 10 / 12.f, 7 / 12.f, 5 / 12.f};
    s.sequence.length = 16;
    for (int i = 0; i < 16; ++i) {
        s.sequence.values[static_cast<size_t>(i)] = values[i];
        s.sequence.durations[static_cast<size_t>(i)] = 0.125f;
    }
    recorders::resetMatchingSet(s.sequence);
    s.playStep = 9;
    s.editStep = 4;
    s.activeLength = 16;
}

/** The range the values need: 10 % padding, at least 1 V wide. */
void neededRange(const float* values, int count, float& lo, float& hi) {
    float mn = INFINITY, mx = -INFINITY;
    for (int i = 0; i < count; ++i)
        if (std::isfinite(values[i])) mn = std::min(mn, values[i]), mx = std::max(mx, values[i]);
    if (!(mn <= mx)) {
        lo = -0.5f, hi = 0.5f;
        return;
    }
    const float pad = (mx - mn) * 0.1f;
    lo = mn - pad, hi = mx + pad;
    if (hi - lo < 1.f) {
        const float c = (mn + mx) / 2.f;
        lo = c - 0.5f, hi = c + 0.5f;
    }
}

std::string valueText(float v, int editMode) {
    v = finiteOr0(v);
    if (editMode != 0) {
        char text[24];
        recorders::noteName(v, text, sizeof text);
        return text;
    }
    return rack::string::f("%+.3fV", v);
}

}  // namespace

MimoranDisplay* createMimoranDisplay(rack::math::Vec position, MimoranView* view) {
    auto* d = new MimoranDisplay;
    d->box.pos = position;
    d->radius = 0.6f;
    d->view = view;
    return d;
}

/** Where everything sits on the screen this frame: what is shown, its vertical range, the
 * columns, the expander channels and runs, and the rows under the plot. */
struct MimoranDisplay::Layout {
    float W = 0.f, H = 0.f;
    bool rec = false;
    int N = 0, F = 0, n = 0, P = 0, e = 0, A = 0;  // count, first event, shown, page, edit, active
    const float* shown = nullptr;
    float lo = 0.f, hi = 1.f;
    int E = 0;  // expander rows
    std::array<int, 64> channelOf{};
    struct Span {
        int expander, first, last;
    };
    std::array<Span, 16> spans{};
    int spanCount = 0;
    std::array<bool, 64> spanned{};
    float Hp = 0.f, T = 0.f, B = 0.f, B2 = 0.f;
    bool trigRow = false;
    float Wp = 0.f, pitch = 0.f, bar = 0.f, x0 = 0.f, base = 0.f;

    float y(float v) const {
        const float vv = finiteOr0(v);
        return T + (hi - std::clamp(vv, lo, hi)) * Hp / (hi - lo);
    }
    float xOf(int i) const { return x0 + (i + 0.5f) * pitch; }
    void barRect(NVGcontext* vg, int i, float v) const {
        float top = std::min(y(v), y(base)), bottom = std::max(y(v), y(base));
        if (bottom - top < mm(0.35f)) {
            const float c = y(v);
            top = c - mm(0.175f), bottom = c + mm(0.175f);
        }
        nvgRect(vg, xOf(i) - bar / 2.f, top, bar, bottom - top);
    }
};

void MimoranDisplay::drawScreen(NVGcontext* vg) {
    takeSnapshot();
    const double now = rack::system::getTime();
    const float flash = loopFlash(now);
    Layout L;
    L.W = box.size.x;
    L.H = box.size.y;
    chooseShown(L);
    chooseRange(L);
    placeRows(L);
    placeColumns(L);

    nvgSave(vg);
    drawPlot(vg, L);
    nvgRestore(vg);

    auto font = shapeui::loadFont();
    if (!font) return;
    nvgFontFaceId(vg, font->handle);
    drawStepLabels(vg, L);
    drawSpanBrackets(vg, L);
    drawStatusLine(vg, L);
    drawStepLine(vg, L, now);
    drawFooter(vg, L, now, flash);
    drawAlert(vg, L, now);
}

void MimoranDisplay::takeSnapshot() {
    if (view) {
        view->readSnapshot(snapshot);
    } else if (!demoBuilt) {
        demoSequence(snapshot);
        demoBuilt = true;
    }
}

float MimoranDisplay::loopFlash(double now) {
    loopWatch.see(snapshot.loopCount, now);
    if (snapshot.loopValueCount <= 0) return 0.f;
    const double a = loopWatch.age(now);
    if (a >= 0.0 && a < 1.0) return a <= 0.7 ? 1.f : static_cast<float>((1.0 - a) / 0.3);
    return 0.f;
}

void MimoranDisplay::chooseShown(Layout& L) const {
    const MimoranSnapshot& s = snapshot;
    L.rec = s.recording;
    if (L.rec) {
        L.N = std::max(s.eventCount, 0);
        L.F = s.eventFirst;
        L.n = std::clamp(s.eventShown, 0, 64);
        L.shown = s.eventValues.data();
        return;
    }
    L.N = std::min(s.sequence.length, 256);
    if (L.N <= 0) {
        L.N = 0;
        L.n = 0;
    } else {
        L.e = std::clamp(s.editStep, 0, L.N - 1);
        L.P = L.N <= 64 ? 0 : (L.e / 64) * 64;
        L.n = std::min(L.N - L.P, 64);
    }
    L.shown = s.sequence.values.data() + L.P;
    L.A = s.activeLength >= 1 && s.activeLength <= L.N ? s.activeLength : L.N;
}

void MimoranDisplay::chooseRange(Layout& L) {
    float lo, hi;
    if (L.rec) {
        neededRange(L.shown, L.n, lo, hi);
        scaleValid = false;
    } else if (view && view->fixedScale(lo, hi)) {
        scaleValid = false;
    } else {
        float nlo, nhi;
        neededRange(snapshot.sequence.values.data(), L.N, nlo, nhi);
        const float width = nhi - nlo;
        if (!(scaleValid && scaleHigh >= nhi && scaleLow <= nlo &&
              scaleHigh - scaleLow <= 2.250225f * width)) {
            const float c = (nlo + nhi) / 2.f;
            scaleLow = c - 0.75f * width;
            scaleHigh = c + 0.75f * width;
        }
        scaleValid = true;
        lo = scaleLow, hi = scaleHigh;
    }
    if (!(hi > lo)) hi = lo + 1.f;
    L.lo = lo;
    L.hi = hi;
}

void MimoranDisplay::placeRows(Layout& L) const {
    const MimoranSnapshot& s = snapshot;
    L.channelOf.fill(-1);
    L.E = std::clamp(s.slotRows, 0, 8);
    L.Hp = L.H - mm(19.5f);
    L.T = mm(11.5f);
    if (!L.rec) {
        for (int c = 0; c < L.E * 8; ++c) {
            const int step = s.slotSteps[static_cast<size_t>(c)];
            if (step >= L.P && step < L.P + L.n) L.channelOf[static_cast<size_t>(step - L.P)] = c;
        }
    }
    // Runs of four or more steps bound to one expander get a bracket instead of their labels.
    if (!L.rec && L.E >= 2 && L.n > 0) {
        int i = 0;
        while (i < L.n) {
            const int c = L.channelOf[static_cast<size_t>(i)];
            int j = i + 1;
            if (c >= 0)
                while (j < L.n && L.channelOf[static_cast<size_t>(j)] >= 0 &&
                       L.channelOf[static_cast<size_t>(j)] / 8 == c / 8)
                    ++j;
            if (c >= 0 && j - i >= 4 && L.spanCount < 16) {
                L.spans[static_cast<size_t>(L.spanCount++)] = {c / 8, i, j - 1};
                for (int k = i; k < j; ++k) L.spanned[static_cast<size_t>(k)] = true;
            }
            i = j;
        }
    }
    if (L.spanCount > 0) L.Hp -= mm(4.8f);
    L.trigRow = !L.rec && L.N > 0 && s.sequence.trigRow;
    if (L.trigRow) L.Hp -= mm(2.2f);
    L.B = L.T + L.Hp;
    L.B2 = L.trigRow ? L.B + mm(2.2f) : L.B;
}

void MimoranDisplay::placeColumns(Layout& L) const {
    L.Wp = L.W - mm(4.f);
    const int columns = L.N == 0 ? 1 : std::min(L.N, 64);
    L.pitch = std::min(L.Wp / columns, mm(7.f));
    L.bar = 0.7f * L.pitch;
    L.x0 = mm(2.f) + (L.Wp - columns * L.pitch) / 2.f;
    L.base = L.lo <= 0.f && 0.f <= L.hi ? 0.f : (L.lo > 0.f ? L.lo : L.hi);
}

void MimoranDisplay::drawPlot(NVGcontext* vg, const Layout& L) const {
    const MimoranSnapshot& s = snapshot;
    const StepSequence& seq = s.sequence;
    if (!L.rec && L.N > 0 && s.editMode == 2) {
        nvgBeginPath(vg);
        for (int k = 0; k < std::min(seq.setSize, 512); ++k) {
            const float v = seq.set[static_cast<size_t>(k)];
            if (v < L.lo || v > L.hi) continue;
            nvgMoveTo(vg, mm(2.f), L.y(v));
            nvgLineTo(vg, L.W - mm(2.f), L.y(v));
        }
        stroke(vg, nvgRGB(29, 34, 39), 0.15f);
    }
    if (L.n > 0 && L.lo < 0.f && 0.f < L.hi) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, mm(2.f), L.y(0.f));
        nvgLineTo(vg, L.W - mm(2.f), L.y(0.f));
        stroke(vg, nvgRGB(58, 65, 72), 0.15f);
    }
    if (L.rec)
        drawEvents(vg, L);
    else if (L.N > 0)
        drawSteps(vg, L);
    else
        drawEmptyPlot(vg, L);
}

void MimoranDisplay::drawEvents(NVGcontext* vg, const Layout& L) const {
    // The events of the loop being recorded are drawn lighter.
    const int R = std::max(std::min(snapshot.recLoop, L.N), 0);
    const int S = R <= L.F ? L.N - R : 0;
    for (int inside = 0; inside < 2; ++inside) {
        nvgBeginPath(vg);
        for (int i = 0; i < L.n; ++i) {
            const int k = L.F + i;
            if ((k >= S && k < S + R) == (inside == 1)) L.barRect(vg, i, L.shown[i]);
        }
        fill(vg, inside ? kLightPink : kPink);
    }
}

void MimoranDisplay::drawSteps(NVGcontext* vg, const Layout& L) const {
    const int P = L.P, e = L.e, A = L.A;
    for (int beyond = 0; beyond < 2; ++beyond) {
        nvgBeginPath(vg);
        for (int i = 0; i < L.n; ++i)
            if (P + i != e && L.channelOf[static_cast<size_t>(i)] < 0 && (P + i >= A) == (beyond == 1))
                L.barRect(vg, i, L.shown[i]);
        fill(vg, beyond ? faded(kBlue, 0.3f) : kBlue);
    }
    if (e >= P && e < P + L.n && L.channelOf[static_cast<size_t>(e - P)] < 0) {
        nvgBeginPath(vg);
        L.barRect(vg, e - P, L.shown[e - P]);
        fill(vg, e >= A ? faded(kWhite, 0.45f) : kWhite);
    }
    for (int i = 0; i < L.n; ++i) {
        const int c = L.channelOf[static_cast<size_t>(i)];
        if (c < 0) continue;
        nvgBeginPath(vg);
        L.barRect(vg, i, L.shown[i]);
        fill(vg, P + i >= A ? faded(chick::color(c % 8), 0.45f) : chick::color(c % 8));
    }
    if (L.trigRow) drawTriggerRow(vg, L);
    drawMarkers(vg, L);
}

void MimoranDisplay::drawTriggerRow(NVGcontext* vg, const Layout& L) const {
    const float r = L.bar > mm(8.f / 3.f) ? mm(0.8f) : 0.3f * L.bar;
    for (int i = 0; i < L.n; ++i) {
        const int p = L.P + i;
        NVGcolor c = p == L.e ? kWhite : kBlue;
        if (p >= L.A) c = faded(c, p == L.e ? 0.45f : 0.3f);
        nvgBeginPath(vg);
        if (snapshot.sequence.trigOff[static_cast<size_t>(p)] == 0) {
            nvgCircle(vg, L.xOf(i), L.B + mm(1.1f), r);
            fill(vg, c);
        } else {
            nvgCircle(vg, L.xOf(i), L.B + mm(1.1f), std::max(r - mm(0.1f), 0.5f));
            stroke(vg, c, 0.2f);
        }
    }
}

void MimoranDisplay::drawMarkers(NVGcontext* vg, const Layout& L) const {
    const int playStep = snapshot.playStep;
    const float y0 = L.spanCount > 0 ? L.B2 + mm(4.9f) : (L.trigRow ? L.B + mm(2.3f) : L.B + mm(0.6f));
    const float bar = L.bar;
    if (L.e >= L.P && L.e < L.P + L.n) {
        const float cx = L.xOf(L.e - L.P);
        nvgBeginPath(vg);
        if (playStep == L.e) {
            // The edit marker leaves a gap for the play marker on the same step.
            if (bar > mm(2.6f)) {
                const float piece = bar / 2.f - mm(1.3f);
                nvgRect(vg, cx - bar / 2.f, y0 + mm(0.7f), piece, mm(0.5f));
                nvgRect(vg, cx + mm(1.3f), y0 + mm(0.7f), piece, mm(0.5f));
            }
        } else {
            nvgRect(vg, cx - bar / 2.f, y0 + mm(0.7f), bar, mm(0.5f));
        }
        fill(vg, kWhite);
    }
    if (playStep >= L.P && playStep < L.P + L.n) {
        const float cx = L.xOf(playStep - L.P);
        nvgBeginPath(vg);
        nvgMoveTo(vg, cx, y0);
        nvgLineTo(vg, cx + mm(0.9f), y0 + mm(1.2f));
        nvgLineTo(vg, cx - mm(0.9f), y0 + mm(1.2f));
        nvgClosePath(vg);
        fill(vg, kWhite);
    }
}

void MimoranDisplay::drawEmptyPlot(NVGcontext* vg, const Layout& L) const {
    nvgBeginPath(vg);
    for (int k = 0; k < 16; ++k) {
        const float cx = mm(2.f) + (k + 0.5f) * L.Wp / 16.f;
        const float w = 0.7f * L.Wp / 16.f;
        nvgRect(vg, cx - w / 2.f, L.B - L.Hp / 2.f, w, L.Hp / 2.f);
    }
    stroke(vg, faded(kLight, 0.12f), 0.15f);
}

void MimoranDisplay::drawStepLabels(NVGcontext* vg, const Layout& L) const {
    const bool colourBlind = view && view->colorBlindOn();
    if (L.rec || L.N <= 0 || !(colourBlind || L.E >= 2)) return;
    shapeui::fontSize(vg, mm(3.3f));
    nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
    for (int i = 0; i < L.n; ++i) {
        const int p = L.P + i;
        const int c = L.channelOf[static_cast<size_t>(i)];
        std::array<StepLabel, 3> labels;
        int k = 0;
        if (colourBlind && p == L.e && c < 0) labels[static_cast<size_t>(k++)] = {"E", kWhite, false};
        if (colourBlind && c >= 0)
            labels[static_cast<size_t>(k++)] = {rack::string::f("%d", c % 8 + 1), chick::color(c % 8), false};
        if (c >= 0 && L.E >= 2 && !L.spanned[static_cast<size_t>(i)])
            labels[static_cast<size_t>(k++)] = {rack::string::f("%d", c / 8 + 1), chick::color(c % 8),
                                                colourBlind};
        if (k > 0) drawLabelStack(vg, L, i, labels.data(), k);
    }
}

void MimoranDisplay::drawLabelStack(NVGcontext* vg, const Layout& L, int i, const StepLabel* labels,
                                    int count) const {
    const float h1 = mm(3.3f);
    const float h = count * h1;
    const float v = L.shown[i];
    float top = std::min(L.y(v), L.y(L.base)), bottom = std::max(L.y(v), L.y(L.base));
    if (bottom - top < mm(0.35f)) top = L.y(v) - mm(0.175f), bottom = L.y(v) + mm(0.175f);
    // Beyond the bar's end when there is room, else inside a bar tall enough, else over its base.
    const bool up = v >= L.base;
    float start;
    int direction;
    bool inside = false;
    if (up && bottom + mm(0.4f) + h <= L.B)
        start = bottom + mm(0.4f), direction = 1;
    else if (!up && top - mm(0.4f) - h >= L.T)
        start = top - mm(0.4f), direction = -1;
    else if (bottom - top >= h + mm(0.4f))
        inside = true, start = up ? bottom - mm(0.4f) : top + mm(0.4f), direction = up ? -1 : 1;
    else
        start = up ? top - mm(0.4f) : bottom + mm(0.4f), direction = up ? -1 : 1;
    for (int j = 0; j < count; ++j) {
        const StepLabel& l = labels[j];
        NVGcolor colour = inside ? nvgRGB(12, 14, 16) : l.colour;
        if (L.P + i >= L.A) colour = faded(colour, 0.45f);
        const float cy = start + direction * (j + 0.5f) * h1;
        nvgFillColor(vg, shapeui::screenColor(colour));
        nvgText(vg, L.xOf(i), cy, l.text.c_str(), nullptr);
        if (l.underlined) {
            float bounds[4];
            nvgTextBounds(vg, L.xOf(i), cy, l.text.c_str(), nullptr, bounds);
            nvgBeginPath(vg);
            nvgMoveTo(vg, bounds[0], cy + mm(1.386f));
            nvgLineTo(vg, bounds[2], cy + mm(1.386f));
            stroke(vg, colour, 0.2f);
        }
    }
}

void MimoranDisplay::drawSpanBrackets(NVGcontext* vg, const Layout& L) const {
    for (int k = 0; k < L.spanCount; ++k) {
        const Layout::Span& sp = L.spans[static_cast<size_t>(k)];
        shapeui::fontSize(vg, mm(4.2f));
        nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
        const float inset = (L.pitch - L.bar) / 2.f;
        const float left = L.x0 + sp.first * L.pitch + inset;
        const float right = L.x0 + (sp.last + 1) * L.pitch - inset;
        const float centre = (L.x0 + sp.first * L.pitch + L.x0 + (sp.last + 1) * L.pitch) / 2.f;
        const std::string label = rack::string::f("%d", sp.expander + 1);
        float bounds[4];
        nvgTextBounds(vg, 0, 0, label.c_str(), nullptr, bounds);
        const float g = (bounds[2] - bounds[0]) / 2.f + mm(0.6f);
        const float alpha = L.P + sp.first >= L.A ? 0.45f : 1.f;
        const float B2 = L.B2;
        nvgBeginPath(vg);
        nvgMoveTo(vg, left, B2 + mm(1.8f));
        nvgLineTo(vg, left, B2 + mm(2.4f));
        nvgLineTo(vg, centre - g, B2 + mm(2.4f));
        nvgMoveTo(vg, centre + g, B2 + mm(2.4f));
        nvgLineTo(vg, right, B2 + mm(2.4f));
        nvgLineTo(vg, right, B2 + mm(1.8f));
        stroke(vg, faded(nvgRGB(152, 161, 171), alpha), 0.2f);
        nvgFillColor(vg, shapeui::screenColor(faded(kLight, alpha)));
        nvgText(vg, centre, B2 + mm(2.4f), label.c_str(), nullptr);
    }
}

void MimoranDisplay::drawStatusLine(NVGcontext* vg, const Layout& L) const {
    const StatusTexts t = statusTexts(L);
    const std::pair<std::string, std::string> tries[5] = {{t.longStatus, t.tempo(true, true)},
                                                          {t.shortStatus, t.tempo(false, true)},
                                                          {t.shortStatus, t.tempo(false, false)},
                                                          {t.shortStatus, ""},
                                                          {t.shortest, ""}};
    // The longest form that fits the width.
    size_t pick = 4;
    for (size_t i = 0; i < 5; ++i) {
        if ((tries[i].first.size() + tries[i].second.size() + 2) * 0.54f * mm(3.3f) <= L.Wp) {
            pick = i;
            break;
        }
    }
    shapeui::fontSize(vg, mm(3.3f));
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
    nvgFillColor(vg, shapeui::screenColor(nvgRGB(63, 198, 191)));
    nvgText(vg, mm(2.f), mm(4.6f), tries[pick].first.c_str(), nullptr);
    if (!tries[pick].second.empty()) {
        nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_BASELINE);
        nvgFillColor(vg, shapeui::screenColor(nvgRGB(163, 147, 114)));
        nvgText(vg, L.W - mm(2.f), mm(4.6f), tries[pick].second.c_str(), nullptr);
    }
}

std::string MimoranDisplay::StatusTexts::tempo(bool longForm, bool withTempo) const {
    std::string t;
    if (withTempo) {
        if (bpm > 0.f)
            t = rack::string::f("%d BPM", static_cast<int>(std::lroundf(bpm)));
        else if (speed >= 1)
            t = rack::string::f(longForm ? "SPEED %d%%" : "SPD %d%%", static_cast<int>(speed));
    }
    if (swing != 50) {
        if (!t.empty()) t += " ";
        t += rack::string::f(longForm ? "SWING %d%%" : "SW %d%%", static_cast<int>(swing));
    }
    return t;
}

MimoranDisplay::StatusTexts MimoranDisplay::statusTexts(const Layout& L) const {
    const MimoranSnapshot& s = snapshot;
    const StepSequence& seq = s.sequence;
    const int N = L.N, A = L.A;
    const std::string count =
        L.rec ? rack::string::f("%d %s", N, "EVENTS")
              : (A < N ? rack::string::f("%d/%d STEPS", A, N) : rack::string::f("%d %s", N, "STEPS"));
    const int cs = s.clockSource;
    const char* clockLong = cs == 0 ? "TRIGGER" : (cs == 2 ? "DETECT" : "CLOCK");
    const char* clockShort = cs == 0 ? "TRIG" : (cs == 2 ? "DETECT" : "CLOCK");
    const int em = s.editMode;
    const char* editLong = em == 0 ? "CONTINUOUS" : (em == 2 ? "MATCHING" : "CHROMATIC");
    const char* editShort = em == 0 ? "CONT" : (em == 2 ? "MATCH" : "CHROM");
    const int d = s.direction;
    const char* dirLong = d == 1 ? "PING-PONG" : d == 2 ? "RANDOM" : d == 3 ? "REVERSE" : "FORWARD";
    const char* dirShort = d == 1 ? "PING" : d == 2 ? "RAND" : d == 3 ? "REV" : "FWD";
    StatusTexts t;
    if (cs == 1) t.bpm = s.clockBpm;
    if (cs == 0) t.bpm = s.triggerBpm;
    if (cs == 2 && !L.rec && N > 0) {
        if (seq.grid) {
            t.bpm = s.clockBpm;
        } else {
            const double ref = std::isfinite(seq.refBpm) && seq.refBpm > 0.0       ? seq.refBpm
                               : std::isfinite(seq.tempoBpm) && seq.tempoBpm > 0.0 ? seq.tempoBpm
                                                                                   : 120.0;
            t.speed = std::lround(s.clockBpm * 100.0 / shapeui::bpmOf(static_cast<float>(ref)));
        }
        t.swing = std::lround(seq.swing * 100.0);
    }
    t.longStatus = rack::string::f("%s  %s  %s  %s", count.c_str(), clockLong, editLong, dirLong);
    t.shortStatus = rack::string::f("%s  %s  %s  %s", count.c_str(), clockShort, editShort, dirShort);
    t.shortest = rack::string::f("%s  %s  %s", count.c_str(), clockShort, editShort);
    return t;
}

void MimoranDisplay::drawStepLine(NVGcontext* vg, const Layout& L, double now) {
    const MimoranSnapshot& s = snapshot;
    editWatch.see(s.editCount, now);
    shapeui::fontSize(vg, mm(3.9f));
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
    if (L.rec && L.n > 0) {
        nvgFillColor(vg, shapeui::screenColor(kPink));
        nvgText(vg, mm(2.f), mm(9.7f), valueText(L.shown[L.n - 1], s.editMode).c_str(), nullptr);
    } else if (!L.rec && L.N > 0) {
        // For two seconds after an expander edits, its step and colour.
        int step = L.e;
        NVGcolor colour = kLight;
        if (editWatch.age(now) < 2.0 && s.lastEditor >= 0 && s.lastEditor < L.E * 8) {
            const int bound = s.slotSteps[static_cast<size_t>(s.lastEditor)];
            if (bound >= 0 && bound < L.N) {
                step = bound;
                colour = chick::color(s.lastEditor % 8);
            }
        }
        nvgFillColor(vg, shapeui::screenColor(colour));
        nvgText(vg, mm(2.f), mm(9.7f), rack::string::f("STEP %d", step + 1).c_str(), nullptr);
        nvgText(vg, mm(23.06f), mm(9.7f),
                valueText(s.sequence.values[static_cast<size_t>(step)], s.editMode).c_str(), nullptr);
    }
}

void MimoranDisplay::drawFooter(NVGcontext* vg, const Layout& L, double now, float flash) const {
    const MimoranSnapshot& s = snapshot;
    shapeui::fontSize(vg, mm(3.3f));
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
    const float footer = L.H - mm(2.f);
    if (L.rec) {
        nvgFillColor(vg, shapeui::screenColor(kPink));
        const std::string text = s.recLoop < 1 ? "REC" : rack::string::f("REC  LOOP: %d", s.recLoop);
        nvgText(vg, mm(2.f), footer, text.c_str(), nullptr);
        return;
    }
    char messageText[Mimoran::kMessageChars + 1] = {};
    if (view && view->readMessage(messageText, now)) {
        nvgFillColor(vg, shapeui::screenColor(kLight));
        nvgText(vg, mm(2.f), footer, messageText, nullptr);
    } else {
        // The title fades out while the loop flash shows.
        if (flash < 1.f && view) {
            std::string title = view->sequenceTitle();
            const int m = static_cast<int>(std::floor(L.Wp * 0.142536f));
            if (m > 3) {
                if (static_cast<int>(title.size()) > m)
                    title = title.substr(0, static_cast<size_t>(m - 3)) + "...";
                nvgFillColor(vg, shapeui::screenColor(faded(nvgRGB(152, 161, 171), 1.f - flash)));
                nvgText(vg, mm(2.f), footer, title.c_str(), nullptr);
            }
        }
        if (flash > 0.f) {
            nvgFillColor(vg, shapeui::screenColor(faded(kLightPink, flash)));
            nvgText(vg, mm(2.f), footer, rack::string::f("LOOP: %d", s.loopSteps).c_str(), nullptr);
        }
    }
    if (L.N > 64 && L.n > 0) {
        nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_BASELINE);
        nvgFillColor(vg, shapeui::screenColor(nvgRGB(163, 147, 114)));
        nvgText(vg, L.W - mm(2.f), footer, rack::string::f("%d-%d", L.P + 1, L.P + L.n).c_str(), nullptr);
    }
}

void MimoranDisplay::drawAlert(NVGcontext* vg, const Layout& L, double now) {
    if (!view) return;
    alertWatch.see(view->alertCount(), now);
    const double a = alertWatch.age(now);
    if (!(a >= 0.0 && a < 0.6)) return;
    // A red flash that pulses three times and fades over 0.6 s.
    const float k =
        static_cast<float>(std::fabs(std::sin(a * 10.471975803375244)) * (1.0 - a * 0.8333333333333334));
    nvgBeginPath(vg);
    nvgRect(vg, 0, 0, L.W, L.H);
    nvgFillColor(vg, shapeui::screenColor(nvgRGBAf(1.f, 59 / 255.f, 59 / 255.f, 0.28f * k)));
    nvgFill(vg);
    stroke(vg, nvgRGBAf(1.f, 59 / 255.f, 59 / 255.f, k), 0.6f);
}

namespace {

struct SequenceDeleteButton : rack::app::SvgSwitch {
    SequenceDeleteButton() {
        momentary = true;
        addFrame(rack::window::Svg::load(rack::asset::plugin(pluginInstance, "res/DeleteButton_0.svg")));
        addFrame(rack::window::Svg::load(rack::asset::plugin(pluginInstance, "res/DeleteButton_1.svg")));
    }
};

struct MimoranWidget : rack::app::ModuleWidget {
    explicit MimoranWidget(Mimoran* module) {
        using namespace rack;
        using namespace rack::componentlibrary;
        setModule(module);
        setPanel(window::Svg::load(asset::plugin(pluginInstance, "res/Mimoran.svg")));
        const float width = box.size.x;
        addChild(createWidget<ScrewBlack>(math::Vec(15.f, 0.f)));
        addChild(createWidget<ScrewBlack>(math::Vec(width - 30.f, 0.f)));
        addChild(createWidget<ScrewBlack>(math::Vec(15.f, 365.f)));
        addChild(createWidget<ScrewBlack>(math::Vec(width - 30.f, 365.f)));
        MimoranDisplay* screen = createMimoranDisplay(mm2px(math::Vec(1.5f, 17.f)), module);
        screen->box.size = mm2px(math::Vec(78.f, 39.f));
        addChild(screen);

        auto at = [](float x, float y) { return mm2px(math::Vec(x, y)); };
        auto param = [&](auto* widget) { addParam(widget); };
        param(createParamCentered<TL1105>(at(90.82f, 29.f), module, Mimoran::PREVIOUS_PARAM));
        param(createParamCentered<VCVButton>(at(98.42f, 29.f), module, Mimoran::SAVE_PARAM));
        param(createParamCentered<TL1105>(at(106.02f, 29.f), module, Mimoran::NEXT_PARAM));
        param(createParamCentered<SequenceDeleteButton>(at(98.42f, 48.5f), module, Mimoran::DELETE_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(21.181f, 70.392f), module, Mimoran::CV_INPUT));
        addInput(createInputCentered<PJ301MPort>(at(44.877f, 70.392f), module, Mimoran::TRIGGER_INPUT));
        auto* record = createLightParamCentered<VCVLightBezel<TRedLight<>>>(
            at(68.158f, 70.392f), module, Mimoran::RECORD_PARAM, Mimoran::RECORD_LIGHT);
        addLightSwitch(record, record->getLight());
        addInput(createInputCentered<PJ301MPort>(at(76.658f, 70.392f), module, Mimoran::RECORD_INPUT));
        param(createParamCentered<RoundBlackKnob>(at(106.84f, 70.392f), module, Mimoran::TEMPO_PARAM));
        param(createParamCentered<VCVButton>(at(8.599f, 92.725f), module, Mimoran::RESET_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(17.099f, 92.725f), module, Mimoran::RESET_INPUT));
        auto* direction = createLightParamCentered<VCVLightBezel<TRedGreenBlueLight<>>>(
            at(28.763f, 92.725f), module, Mimoran::DIRECTION_PARAM, Mimoran::DIR_RED_LIGHT);
        addLightSwitch(direction, direction->getLight());
        addInput(createInputCentered<PJ301MPort>(at(37.263f, 92.725f), module, Mimoran::DIRECTION_INPUT));
        addInput(createInputCentered<PJ301MPort>(at(51.111f, 92.725f), module, Mimoran::STEP_INPUT));
        param(createParamCentered<RoundBlackKnob>(at(65.745f, 92.725f), module, Mimoran::LENGTH_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(76.245f, 92.725f), module, Mimoran::LENGTH_INPUT));
        param(createParamCentered<TL1105>(at(89.086f, 92.725f), module, Mimoran::SHIFT_LEFT_PARAM));
        param(createParamCentered<TL1105>(at(95.886f, 92.725f), module, Mimoran::SHIFT_RIGHT_PARAM));
        param(createParamCentered<VCVButton>(at(108.002f, 92.725f), module, Mimoran::ADD_PARAM));
        param(createParamCentered<RoundBlackKnob>(at(11.725f, 115.059f), module, Mimoran::SELECT_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(22.225f, 115.059f), module, Mimoran::SELECT_INPUT));
        param(createParamCentered<EditKnobWidget>(at(36.465f, 115.059f), module, Mimoran::EDIT_PARAM));
        addInput(createInputCentered<PJ301MPort>(at(46.965f, 115.059f), module, Mimoran::EDIT_INPUT));
        param(createParamCentered<VCVButton>(at(63.755f, 115.059f), module, Mimoran::STEP_TRIGGER_PARAM));
        addOutput(createOutputCentered<PJ301MPort>(at(88.572f, 115.059f), module, Mimoran::TRIGGER_OUTPUT));
        addOutput(createOutputCentered<PJ301MPort>(at(103.963f, 115.059f), module, Mimoran::MAIN_OUTPUT));
    }

    void appendContextMenu(rack::ui::Menu* menu) override {
        auto* m = dynamic_cast<Mimoran*>(module);
        if (!m) return;
        using rack::createBoolMenuItem;
        using rack::createIndexSubmenuItem;
        using rack::createMenuItem;
        menu->addChild(new rack::ui::MenuSeparator);
        const bool read = m->readSnapshot(m->scratchSnapshot);
        const MimoranSnapshot& s = m->scratchSnapshot;
        const bool idle = read && !s.recording && !s.busy;
        menu->addChild(createMenuItem(
            "Undo", "", [m] { m->undoRequested = true; }, !idle || !s.canUndo));
        menu->addChild(createMenuItem(
            "Save sequence as...", "", [m] { m->saveAsRequested = true; }, !idle || s.sequence.length <= 0));
        menu->addChild(createMenuItem(
            "Undo loop trim", "", [m] { m->rebuildRequest = 1; }, !idle || !s.canRebuild));
        menu->addChild(createMenuItem(
            "Rebuild without grid", "", [m] { m->rebuildRequest = 2; }, !idle || !s.canRebuild));

        auto group = [menu](const char* label) {
            menu->addChild(new rack::ui::MenuSeparator);
            menu->addChild(rack::createMenuLabel(label));
        };
        auto index = [](const char* text, std::vector<std::string> labels, std::atomic<int32_t>* setting) {
            return createIndexSubmenuItem(
                text, std::move(labels), [setting] { return static_cast<size_t>(setting->load()); },
                [setting](size_t i) { setting->store(static_cast<int32_t>(i)); });
        };
        auto check = [](const char* text, std::atomic<bool>* setting) {
            return createBoolMenuItem(
                text, "", [setting] { return setting->load(); }, [setting](bool on) { setting->store(on); });
        };

        group("RECORD");
        menu->addChild(index("Record mode", {"Latch", "Press"}, &m->recordButtons));
        menu->addChild(check("Detect loops", &m->detectLoops));
        menu->addChild(check("Stop at loop", &m->stopAtLoop));
        menu->addChild(index("Detect threshold",
                             {"10 mV", "1/4 semitone", "1/2 semitone", "1 semitone", "2 semitones"},
                             &m->threshold));
        menu->addChild(index("Slew tolerance", {"Short (2 ms)", "Medium (10 ms)", "Long (40 ms)"}, &m->slew));

        group("PLAY");
        menu->addChild(createIndexSubmenuItem(
            "When Trigger unpatched", {"Detect steps automatically", "Use internal clock"},
            [m] { return m->detect.load() ? 0u : 1u; }, [m](size_t i) { m->detect = i == 0; }));
        static constexpr std::array<int32_t, 8> perBar = {1, 2, 3, 4, 6, 8, 12, 16};
        std::vector<std::string> perBarLabels;
        for (int32_t v : perBar) perBarLabels.push_back(rack::string::f("%d", v));
        menu->addChild(createIndexSubmenuItem(
            "Steps per bar", perBarLabels,
            [m] {
                auto it = std::find(perBar.begin(), perBar.end(), m->stepsPerBar.load());
                return it == perBar.end() ? size_t{0} : static_cast<size_t>(it - perBar.begin());
            },
            [m](size_t i) { m->stepsPerBar = perBar[std::min(i, perBar.size() - 1)]; }));
        menu->addChild(check("STEP CV waits for clock", &m->stepWaits));
        menu->addChild(check("One-shot on Reset", &m->oneShot));
        menu->addChild(check("Shift only notes up to Length", &m->shiftWithinLength));

        group("EDIT");
        menu->addChild(index("Edit mode", {"Continuous", "Chromatic", "Matching"}, &m->editMode));
        static constexpr std::array<int32_t, 4> ranges = {0, 3, 2, 1};
        menu->addChild(createIndexSubmenuItem(
            "Range", {"+-5 V", "+-10 V", "0-5 V", "0-10 V"},
            [m] {
                const int32_t v = m->editRange.load();
                return v == 0 ? size_t{0} : v == 1 ? size_t{3} : v == 2 ? size_t{2} : size_t{1};
            },
            [m](size_t i) { m->editRange = ranges[std::min(i, ranges.size() - 1)]; }));
        menu->addChild(check("Lock steps once triggered", &m->lockSteps));

        group("OUT");
        std::vector<std::string> scales;
        for (const recorders::Scale& scale : recorders::kScales) scales.push_back(scale.name);
        menu->addChild(index("Quantize output", scales, &m->quantizeScale));
        menu->addChild(index("Quantizer root", {recorders::kRootNames.begin(), recorders::kRootNames.end()},
                             &m->quantizeRoot));
        menu->addChild(index("Idle output", {"Last value", "First value", "0 V"}, &m->idleOutput));

        group("DISPLAY");
        menu->addChild(check("Rescale display on note changes", &m->rescaleDisplay));
        menu->addChild(check("Color-blind mode", &m->colorBlind));
    }
};

}  // namespace

}  // namespace recorders

rack::plugin::Model* modelMimoran =
    rack::createModel<recorders::Mimoran, recorders::MimoranWidget>("Mimoran");
