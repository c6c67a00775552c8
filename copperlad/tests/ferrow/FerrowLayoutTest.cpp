#include "ferrow/FerrowColors.hpp"
#include "ferrow/GrainLayout.hpp"
#include "ferrow/ScopeLayout.hpp"

#include <gtest/gtest.h>

using ferrow::GrainLayout;
using ferrow::ScopeLayout;

namespace {
copperlad_rivor::GrainLiveFrame liveFrame(int32_t length) {
    copperlad_rivor::GrainLiveFrame f{};
    f.length = length;
    f.tapControl[0] = 1.0f;
    for (auto& g : f.grains) g.idle = 1;
    return f;
}
}  // namespace

TEST(GrainLayout, RowsAndRowPlacement) {
    GrainLayout layout;
    layout.setSize(159.44882f, 119.58661f);
    EXPECT_EQ(layout.rows, 17);
    layout.setSize(160.0f, 90.0f);
    EXPECT_EQ(layout.rows, 12);
    // Unison takes row 0 above; with that taken where it lies, row 0 below wins over row 1 above.
    copperlad_rivor::GrainLiveFrame f = liveFrame(1000);
    for (int slot = 0; slot < 2; ++slot) {
        f.grains[slot] = {1, 500, 1.0f, 0, 0.0f};
        layout.birth({1, slot, 500, 1.0f, 100.0f, 0.5f}, f);
    }
    ASSERT_EQ(layout.grains.size(), 2u);
    EXPECT_EQ(layout.grains[0].side, 1);
    EXPECT_EQ(layout.grains[0].row, 0);
    EXPECT_EQ(layout.grains[1].side, -1);
    EXPECT_EQ(layout.grains[1].row, 0);
    // An octave up lies halfway between rows 5 and 6 of 12 (2.18 semitones apart): the lower wins.
    int side, row;
    layout.chooseRow(2.0f, 10.0f, 5.0f, &side, &row);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(row, 5);
}

TEST(GrainLayout, SpansWrapAndReverseGrainsSpanLeftwards) {
    GrainLayout layout;
    layout.setSize(200.0f, 100.0f);
    layout.addSpan(190.0f, 20.0f, 5.0f, 2.0f, {1, 2, 3});
    ASSERT_EQ(layout.rects.size(), 2u);
    EXPECT_FLOAT_EQ(layout.rects[0].w, 10.0f);
    EXPECT_FLOAT_EQ(layout.rects[1].x, 0.0f);
    EXPECT_FLOAT_EQ(layout.rects[1].w, 10.0f);
    copperlad_rivor::GrainLiveFrame f = liveFrame(1000);
    f.grains[0] = {1, 500, 1.0f, 0, 0.0f};
    layout.birth({1, 0, 500, -1.0f, 100.0f, 0.5f}, f);
    EXPECT_LT(layout.grains[0].w, 0.0f);
}

TEST(GrainLayout, BirthsOfEndedGrainsLingerAndTheLimitDropsGhostsFirst) {
    GrainLayout layout;
    layout.setSize(200.0f, 100.0f);
    copperlad_rivor::GrainLiveFrame f = liveFrame(1000);
    copperlad_rivor::GrainStartEvent ended{7, 3, 100, 1.0f, 50.0f, 0.5f};
    GrainLayout::Input in{1, nullptr, nullptr, &f, &ended, 1, 0.0f};
    layout.update(in);
    ASSERT_EQ(layout.grains.size(), 1u);
    EXPECT_TRUE(layout.grains[0].ghost);
    in.eventCount = 0;
    in.dt = 0.05f;
    layout.update(in);
    EXPECT_EQ(layout.grains.size(), 1u);
    layout.update(in);
    EXPECT_TRUE(layout.grains.empty());
    // A new overview generation forgets every grain.
    layout.update({1, nullptr, nullptr, &f, &ended, 1, 0.0f});
    layout.update({2, nullptr, nullptr, &f, nullptr, 0, 0.0f});
    EXPECT_TRUE(layout.grains.empty());
}

TEST(GrainLayout, SilentOverviewBinsDrawAThinLine) {
    GrainLayout layout;
    layout.setSize(256.0f, 144.0f);
    int8_t zeros[256] = {};
    layout.build({0, zeros, zeros, nullptr, nullptr, 0, 0.0f});
    ASSERT_EQ(layout.overviewRects.size(), 256u);
    float m = 0.2f * 144.0f;
    EXPECT_FLOAT_EQ(layout.overviewRects[10].h, 0.02f * m);
    EXPECT_FLOAT_EQ(layout.overviewRects[10].y, 72.0f - 0.01f * m);
}

TEST(ScopeLayout, EntriesToReadAndTheMeter) {
    ferrow::ZoomTuning tuning;
    EXPECT_EQ(ScopeLayout::entriesToRead(1000.0f, 2000.0f, true, 24, 8192, tuning), 8192);
    EXPECT_EQ(ScopeLayout::entriesToRead(2400.0f, 100.0f, false, 24, 8192, tuning), 102);
    ScopeLayout scope;
    scope.setSize(200.0f, 100.0f);
    int8_t lo[100] = {}, hi[100] = {};
    ScopeLayout::Input in{};
    in.lo = lo;
    in.hi = hi;
    in.count = 100;
    in.span = 24;
    in.rate = 48000.0f;
    in.length = 192000;
    in.tapCount = 8;
    scope.update(in);
    EXPECT_EQ(scope.span, 192000.0f);  // first frame with no audible tap: the whole line
    ASSERT_EQ(scope.waveRects.size(), 320u);
    // Silence for the last 5 ms: the meter line at 60 % and no bar.
    ASSERT_EQ(scope.rects.size(), 1u);
    EXPECT_EQ(scope.rects[0].color.r, ferrow::Blend(scope.background, ferrow::kSchemes[0].colors[7], 0.6f).r);
}

TEST(ScopeLayout, ZoomFollowsTheFarthestTap) {
    ScopeLayout scope;
    scope.setSize(200.0f, 100.0f);
    ScopeLayout::Input in{};
    in.span = 24;
    in.rate = 48000.0f;
    in.length = 192000;
    in.tapCount = 8;
    in.taps[0] = {30000.0f, 1.0f, 0, false, 0.0f, 0.0f, 1.0f};
    scope.update(in);
    // The farthest tap lands 2.5 px inside the left edge of the 188 px plot.
    float stretch = 188.0f / (188.0f - 2.5f);
    EXPECT_NEAR(scope.span, 30000.0f * stretch, 1.0f);
    ASSERT_GE(scope.rects.size(), 2u);
    EXPECT_NEAR(scope.rects[1].x + scope.rects[1].w / 2.0f, 2.5f, 0.01f);
    // A near tap still shows at least the shortest view: 0.94 / 0.12 x 50 ms.
    ScopeLayout near;
    near.setSize(200.0f, 100.0f);
    in.taps[0].distance = 1200.0f;
    near.update(in);
    EXPECT_NEAR(near.span, 0.94f / 0.12f * 2400.0f, 1.0f);
}

TEST(FerrowColors, ToNvgKeepsBlackAndGreysAndLiftsTones) {
    NVGcolor black = ferrow::toNvg({0, 0, 0});
    EXPECT_EQ(black.r, 0.0f);
    EXPECT_EQ(black.a, 1.0f);
    NVGcolor grey = ferrow::toNvg({60, 60, 60});
    EXPECT_FLOAT_EQ(grey.r, grey.g);
    EXPECT_FLOAT_EQ(grey.g, grey.b);
    EXPECT_GT(grey.r, 60.0f / 255.0f);
    EXPECT_EQ(ferrow::toNvg({255, 255, 255}).r, 1.0f);
    EXPECT_EQ(GrainLayout::panColor(0.5f, ferrow::kSchemes[0]).r, ferrow::kSchemes[0].colors[5].r);
    EXPECT_EQ(GrainLayout::panColor(-3.0f, ferrow::kSchemes[0]).b, ferrow::kSchemes[0].colors[4].b);
}
