#include "ferrow/ScopeLayout.hpp"

#include "common/TableIndex.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ferrow {

ScopeLayout::ScopeLayout() {
    sliceRects.reserve(8);
    waveRects.reserve(320);
    rects.reserve(20);
}

void ScopeLayout::setSize(float w, float h) {
    width = std::max(w, 1.0f);
    height = std::max(h, 1.0f);
}

void ScopeLayout::clear() {
    started = false;
    rangeValid = false;
    std::fill(std::begin(tapTimers), std::end(tapTimers), 0.0f);
    sliceRects.clear();
    waveRects.clear();
    rects.clear();
}

void ScopeLayout::trackRange(float lo, float hi, bool smooth, float dt, const ZoomTuning& tuning) {
    float hold = std::max(tuning.holdSeconds, 0.0f);
    if (!smooth || !rangeValid) {
        rangeLo = lo;
        rangeHi = hi;
        loHold = hiHold = hold;
        rangeValid = true;
        return;
    }
    float k = tuning.rangeSeconds <= 0.0f ? 1.0f : 1.0f - std::exp(-dt / tuning.rangeSeconds);
    // Widens at once, narrows only after the hold, geometrically.
    if (lo <= rangeLo) {
        rangeLo = lo;
        loHold = hold;
    } else if (loHold - dt > 0.0f) {
        loHold -= dt;
    } else {
        loHold = 0.0f;
        rangeLo = std::exp(std::log(rangeLo) + k * (std::log(lo) - std::log(rangeLo)));
    }
    if (hi >= rangeHi) {
        rangeHi = hi;
        hiHold = hold;
    } else if (hiHold - dt > 0.0f) {
        hiHold -= dt;
    } else {
        hiHold = 0.0f;
        rangeHi = std::exp(std::log(rangeHi) + k * (std::log(hi) - std::log(rangeHi)));
    }
}

float ScopeLayout::tapOutput(const Input& in, float distance, float gain) const {
    if (!in.lo || !in.hi || distance < 0.0f || in.count <= 0 ||
        distance / static_cast<float>(in.span) >= static_cast<float>(in.count))
        return 0.0f;
    int i = copperlad::tableIndex(distance / static_cast<float>(in.span), in.count - 1);
    int a = std::max(std::abs(static_cast<int>(in.lo[i])), std::abs(static_cast<int>(in.hi[i])));
    float level = a > 127 ? 1.0f : static_cast<float>(a) / 127.0f;
    if (gain < 0.0f) return 0.0f;
    return gain > 1.0f ? level : level * gain;
}

float ScopeLayout::dryOutput(const Input& in) const {
    if (!in.lo || !in.hi || in.count <= 0) return 0.0f;
    int n = static_cast<int>(std::ceil(in.rate * 0.005f / static_cast<float>(in.span)));
    n = std::clamp(n, 1, in.count);
    int a = 0;
    for (int i = 0; i < n; ++i)
        a = std::max({a, std::abs(static_cast<int>(in.lo[i])), std::abs(static_cast<int>(in.hi[i]))});
    return std::min(static_cast<float>(a) / 127.0f, 1.0f);
}

float ScopeLayout::shortestViewFactor(const ZoomTuning& tuning) {
    if (tuning.shortFit > 0.846f) return 1.1111112f;
    return 0.94f / std::max(tuning.shortFit, 0.01f);
}

int ScopeLayout::entriesToRead(float view, float farthest, bool all, long entrySpan, int limit,
                               const ZoomTuning& tuning) {
    if (all) return limit;
    float r = shortestViewFactor(tuning);
    float frames = std::max(view, std::max(r, tuning.tapStretch) * farthest);
    long needed = static_cast<long>(std::ceil(frames / static_cast<float>(std::max(entrySpan, 1L)))) + 2;
    return static_cast<int>(std::min<long>(limit, needed));
}

void ScopeLayout::update(const Input& in) {
    const bool resetting = followGeneration(in);
    const float dt = std::max(in.dt, 0.0f);
    const float rate = in.rate > 0.0f ? in.rate : 48000.0f;
    for (float& t : tapTimers) t = std::max(t - dt, 0.0f);
    const float L = static_cast<float>(std::max(in.length, 1));
    zoom(in, L, dt, rate, resetting);
    started = true;
    if (in.frozen) span = L;

    sliceRects.clear();
    waveRects.clear();
    rects.clear();
    layoutWave(in);
    layoutTaps(in);
}

bool ScopeLayout::followGeneration(const Input& in) {
    if (!started || generation != in.generation) {
        generation = in.generation;
        std::fill(std::begin(tapTimers), std::end(tapTimers), 0.0f);
        rangeValid = false;
        dominantSlot = in.tapControl[1] > in.tapControl[0] ? 1 : 0;
        return true;
    }
    // The dominant slot changes only when the other one is clearly stronger.
    if (in.tapControl[1 - dominantSlot] > in.tapControl[dominantSlot] + 0.1f) dominantSlot = 1 - dominantSlot;
    return false;
}

void ScopeLayout::zoom(const Input& in, float L, float dt, float rate, bool resetting) {
    const float W = width;
    float near = L, far = 0.0f;
    bool active = false;
    const int taps = std::min(in.tapCount, 8);
    for (int i = 0; i < taps; ++i) {
        const Tap& t = in.taps[i];
        int index = std::clamp(t.index, 0, 7);
        if (t.sliced) {
            if (t.gain > 0.01f) {
                near = std::min(near, t.distance);
                far = std::max(far, t.sliceDistance);
                active = true;
            }
        } else if (t.gain > 0.01f || tapTimers[index] > 0.0f) {
            // A tap that falls silent keeps its place in the view a little longer.
            if (t.gain > 0.01f) tapTimers[index] = 0.05f + 0.05f * t.distance / rate;
            near = std::min(near, t.distance);
            far = std::max(far, t.distance);
            active = true;
        }
    }
    if (resetting) span = L;
    if (!active) return;
    trackRange(std::max(near, 1.0f), std::max(far, 1.0f), in.moving && !in.changed, dt, in.tuning);
    float shortest = std::min(0.05f * rate, L);
    float margin = W < 250.0f ? 2.5f : 1.0f + 0.006f * W;
    float guard = W < 250.0f ? 5.0f : 2.0f * margin;
    float P = 0.94f * W;
    float stretch = P > guard ? P / (P - margin) : 1.0f;
    float tapView =
        std::max(std::min(std::max(std::max(stretch, in.tuning.tapStretch) * rangeHi, shortest), L), 1.0f);
    float minView = std::max(std::min(shortestViewFactor(in.tuning) * shortest, L), 1.0f);
    float target = std::max(tapView, minView);
    if (resetting) {
        span = target;
        return;
    }
    // The view glides toward its target on a log scale.
    float tc = in.moving ? in.tuning.zoomSecondsMoving : in.tuning.zoomSeconds;
    float k = tc <= 0.0f ? 1.0f : 1.0f - std::exp(-dt / tc);
    if (std::fabs(std::log(target) - std::log(span)) < 0.0001f)
        span = target;
    else
        span = std::exp(std::log(span) + k * (std::log(target) - std::log(span)));
}

void ScopeLayout::layoutWave(const Input& in) {
    const float W = width, H = height;
    const float B = 0.7f * H;
    const float minBar = 0.02f * B;
    const float cw = 0.0029375f * W;
    const float fpc = span / 320.0f;
    const float entrySpan = static_cast<float>(std::max(in.span, 1));
    for (int i = 0; i < 320; ++i) {
        int e0 = static_cast<int>(std::floor(static_cast<float>(319 - i) * fpc / entrySpan));
        float top = H / 2.0f - minBar / 2.0f, h = minBar;
        if (in.lo && in.hi && in.count > 0 && e0 < in.count) {
            int e1 = static_cast<int>(std::ceil(static_cast<float>(320 - i) * fpc / entrySpan)) - 1;
            e1 = std::min(std::max(e1, e0), in.count - 1);
            int mn = 127, mx = -127;
            for (int e = e0; e <= e1; ++e) {
                mn = std::min(mn, static_cast<int>(in.lo[e]));
                mx = std::max(mx, static_cast<int>(in.hi[e]));
            }
            top = H / 2.0f - static_cast<float>(mx) * B / 254.0f;
            h = std::max(static_cast<float>(mx - mn) * B / 254.0f, minBar);
            top = std::min(top, H / 2.0f - minBar / 2.0f);
        }
        waveRects.push_back({static_cast<float>(i) * cw, top, cw, h, waveColor});
    }
}

void ScopeLayout::layoutTaps(const Input& in) {
    const float W = width, H = height;
    const float x0 = 0.94f * W;
    const float lw = W >= 250.0f ? 0.004f * W : 1.0f;
    const Rgb c7 = scheme->colors[7], c11 = scheme->colors[11];
    float v = dryOutput(in);
    float t = v > 1.0f ? 1.0f : 0.6f + 0.4f * v;
    rects.push_back({x0 - lw / 2.0f, 0.0f, lw, H, Blend(background, c7, t)});
    if (v > 0.0f)
        rects.push_back(
            {x0 - 1.5f * lw, H / 2.0f - 0.35f * H * v, 3.0f * lw, 0.7f * H * v, Blend(c7, c11, 0.1f)});

    const int taps = std::min(in.tapCount, 8);
    for (int i = 0; i < taps; ++i) {
        const Tap& tap = in.taps[i];
        if (!(tap.gain > 0.01f)) continue;
        int slot = (std::clamp(tap.index, 0, 7) / 2) % 2;
        Rgb cTap = scheme->colors[slot == dominantSlot ? 8 : 9];
        if (tap.sliced) {
            float xFar = std::max(xOf(tap.sliceDistance), 0.0f);
            float xNear = std::min(xOf(std::max(tap.sliceDistance - tap.sliceLength, 0.0f)), 0.94f * W);
            if (xFar < xNear)
                sliceRects.push_back({xFar, 0.0f, xNear - xFar, H, Blend(background, cTap, 0.15f)});
        }
        if (tap.distance < 0.0f || tap.distance > span) continue;
        float x = xOf(tap.distance);
        float level = tapOutput(in, tap.distance, tap.gain);
        float b = std::min(std::clamp(tap.control, 0.0f, 1.0f) * 0.6f + 0.4f * level, 1.0f);
        rects.push_back({x - lw / 2.0f, 0.0f, lw, H, Blend(background, cTap, b)});
        if (level > 0.0f)
            rects.push_back({x - 1.5f * lw, H / 2.0f - 0.35f * H * level, 3.0f * lw, 0.7f * H * level,
                             Blend(cTap, c11, 0.1f)});
    }
}

}  // namespace ferrow
