#include "ferrow/GrainLayout.hpp"

#include <algorithm>
#include <cmath>

namespace ferrow {

GrainLayout::GrainLayout() {
    grains.reserve(kMaxGrains);
    overviewRects.reserve(256);
    rects.reserve(2 * kMaxGrains * 2 + 2);
}

float GrainLayout::boxHeight() const {
    return std::min(height, 0.5625f * width);
}

void GrainLayout::clear() {
    grains.clear();
    overviewRects.clear();
    rects.clear();
    started = false;
}

void GrainLayout::setSize(float w, float h) {
    width = std::max(w, 1.0f);
    height = std::max(h, 1.0f);
    float s = boxHeight();
    float m = 0.2f * s;
    rows = std::max(1, static_cast<int32_t>((height - m) * 12.0f / (s - m) + 0.001f));
}

float GrainLayout::rowY(int side, int row) const {
    float s = boxHeight();
    float m = 0.2f * s;
    float p = (s - m) / 24.0f;
    float base = (height - m) / 2.0f;
    float t = (static_cast<float>(row) + 0.5f) * p;
    return side > 0 ? base - t : base + m + t;
}

void GrainLayout::chooseRow(float rate, float x, float w, int* side, int* row) const {
    float lo = std::min(x, x + w);
    float extent = std::max(std::fabs(w), 0.001f);
    float s =
        std::fabs(rate) < 1e-6f ? -24.0f : std::clamp(12.0f * std::log2(std::fabs(rate)), -24.0f, 24.0f);
    int preferredSide = s >= 0.0f ? 1 : -1;
    int preferredRow = static_cast<int>(std::round(static_cast<float>(rows - 1) / 24.0f * std::fabs(s)));
    float k = rows > 1 ? 24.0f / static_cast<float>(rows - 1) : 24.0f;
    *side = preferredSide;
    *row = preferredRow;
    bool found = false;
    float best = 0.0f;
    int sides[2] = {preferredSide, -preferredSide};
    int tried = preferredRow == 0 ? 2 : 1;
    for (int c = 0; c < tried; ++c) {
        for (int r = 0; r < rows; ++r) {
            float distance = std::fabs(static_cast<float>(sides[c] * r) * k - s);
            if (found && !(distance < best)) continue;
            bool free = true;
            for (const Grain& g : grains) {
                if (g.side != sides[c] || g.row != r) continue;
                float glo = std::min(g.x, g.x + g.w);
                float gext = std::max(std::fabs(g.w), 0.001f);
                // The axis wraps: test the other span shifted a whole width either way too.
                for (float shift : {-width, 0.0f, width}) {
                    float a = glo + shift;
                    if (a < lo + extent && lo < a + gext) free = false;
                }
                if (!free) break;
            }
            if (free) {
                found = true;
                best = distance;
                *side = sides[c];
                *row = r;
            }
        }
    }
}

Rgb GrainLayout::panColor(float pan, const ColorScheme& scheme) {
    float a = pan < 0.0f ? -1.0f : (pan > 1.0f ? 1.0f : 2.0f * pan - 1.0f);
    float e = std::sqrt(std::fabs(a));
    return Blend(scheme.colors[5], a < 0.0f ? scheme.colors[4] : scheme.colors[6], e);
}

void GrainLayout::birth(const copperlad_rivor::GrainStartEvent& event,
                        const copperlad_rivor::GrainLiveFrame& frame) {
    if (grains.size() >= kMaxGrains) {
        auto victim = grains.end();
        for (auto it = grains.begin(); it != grains.end(); ++it)
            if (it->ghost && (victim == grains.end() || it->fade < victim->fade)) victim = it;
        grains.erase(victim != grains.end() ? victim : grains.begin());
    }
    float L = static_cast<float>(std::max(frame.length, 1));
    Grain g{};
    g.serial = event.serial;
    g.slot = std::clamp(event.slot, 0, 31);
    g.rate = event.rate;
    g.length = event.length;
    g.pan = event.pan;
    float start = std::clamp(static_cast<float>(event.start), 0.0f, L - 1.0f);
    g.x = (L - 1.0f - start) / L * width;
    g.w = std::clamp(event.rate * event.length / L * width, -width, width);
    chooseRow(g.rate, g.x, g.w, &g.side, &g.row);
    const copperlad_rivor::GrainLiveFrame::Grain& live = frame.grains[g.slot];
    if (live.serial == g.serial && !live.idle) {
        g.level = live.level;
        g.progress = 0.0f;
        g.ghost = false;
        g.fade = 0.0f;
    } else {
        // Ended before it was ever seen: still shown for a tenth of a second.
        g.ghost = true;
        g.progress = 1.0f;
        g.level = 0.0f;
        g.fade = 0.1f;
    }
    grains.push_back(g);
}

void GrainLayout::addSpan(float x, float w, float y, float h, Rgb color) {
    x = std::fmod(x, width);
    if (x < 0.0f) x += width;
    w = std::min(w, width);
    if (x + w <= width) {
        rects.push_back({x, y, w, h, color});
    } else {
        rects.push_back({x, y, width - x, h, color});
        rects.push_back({0.0f, y, x + w - width, h, color});
    }
}

void GrainLayout::build(const Input& in) {
    overviewRects.clear();
    rects.clear();
    float W = width, H = height, S = boxHeight(), m = 0.2f * S;
    if (in.overviewLo && in.overviewHi) {
        for (int i = 0; i < 256; ++i) {
            float lo = in.overviewLo[i], hi = in.overviewHi[i];
            float top = H / 2.0f - hi * m / 254.0f;
            float h = std::max((hi - lo) * m / 254.0f, 0.02f * m);
            // Even an empty bin shows a thin line across the middle.
            top = std::min(top, H / 2.0f - 0.01f * m);
            overviewRects.push_back({static_cast<float>(i) * W / 256.0f, top, W / 256.0f, h, overviewColor});
        }
    }
    if (in.frame) {
        float L = static_cast<float>(std::max(in.frame->length, 1));
        float x = (L - 1.0f - static_cast<float>(in.frame->head)) / L * W;
        rects.push_back({x, H / 2.0f - m / 2.0f, std::max(0.75f * W / 256.0f, 0.003f * W), m,
                         scheme->colors[in.frame->frozen ? 3 : 2]});
    }
    float q = S / 30.0f;
    for (const Grain& g : grains) {
        Rgb pc = panColor(g.pan, *scheme);
        float b = std::clamp(g.ghost ? 0.6f : 0.35f + 0.65f * g.level, 0.0f, 1.0f);
        Rgb color = Blend(background, pc, b);
        float y = rowY(g.side, g.row);
        float spanWidth = std::max(std::fabs(g.w), W * 0.00625f);
        float left = g.w < 0.0f ? g.x - spanWidth : g.x;
        addSpan(left, spanWidth, y - S / 120.0f, S / 60.0f, color);
        float hp = g.x + g.w * g.progress;
        float headWidth = std::max(W * 0.008f, S / 60.0f);
        addSpan(hp - headWidth / 2.0f, headWidth, y - 0.45f * q, 0.9f * q,
                Blend(pc, scheme->colors[11], 0.5f));
    }
}

void GrainLayout::update(const Input& in) {
    if (started && generation == in.generation) {
        for (Grain& g : grains)
            if (g.ghost) g.fade -= in.dt;
    } else {
        generation = in.generation;
        grains.clear();
        started = true;
    }
    if (in.frame) {
        for (int32_t i = 0; i < in.eventCount; ++i) birth(in.events[i], *in.frame);
        for (Grain& g : grains) {
            if (g.ghost) continue;
            const copperlad_rivor::GrainLiveFrame::Grain& live = in.frame->grains[g.slot];
            if (live.serial != g.serial || live.idle) {
                g.ghost = true;
                g.fade = 0.0f;
            } else {
                g.progress = g.length <= 0.0f ? 1.0f : std::clamp(live.elapsed / g.length, 0.0f, 1.0f);
                g.level = live.level;
            }
        }
    }
    grains.erase(std::remove_if(grains.begin(), grains.end(),
                                [](const Grain& g) { return g.ghost && g.fade <= 0.0f; }),
                 grains.end());
    build(in);
}

}  // namespace ferrow
