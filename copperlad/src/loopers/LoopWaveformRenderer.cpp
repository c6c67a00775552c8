#include "loopers/LoopWaveformRenderer.hpp"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kBackground[3] = {16, 20, 24};
constexpr uint8_t kWave[3] = {81, 102, 122};

void fill(uint32_t* pixels, size_t count, uint32_t colour) {
    std::fill(pixels, pixels + count, colour);
}

void paintColumn(uint32_t* pixels, int width, int x, long from, long to, uint32_t colour) {
    for (long y = from; y <= to; ++y) pixels[static_cast<size_t>(y) * width + x] = colour;
}

}  // namespace

void LoopWaveformRenderer::drawGridBars(uint32_t* pixels, int w, int h, int d, PackFn pack) {
    if (w < 1 || h < 1 || d < 2) return;
    const int c = std::clamp(static_cast<int>(std::lround(std::log2(std::max(d, 4) / 4.0))), 0, 4);
    const int barWidth = w < 600 ? 1 : w / 300;
    for (int level = c; level >= 0; --level) {
        const float x = c == 0 ? 0.f : static_cast<float>(level) / static_cast<float>(c);
        const uint32_t colour = pack(static_cast<uint8_t>(std::lround(217.f + -120.600006f * x)),
                                     static_cast<uint8_t>(std::lround(164.f + -86.4f * x)),
                                     static_cast<uint8_t>(std::lround(74.f + -30.000002f * x)), 255);
        for (int i = 1; i < d; ++i) {
            const int r = __builtin_ctz(static_cast<unsigned>(i));
            const int barLevel = r >= c ? 0 : c - r;
            if (barLevel != level) continue;
            const auto left = static_cast<int>(static_cast<int64_t>(i) * w / d);
            const int tick = std::max(1, h / (2 * (level + 1)));
            for (int col = left; col < left + barWidth; ++col) {
                if (col < 0 || col >= w) continue;
                if (level == 0) {
                    paintColumn(pixels, w, col, 0, h - 1, colour);
                } else {
                    paintColumn(pixels, w, col, 0, tick - 1, colour);
                    paintColumn(pixels, w, col, std::max(h - tick, 0), h - 1, colour);
                }
            }
        }
    }
}

void LoopWaveformRenderer::renderWaveform(uint32_t* pixels, int w, int h, const LoopEngine& engine,
                                          PackFn pack) {
    if (w < 1 || h < 1) return;
    fill(pixels, static_cast<size_t>(w) * h, pack(kBackground[0], kBackground[1], kBackground[2], 255));
    const LoopEngine::DisplaySnapshot s = engine.displaySnapshot();
    uint64_t n = s.loopLength;
    if (n == 0) {
        if (!s.recording) return;
        n = s.writePos;
        if (n == 0 || h == 1) return;
    } else if (h == 1) {
        if (s.grid > 1) drawGridBars(pixels, w, h, s.grid, pack);
        return;
    }
    n = std::min<uint64_t>(n, engine.bufferL.size());
    if (n == 0) return;
    const float* left = engine.bufferL.data();
    const float* right = engine.bufferR.data();
    float peak = 0.f;
    for (uint64_t i = 0; i < n; ++i)
        peak = std::max({peak, std::fabs(loadSample(left[i])), std::fabs(loadSample(right[i]))});
    float fillFraction = 0.2f;
    if (peak > 1e-6f) {
        const float db = 20.f * std::log10(peak * 0.5f);
        const float q = (db + 48.f) * 0.020833334f;
        fillFraction = q < 0.f ? 0.2f : (db > 0.f ? 0.85f : 0.2f + 0.65f * q);
    }
    const uint32_t colour = pack(kWave[0], kWave[1], kWave[2], 255);
    for (int x = 0; x < w; ++x) {
        const uint64_t from = static_cast<uint64_t>(x) * n / w;
        const uint64_t to = std::max(from + 1, static_cast<uint64_t>(x + 1) * n / w);
        float minL = loadSample(left[from]), maxL = minL, minR = loadSample(right[from]), maxR = minR;
        for (uint64_t i = from; i < to && i < n; ++i) {
            const float l = loadSample(left[i]), r = loadSample(right[i]);
            minL = std::min(minL, l);
            maxL = std::max(maxL, l);
            minR = std::min(minR, r);
            maxR = std::max(maxR, r);
        }
        if (h > 7) {
            const int half = h / 2;
            const float g = static_cast<float>(half - 1) / 2.f;
            const float scale = peak > 1e-6f ? g * fillFraction / peak : 0.f;
            const long lastRow = std::min(half - 1, h - 1);
            paintColumn(pixels, w, x, std::max(0L, std::lround(g - scale * maxL)),
                        std::min(std::lround(g - scale * minL), lastRow), colour);
            const int b = h - half;
            paintColumn(pixels, w, x, std::max(static_cast<long>(b), b + std::lround(g - scale * maxR)),
                        std::min(b + std::lround(g - scale * minR), static_cast<long>(h - 1)), colour);
        } else {
            const float centre = static_cast<float>(h - 1) / 2.f;
            const float scale = peak > 1e-6f ? centre * fillFraction / peak : 0.f;
            const float lo = std::min(minL, minR), hi = std::max(maxL, maxR);
            paintColumn(pixels, w, x, std::max(0L, std::lround(centre - scale * hi)),
                        std::min(std::lround(centre - scale * lo), static_cast<long>(h - 1)), colour);
        }
    }
    if (s.loopLength > 0 && s.grid > 1) drawGridBars(pixels, w, h, s.grid, pack);
}

void LoopWaveformRenderer::renderLanes(uint32_t* pixels, int w, int a, int b, const LoopEngine& engine,
                                       PackFn pack) {
    if (a < 1 || b < 1 || w < 1) return;
    fill(pixels, static_cast<size_t>(w) * a, pack(kBackground[0], kBackground[1], kBackground[2], 255));
    const LoopEngine::DisplaySnapshot s = engine.displaySnapshot();
    if (s.loopLength == 0) return;
    const int marker = w < 270 ? 2 : w / 90;
    for (int k = 0; k < engine.numHeads && k < 4; ++k) {
        const int top = k * b;
        const int bottom = std::min(a - 1, k * b + b - 2);
        const rindle::HeadColor& c = rindle::kHeadColors[k];
        const bool running = s.headRunning[k];
        auto scaled = [](uint8_t v, float f) { return static_cast<uint8_t>(std::floor(v * f)); };
        const float windowShade = running ? 0.4f : 0.2f;
        const uint32_t windowColour =
            pack(scaled(c.r, windowShade), scaled(c.g, windowShade), scaled(c.b, windowShade), 255);
        const uint32_t markerColour =
            running ? pack(c.r, c.g, c.b, 255)
                    : pack(scaled(c.r, 0.4f), scaled(c.g, 0.4f), scaled(c.b, 0.4f), 255);
        auto span = [&](long from, long to, uint32_t colour) {
            from = std::max(from, 0L);
            to = std::min(to, static_cast<long>(w - 1));
            for (int y = top; y <= bottom; ++y)
                for (long x = from; x <= to; ++x) pixels[static_cast<size_t>(y) * w + x] = colour;
        };
        const float last = static_cast<float>(w - 1);
        span(std::lroundf(last * s.headStart[k]), std::lroundf(last * s.headEnd[k]), windowColour);
        const long p = std::lroundf(last * s.headPos[k]);
        span(p - marker / 2, p - marker / 2 + marker - 1, markerColour);
    }
    if (s.grid >= 2) drawGridBars(pixels, w, a, s.grid, pack);
}
