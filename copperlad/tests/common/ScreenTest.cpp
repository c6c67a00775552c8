#include "common/Screen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

Rgb bytes(NVGcolor c) {
    return {static_cast<int>(std::lround(c.r * 255.f)), static_cast<int>(std::lround(c.g * 255.f)),
            static_cast<int>(std::lround(c.b * 255.f))};
}

TEST(ScreenColor, LuminanceCurveSamples) {
    const auto& curve = shapeui::luminanceCurve();
    const std::pair<int, float> samples[] = {{0, 0.f},        {10, 6.117f},    {25, 24.741f},
                                             {26, 26.262f},   {64, 81.554f},   {128, 161.913f},
                                             {192, 223.042f}, {254, 254.942f}, {255, 255.f}};
    for (auto [i, v] : samples) EXPECT_NEAR(curve[i], v, 2e-3) << i;
}

TEST(ScreenColor, EndsGreysTransparencyAndBounds) {
    Rgb black = bytes(shapeui::screenColor(nvgRGB(0, 0, 0)));
    Rgb white = bytes(shapeui::screenColor(nvgRGB(255, 255, 255)));
    EXPECT_EQ(black.r + black.g + black.b, 0);
    EXPECT_EQ(white.r + white.g + white.b, 765);

    NVGcolor background = shapeui::screenColor(nvgRGB(12, 14, 16));
    NVGcolor clear = shapeui::screenColor(nvgRGBA(200, 10, 90, 0));
    EXPECT_EQ(clear.r, background.r);
    EXPECT_EQ(clear.g, background.g);
    EXPECT_EQ(clear.b, background.b);
    EXPECT_EQ(clear.a, 1.f);

    for (int v : {30, 90, 128, 200}) {
        Rgb grey = bytes(shapeui::screenColor(nvgRGB(v, v, v)));
        EXPECT_EQ(grey.r, grey.g);
        EXPECT_EQ(grey.g, grey.b);
    }
    // The S-curve: deep greys darker, bright ones brighter.
    EXPECT_LT(bytes(shapeui::screenColor(nvgRGB(20, 20, 20))).r, 20);
    EXPECT_GT(bytes(shapeui::screenColor(nvgRGB(192, 192, 192))).r, 192);

    for (NVGcolor c : {nvgRGB(255, 0, 0), nvgRGB(0, 255, 40), nvgRGB(250, 120, 0), nvgRGB(20, 0, 240)}) {
        Rgb out = bytes(shapeui::screenColor(c));
        for (int ch : {out.r, out.g, out.b}) {
            EXPECT_GE(ch, 0);
            EXPECT_LE(ch, 255);
        }
    }
    // Hue kept: the largest channel of a colour stays the largest.
    Rgb orange = bytes(shapeui::screenColor(nvgRGB(250, 120, 0)));
    EXPECT_GT(orange.r, orange.g);
    EXPECT_GT(orange.g, orange.b);
}

struct RecordingPen {
    struct Move {
        bool line;
        float x, y;
    };
    std::vector<Move> moves;
    void moveTo(float x, float y) { moves.push_back({false, x, y}); }
    void lineTo(float x, float y) { moves.push_back({true, x, y}); }
};

shapeui::TraceStyle solid() {
    return {nvgRGB(255, 255, 255), 0.3f, 1.f, 0.f, 0.f, 0.f, false, false, false};
}

TEST(ScreenTrace, SolidPathsWithWrapLeadInAndClose) {
    const float values[] = {1.f, NAN, -1.f, 0.5f};
    RecordingPen none;
    shapeui::tracePath(none, values, 1, 0, 0, 100, 40, solid());
    EXPECT_TRUE(none.moves.empty());

    RecordingPen plain;
    shapeui::tracePath(plain, values, 4, 0, 0, 90, 40, solid());
    ASSERT_EQ(plain.moves.size(), 4u);
    EXPECT_FALSE(plain.moves[0].line);
    EXPECT_FLOAT_EQ(plain.moves[0].y, 0.f);   // +1 on the top edge
    EXPECT_FLOAT_EQ(plain.moves[1].y, 20.f);  // NaN on the centre line
    EXPECT_FLOAT_EQ(plain.moves[3].x, 90.f);

    shapeui::TraceStyle style = solid();
    style.leadIn = style.close = true;
    RecordingPen framed;
    shapeui::tracePath(framed, values, 4, 0, 0, 90, 40, style);
    ASSERT_EQ(framed.moves.size(), 6u);
    EXPECT_FLOAT_EQ(framed.moves[0].x, 0.f);
    EXPECT_FLOAT_EQ(framed.moves[0].y, 10.f);     // level of the last value, 0.5
    EXPECT_FLOAT_EQ(framed.moves.back().y, 0.f);  // back to the first value's level

    style.wrap = true;
    RecordingPen wrapped;
    shapeui::tracePath(wrapped, values, 4, 0, 0, 100, 40, style);
    ASSERT_EQ(wrapped.moves.size(), 5u);  // lead-in and close have no effect
    EXPECT_FLOAT_EQ(wrapped.moves.back().x, 100.f);
    EXPECT_FLOAT_EQ(wrapped.moves.back().y, 0.f);
}

TEST(ScreenTrace, DashOffsetEqualToDashStartsInTheGap) {
    const float flat[] = {0.f, 0.f};
    shapeui::TraceStyle style = solid();
    style.dash = 2.f;
    style.gap = 1.f;
    style.dashOffset = 2.f;
    RecordingPen pen;
    float w = 30.f * shapeui::kPxPerMm;
    shapeui::tracePath(pen, flat, 2, 0, 0, w, 10, style);
    ASSERT_GE(pen.moves.size(), 3u);
    EXPECT_FALSE(pen.moves[0].line);
    EXPECT_FALSE(pen.moves[1].line);  // pen lifted for the whole gap
    EXPECT_NEAR(pen.moves[1].x, 1.f * shapeui::kPxPerMm, 1e-3);
    EXPECT_TRUE(pen.moves[2].line);
    EXPECT_NEAR(pen.moves[2].x, 3.f * shapeui::kPxPerMm, 1e-3);
}

TEST(ScreenTrace, TraceAtEndsAndOutsidePositions) {
    const float v[] = {1.f, 2.f, 4.f};
    EXPECT_EQ(shapeui::traceAt(v, 3, 1.f, false), 4.f);
    EXPECT_EQ(shapeui::traceAt(v, 3, 1.f, true), 1.f);
    EXPECT_EQ(shapeui::traceAt(v, 3, -2.f, false), 1.f);
    EXPECT_EQ(shapeui::traceAt(v, 3, NAN, false), 4.f);
    EXPECT_FLOAT_EQ(shapeui::traceAt(v, 3, 0.75f, false), 3.f);
}

}  // namespace
