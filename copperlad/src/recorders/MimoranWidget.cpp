// Mimoran's panel: the faceplate, the controls, the screen and the context menu.
#include "plugin.hpp"
#include "recorders/Mimoran.hpp"
#include "recorders/MimoranWidgets.hpp"
#include "shapes/Settings.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace recorders {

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
    if (!std::isfinite(v)) v = 0.f;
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

void MimoranDisplay::drawScreen(NVGcontext* vg) {
    const float W = box.size.x, H = box.size.y;
    // 1: the copy drawn this frame.
    if (view) {
        view->readSnapshot(snapshot);
    } else if (!demoBuilt) {
        demoSequence(snapshot);
        demoBuilt = true;
    }
    const MimoranSnapshot& s = snapshot;
    const recorders::StepSequence& seq = s.sequence;
    const double now = rack::system::getTime();

    // 2: the loop flash.
    loopWatch.see(s.loopCount, now);
    float flash = 0.f;
    if (s.loopValueCount > 0) {
        const double a = loopWatch.age(now);
        if (a >= 0.0 && a < 1.0) flash = a <= 0.7 ? 1.f : static_cast<float>((1.0 - a) / 0.3);
    }

    // 3: what is shown.
    const bool rec = s.recording;
    int N, F = 0, n, P = 0, e = 0, A = 0;
    const float* shown;
    if (rec) {
        N = std::max(s.eventCount, 0);
        F = s.eventFirst;
        n = std::clamp(s.eventShown, 0, 64);
        shown = s.eventValues.data();
    } else {
        N = std::min(seq.length, 256);
        if (N <= 0) {
            N = 0;
            n = 0;
        } else {
            e = std::clamp(s.editStep, 0, N - 1);
            P = N <= 64 ? 0 : (e / 64) * 64;
            n = std::min(N - P, 64);
        }
        shown = seq.values.data() + P;
        A = s.activeLength >= 1 && s.activeLength <= N ? s.activeLength : N;
    }

    // 4: the vertical range.
    float lo, hi;
    if (rec) {
        neededRange(shown, n, lo, hi);
        scaleValid = false;
    } else if (view && view->fixedScale(lo, hi)) {
        scaleValid = false;
    } else {
        float nlo, nhi;
        neededRange(seq.values.data(), N, nlo, nhi);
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

    // 5: expander channels, the trigger row.
    std::array<int, 64> channelOf;
    channelOf.fill(-1);
    const int E = std::clamp(s.slotRows, 0, 8);
    float Hp = H - mm(19.5f);
    const float T = mm(11.5f);
    if (!rec) {
        for (int c = 0; c < E * 8; ++c) {
            const int step = s.slotSteps[static_cast<size_t>(c)];
            if (step >= P && step < P + n) channelOf[static_cast<size_t>(step - P)] = c;
        }
    }
    struct Span {
        int expander, first, last;
    };
    std::array<Span, 16> spans{};
    int spanCount = 0;
    std::array<bool, 64> spanned{};
    if (!rec && E >= 2 && n > 0) {
        int i = 0;
        while (i < n) {
            const int c = channelOf[static_cast<size_t>(i)];
            int j = i + 1;
            if (c >= 0)
                while (j < n && channelOf[static_cast<size_t>(j)] >= 0 &&
                       channelOf[static_cast<size_t>(j)] / 8 == c / 8)
                    ++j;
            if (c >= 0 && j - i >= 4 && spanCount < 16) {
                spans[static_cast<size_t>(spanCount++)] = {c / 8, i, j - 1};
                for (int k = i; k < j; ++k) spanned[static_cast<size_t>(k)] = true;
            }
            i = j;
        }
    }
    if (spanCount > 0) Hp -= mm(4.8f);
    const bool trigRow = !rec && N > 0 && seq.trigRow;
    if (trigRow) Hp -= mm(2.2f);
    const float B = T + Hp;
    const float B2 = trigRow ? B + mm(2.2f) : B;
    auto y = [&](float v) {
        const float vv = std::isfinite(v) ? v : 0.f;
        return T + (hi - std::clamp(vv, lo, hi)) * Hp / (hi - lo);
    };

    // 6: columns.
    const float Wp = W - mm(4.f);
    const int columns = N == 0 ? 1 : std::min(N, 64);
    const float pitch = std::min(Wp / columns, mm(7.f));
    const float bar = 0.7f * pitch;
    const float x0 = mm(2.f) + (Wp - columns * pitch) / 2.f;
    auto xOf = [&](int i) { return x0 + (i + 0.5f) * pitch; };
    const float base = lo <= 0.f && 0.f <= hi ? 0.f : (lo > 0.f ? lo : hi);
    auto barRect = [&](int i, float v) {
        float top = std::min(y(v), y(base)), bottom = std::max(y(v), y(base));
        if (bottom - top < mm(0.35f)) {
            const float c = y(v);
            top = c - mm(0.175f), bottom = c + mm(0.175f);
        }
        nvgRect(vg, xOf(i) - bar / 2.f, top, bar, bottom - top);
    };

    // 7: the plot.
    nvgSave(vg);
    if (!rec && N > 0 && s.editMode == 2) {
        nvgBeginPath(vg);
        for (int k = 0; k < std::min(seq.setSize, 512); ++k) {
            const float v = seq.set[static_cast<size_t>(k)];
            if (v < lo || v > hi) continue;
            nvgMoveTo(vg, mm(2.f), y(v));
            nvgLineTo(vg, W - mm(2.f), y(v));
        }
        stroke(vg, nvgRGB(29, 34, 39), 0.15f);
    }
    if (n > 0 && lo < 0.f && 0.f < hi) {
        nvgBeginPath(vg);
        nvgMoveTo(vg, mm(2.f), y(0.f));
        nvgLineTo(vg, W - mm(2.f), y(0.f));
        stroke(vg, nvgRGB(58, 65, 72), 0.15f);
    }
    if (rec) {
        const int R = std::max(std::min(s.recLoop, N), 0);
        const int S = R <= F ? N - R : 0;
        for (int inside = 0; inside < 2; ++inside) {
            nvgBeginPath(vg);
            for (int i = 0; i < n; ++i) {
                const int k = F + i;
                if ((k >= S && k < S + R) == (inside == 1)) barRect(i, shown[i]);
            }
            fill(vg, inside ? kLightPink : kPink);
        }
    } else if (N > 0) {
        for (int beyond = 0; beyond < 2; ++beyond) {
            nvgBeginPath(vg);
            for (int i = 0; i < n; ++i)
                if (P + i != e && channelOf[static_cast<size_t>(i)] < 0 && (P + i >= A) == (beyond == 1))
                    barRect(i, shown[i]);
            fill(vg, beyond ? faded(kBlue, 0.3f) : kBlue);
        }
        if (e >= P && e < P + n && channelOf[static_cast<size_t>(e - P)] < 0) {
            nvgBeginPath(vg);
            barRect(e - P, shown[e - P]);
            fill(vg, e >= A ? faded(kWhite, 0.45f) : kWhite);
        }
        for (int i = 0; i < n; ++i) {
            const int c = channelOf[static_cast<size_t>(i)];
            if (c < 0) continue;
            nvgBeginPath(vg);
            barRect(i, shown[i]);
            fill(vg, P + i >= A ? faded(chick::color(c % 8), 0.45f) : chick::color(c % 8));
        }
        if (trigRow) {
            const float r = bar > mm(8.f / 3.f) ? mm(0.8f) : 0.3f * bar;
            for (int i = 0; i < n; ++i) {
                const int p = P + i;
                NVGcolor c = p == e ? kWhite : kBlue;
                if (p >= A) c = faded(c, p == e ? 0.45f : 0.3f);
                nvgBeginPath(vg);
                if (seq.trigOff[static_cast<size_t>(p)] == 0) {
                    nvgCircle(vg, xOf(i), B + mm(1.1f), r);
                    fill(vg, c);
                } else {
                    nvgCircle(vg, xOf(i), B + mm(1.1f), std::max(r - mm(0.1f), 0.5f));
                    stroke(vg, c, 0.2f);
                }
            }
        }
        // Edit and play markers.
        const float y0 = spanCount > 0 ? B2 + mm(4.9f) : (trigRow ? B + mm(2.3f) : B + mm(0.6f));
        const bool playShown = s.playStep >= P && s.playStep < P + n;
        if (e >= P && e < P + n) {
            const float cx = xOf(e - P);
            nvgBeginPath(vg);
            if (s.playStep == e) {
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
        if (playShown) {
            const float cx = xOf(s.playStep - P);
            nvgBeginPath(vg);
            nvgMoveTo(vg, cx, y0);
            nvgLineTo(vg, cx + mm(0.9f), y0 + mm(1.2f));
            nvgLineTo(vg, cx - mm(0.9f), y0 + mm(1.2f));
            nvgClosePath(vg);
            fill(vg, kWhite);
        }
    } else {
        nvgBeginPath(vg);
        for (int k = 0; k < 16; ++k) {
            const float cx = mm(2.f) + (k + 0.5f) * Wp / 16.f;
            const float w = 0.7f * Wp / 16.f;
            nvgRect(vg, cx - w / 2.f, B - Hp / 2.f, w, Hp / 2.f);
        }
        stroke(vg, faded(kLight, 0.12f), 0.15f);
    }
    nvgRestore(vg);

    // 8: texts.
    auto font = shapeui::loadFont();
    if (font) {
        nvgFontFaceId(vg, font->handle);
        const bool colourBlind = view && view->colorBlindOn();
        // Step labels: the edit step, channel and expander numbers.
        if (!rec && N > 0 && (colourBlind || E >= 2)) {
            shapeui::fontSize(vg, mm(3.3f));
            nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
            const float h1 = mm(3.3f);
            for (int i = 0; i < n; ++i) {
                const int p = P + i;
                const int c = channelOf[static_cast<size_t>(i)];
                struct Label {
                    std::string text;
                    NVGcolor colour;
                    bool underlined;
                };
                std::array<Label, 3> labels;
                int k = 0;
                if (colourBlind && p == e && c < 0) labels[static_cast<size_t>(k++)] = {"E", kWhite, false};
                if (colourBlind && c >= 0)
                    labels[static_cast<size_t>(k++)] = {rack::string::f("%d", c % 8 + 1), chick::color(c % 8),
                                                        false};
                if (c >= 0 && E >= 2 && !spanned[static_cast<size_t>(i)])
                    labels[static_cast<size_t>(k++)] = {rack::string::f("%d", c / 8 + 1), chick::color(c % 8),
                                                        colourBlind};
                if (k == 0) continue;
                const float h = k * h1;
                const float v = shown[i];
                float top = std::min(y(v), y(base)), bottom = std::max(y(v), y(base));
                if (bottom - top < mm(0.35f)) top = y(v) - mm(0.175f), bottom = y(v) + mm(0.175f);
                const bool up = v >= base;
                float start;
                int direction;
                bool inside = false;
                if (up && bottom + mm(0.4f) + h <= B)
                    start = bottom + mm(0.4f), direction = 1;
                else if (!up && top - mm(0.4f) - h >= T)
                    start = top - mm(0.4f), direction = -1;
                else if (bottom - top >= h + mm(0.4f))
                    inside = true, start = up ? bottom - mm(0.4f) : top + mm(0.4f), direction = up ? -1 : 1;
                else
                    start = up ? top - mm(0.4f) : bottom + mm(0.4f), direction = up ? -1 : 1;
                for (int j = 0; j < k; ++j) {
                    const Label& l = labels[static_cast<size_t>(j)];
                    NVGcolor colour = inside ? nvgRGB(12, 14, 16) : l.colour;
                    if (p >= A) colour = faded(colour, 0.45f);
                    const float cy = start + direction * (j + 0.5f) * h1;
                    nvgFillColor(vg, shapeui::screenColor(colour));
                    nvgText(vg, xOf(i), cy, l.text.c_str(), nullptr);
                    if (l.underlined) {
                        float bounds[4];
                        nvgTextBounds(vg, xOf(i), cy, l.text.c_str(), nullptr, bounds);
                        nvgBeginPath(vg);
                        nvgMoveTo(vg, bounds[0], cy + mm(1.386f));
                        nvgLineTo(vg, bounds[2], cy + mm(1.386f));
                        stroke(vg, colour, 0.2f);
                    }
                }
            }
        }
        // Brackets under runs of steps bound to one expander.
        for (int k = 0; k < spanCount; ++k) {
            const Span& sp = spans[static_cast<size_t>(k)];
            shapeui::fontSize(vg, mm(4.2f));
            nvgTextAlign(vg, NVG_ALIGN_CENTER | NVG_ALIGN_MIDDLE);
            const float inset = (pitch - bar) / 2.f;
            const float left = x0 + sp.first * pitch + inset;
            const float right = x0 + (sp.last + 1) * pitch - inset;
            const float centre = (x0 + sp.first * pitch + x0 + (sp.last + 1) * pitch) / 2.f;
            const std::string label = rack::string::f("%d", sp.expander + 1);
            float bounds[4];
            nvgTextBounds(vg, 0, 0, label.c_str(), nullptr, bounds);
            const float g = (bounds[2] - bounds[0]) / 2.f + mm(0.6f);
            const float alpha = P + sp.first >= A ? 0.45f : 1.f;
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
        // Status line.
        std::string count =
            rec ? rack::string::f("%d %s", N, "EVENTS")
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
        float bpm = 0.f;
        long speed = 0, swing = 50;
        if (cs == 1) bpm = s.clockBpm;
        if (cs == 0) bpm = s.triggerBpm;
        if (cs == 2 && !rec && N > 0) {
            if (seq.grid) {
                bpm = s.clockBpm;
            } else {
                const double ref = std::isfinite(seq.refBpm) && seq.refBpm > 0.0       ? seq.refBpm
                                   : std::isfinite(seq.tempoBpm) && seq.tempoBpm > 0.0 ? seq.tempoBpm
                                                                                       : 120.0;
                speed = std::lround(s.clockBpm * 100.0 / shapeui::bpmOf(static_cast<float>(ref)));
            }
            swing = std::lround(seq.swing * 100.0);
        }
        auto tempoText = [&](bool longForm, bool withTempo) {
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
        };
        const std::string longStatus =
            rack::string::f("%s  %s  %s  %s", count.c_str(), clockLong, editLong, dirLong);
        const std::string shortStatus =
            rack::string::f("%s  %s  %s  %s", count.c_str(), clockShort, editShort, dirShort);
        const std::pair<std::string, std::string> tries[5] = {
            {longStatus, tempoText(true, true)},
            {shortStatus, tempoText(false, true)},
            {shortStatus, tempoText(false, false)},
            {shortStatus, ""},
            {rack::string::f("%s  %s  %s", count.c_str(), clockShort, editShort), ""}};
        size_t pick = 4;
        for (size_t i = 0; i < 5; ++i) {
            if ((tries[i].first.size() + tries[i].second.size() + 2) * 0.54f * mm(3.3f) <= Wp) {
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
            nvgText(vg, W - mm(2.f), mm(4.6f), tries[pick].second.c_str(), nullptr);
        }

        // Step line.
        editWatch.see(s.editCount, now);
        shapeui::fontSize(vg, mm(3.9f));
        nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
        if (rec && n > 0) {
            nvgFillColor(vg, shapeui::screenColor(kPink));
            nvgText(vg, mm(2.f), mm(9.7f), valueText(shown[n - 1], s.editMode).c_str(), nullptr);
        } else if (!rec && N > 0) {
            int step = e;
            NVGcolor colour = kLight;
            if (editWatch.age(now) < 2.0 && s.lastEditor >= 0 && s.lastEditor < E * 8) {
                const int bound = s.slotSteps[static_cast<size_t>(s.lastEditor)];
                if (bound >= 0 && bound < N) {
                    step = bound;
                    colour = chick::color(s.lastEditor % 8);
                }
            }
            nvgFillColor(vg, shapeui::screenColor(colour));
            nvgText(vg, mm(2.f), mm(9.7f), rack::string::f("STEP %d", step + 1).c_str(), nullptr);
            nvgText(vg, mm(23.06f), mm(9.7f),
                    valueText(seq.values[static_cast<size_t>(step)], s.editMode).c_str(), nullptr);
        }

        // Footer.
        shapeui::fontSize(vg, mm(3.3f));
        nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
        const float footer = H - mm(2.f);
        if (rec) {
            nvgFillColor(vg, shapeui::screenColor(kPink));
            const std::string text = s.recLoop < 1 ? "REC" : rack::string::f("REC  LOOP: %d", s.recLoop);
            nvgText(vg, mm(2.f), footer, text.c_str(), nullptr);
        } else {
            char messageText[Mimoran::kMessageChars + 1] = {};
            if (view && view->readMessage(messageText, now)) {
                nvgFillColor(vg, shapeui::screenColor(kLight));
                nvgText(vg, mm(2.f), footer, messageText, nullptr);
            } else {
                if (flash < 1.f && view) {
                    std::string title = view->sequenceTitle();
                    const int m = static_cast<int>(std::floor(Wp * 0.142536f));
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
            if (N > 64 && n > 0) {
                nvgTextAlign(vg, NVG_ALIGN_RIGHT | NVG_ALIGN_BASELINE);
                nvgFillColor(vg, shapeui::screenColor(nvgRGB(163, 147, 114)));
                nvgText(vg, W - mm(2.f), footer, rack::string::f("%d-%d", P + 1, P + n).c_str(), nullptr);
            }
        }

        // 9: the alert flash.
        if (view) {
            alertWatch.see(view->alertCount(), now);
            const double a = alertWatch.age(now);
            if (a >= 0.0 && a < 0.6) {
                const float k = static_cast<float>(std::fabs(std::sin(a * 10.471975803375244)) *
                                                   (1.0 - a * 0.8333333333333334));
                nvgBeginPath(vg);
                nvgRect(vg, 0, 0, W, H);
                nvgFillColor(vg, shapeui::screenColor(nvgRGBAf(1.f, 59 / 255.f, 59 / 255.f, 0.28f * k)));
                nvgFill(vg);
                stroke(vg, nvgRGBAf(1.f, 59 / 255.f, 59 / 255.f, k), 0.6f);
            }
        }
    }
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
