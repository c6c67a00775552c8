#include "Wavetable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

wt_header header(int samples, int tables, uint16_t flags) {
    wt_header h{};
    h.n_samples = samples;
    h.n_tables = static_cast<int16_t>(tables);
    h.flags = flags;
    return h;
}

std::vector<float> sineFrames(int n, int frames) {
    std::vector<float> d(static_cast<size_t>(n) * frames);
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < n; ++i) d[f * n + i] = std::sin(2.0 * M_PI * (f + 1) * i / n) * 0.5f;
    return d;
}

TEST(Wavetable, OneFrameOf256BuildsSevenLevelsAndThreeFloatFrames) {
    Wavetable wt;
    auto data = sineFrames(256, 1);
    auto h = header(256, 1, 0);
    ASSERT_TRUE(wt.BuildWT(data.data(), h, false));
    EXPECT_TRUE(wt.has_been_built);
    EXPECT_EQ(wt.n_tables, 1);
    EXPECT_EQ(wt.n_samples_log2, 8);
    for (int l = 1; l <= 7; ++l) EXPECT_NE(wt.float_tables[l][0], nullptr) << l;
    EXPECT_EQ(wt.float_tables[8][0], nullptr);
    // Pad frames exist at every level and read silence.
    for (int j = 1; j <= 2; ++j)
        for (int l = 0; l <= 8; ++l) {
            ASSERT_NE(wt.float_tables[l][j], nullptr);
            for (int i = 0; i < (256 >> l); ++i) ASSERT_EQ(wt.float_tables[l][j][i], 0.f);
        }
}

TEST(Wavetable, PadFramesDoNotOverlapTheMipLevels) {
    // The pad frames of a table of fewer than three frames must lie outside every mip level of the
    // real frames (which MipMapWT writes after the pads were cleared), also for lengths that are not
    // a power of two, whose level blocks are longer than the frames' own lengths.
    struct Case {
        int samples, frames;
    };
    for (const Case& c : {Case{64, 2}, Case{64, 1}, Case{7, 2}, Case{7, 1}, Case{100, 2}}) {
        Wavetable wt;
        auto data = sineFrames(c.samples, c.frames);
        auto h = header(c.samples, c.frames, 0);
        ASSERT_TRUE(wt.BuildWT(data.data(), h, false));
        for (int j = c.frames; j < 3; ++j)
            for (int l = 0; l < 16 && (c.samples >> l) >= 1; ++l) {
                const float* pad = wt.float_tables[l][j];
                const int padLength = c.samples >> l;
                for (int rl = 0; rl < 16 && (c.samples >> rl) >= 1; ++rl)
                    for (int k = 0; k < c.frames; ++k) {
                        const float* start = wt.float_tables[rl][k];
                        if (!start) continue;
                        EXPECT_TRUE(pad >= start + (c.samples >> rl) || pad + padLength <= start)
                            << c.samples << "x" << c.frames << " pad " << j << " level " << l << " vs level "
                            << rl;
                    }
                for (int i = 0; i < padLength; ++i) EXPECT_EQ(pad[i], 0.f) << c.samples << " level " << l;
            }
    }
    Wavetable wt;
    auto data = sineFrames(64, 2);
    auto h = header(64, 2, 0);
    ASSERT_TRUE(wt.BuildWT(data.data(), h, false));
    float peak = 0;
    for (int i = 0; i < 32; ++i) peak = std::max(peak, std::fabs(wt.float_tables[1][0][i]));
    EXPECT_NEAR(peak, 0.5f, 0.02f);
}

TEST(Wavetable, SampleFormatsConvert) {
    Wavetable wt;
    std::vector<int16_t> i16(8, 16384);
    auto h = header(8, 1, wtf_int16);
    ASSERT_TRUE(wt.BuildWT(i16.data(), h, false));
    EXPECT_FLOAT_EQ(wt.float_tables[0][0][3], 1.0f);
    h = header(8, 1, wtf_int16 | wtf_int16_is_16);
    ASSERT_TRUE(wt.BuildWT(i16.data(), h, false));
    EXPECT_FLOAT_EQ(wt.float_tables[0][0][3], 0.5f);

    std::vector<float> f{1.0f, -1.0f, 0.99999f, -2.f, 0.f, 0.f, 0.f, 0.f};
    h = header(8, 1, 0);
    ASSERT_TRUE(wt.BuildWT(f.data(), h, false));
    const int16_t* s = wt.int16_tables[0][0] + FIRoffsetI16;
    EXPECT_EQ(s[0], 16383);
    EXPECT_EQ(s[1], -16384);
    EXPECT_EQ(s[2], 16383);
    EXPECT_EQ(s[3], -16384);
    // A float sample past full scale plays as it is; only its 16-bit form is held at full scale.
    EXPECT_EQ(wt.float_tables[0][0][3], -2.f);

    // Samples that are no number play as silence in both forms.
    f = {std::nanf(""), INFINITY, -INFINITY, 1e30f, 0.25f, 0.f, 0.f, 0.f};
    ASSERT_TRUE(wt.BuildWT(f.data(), h, false));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(wt.float_tables[0][0][i], 0.f) << i;
        EXPECT_EQ(s[i], 0) << i;
    }
    EXPECT_EQ(s[3], 16383);
    // A huge finite sample too, and the filtered levels stay finite.
    EXPECT_EQ(wt.float_tables[0][0][3], 1e30f);
    for (int l = 1; l <= 2; ++l)
        for (int i = 0; i < (8 >> l); ++i) EXPECT_TRUE(std::isfinite(wt.float_tables[l][0][i]));
}

TEST(Wavetable, SixteenBitGuardsWrapAroundTheCycle) {
    Wavetable wt;
    std::vector<int16_t> ramp(256);
    for (int i = 0; i < 256; ++i) ramp[i] = static_cast<int16_t>(i);
    auto h = header(256, 1, wtf_int16);
    ASSERT_TRUE(wt.BuildWT(ramp.data(), h, false));
    const int16_t* f = wt.int16_tables[0][0];
    EXPECT_EQ(std::vector<int16_t>(f, f + 6), (std::vector<int16_t>{252, 253, 254, 255, 0, 1}));
    EXPECT_EQ(std::vector<int16_t>(f + 258, f + 264), (std::vector<int16_t>{254, 255, 0, 1, 2, 3}));
}

TEST(Wavetable, AppendedSilenceAndLimits) {
    Wavetable wt;
    auto data = sineFrames(32, 10);
    auto h = header(32, 10, 0);
    ASSERT_TRUE(wt.BuildWT(data.data(), h, true));
    EXPECT_EQ(wt.n_tables, 13);
    for (int j = 10; j < 13; ++j)
        for (int i = 0; i < 32; ++i) EXPECT_EQ(wt.float_tables[0][j][i], 0.f);
    // Rebuilt into the same blocks over a loud table: the silent frames' 16-bit guards are silent too.
    std::vector<float> loud(32 * 13, 0.9f);
    auto hl = header(32, 13, 0);
    ASSERT_TRUE(wt.BuildWT(loud.data(), hl, false));
    const float* block = wt.float_data;
    ASSERT_TRUE(wt.BuildWT(data.data(), h, true));
    EXPECT_EQ(wt.float_data, block);
    for (int j = 10; j < 13; ++j)
        for (int i = 0; i < 32 + FIRipol_N; ++i) EXPECT_EQ(wt.int16_tables[0][j][i], 0) << j << " " << i;

    struct Case {
        int samples, tables;
        bool silence, ok;
    };
    for (const Case& c : {Case{0, 1, false, false}, Case{4097, 1, false, false}, Case{4096, 1, false, true},
                          Case{2, 513, false, false}, Case{2, 512, false, true}, Case{2, 510, true, false},
                          Case{2, 509, true, true}}) {
        Wavetable t;
        std::vector<float> d(static_cast<size_t>(c.samples > 0 ? c.samples : 1) *
                             (c.tables > 0 ? c.tables : 1));
        auto hh = header(c.samples, c.tables, 0);
        EXPECT_EQ(t.BuildWT(d.data(), hh, c.silence), c.ok) << c.samples << "x" << c.tables;
        EXPECT_EQ(t.has_been_built, c.ok);
    }
}

TEST(Wavetable, RebuildsReuseBlocksThatFitAndGrowOtherwise) {
    Wavetable wt;
    auto big = sineFrames(512, 4);
    auto h = header(512, 4, 0);
    ASSERT_TRUE(wt.BuildWT(big.data(), h, false));
    float* block = wt.float_data;
    size_t capacity = wt.allocated_elements;
    auto small = sineFrames(128, 2);
    h = header(128, 2, 0);
    ASSERT_TRUE(wt.BuildWT(small.data(), h, false));
    EXPECT_EQ(wt.float_data, block);
    EXPECT_EQ(wt.allocated_elements, capacity);
    auto bigger = sineFrames(1024, 8);
    h = header(1024, 8, 0);
    ASSERT_TRUE(wt.BuildWT(bigger.data(), h, false));
    EXPECT_GT(wt.allocated_elements, capacity);
    EXPECT_EQ(wt.allocated_elements, Wavetable::requiredElements(1024, 8));
}

TEST(Wavetable, TinyFramesMakeNoMipLevels) {
    Wavetable wt;
    std::vector<float> d{0.5f, -0.5f};
    auto h = header(2, 1, 0);
    ASSERT_TRUE(wt.BuildWT(d.data(), h, false));
    EXPECT_EQ(wt.int16_tables[1][0], nullptr);
}

TEST(Wavetable, SampleModeFiltersAcrossFrameEdges) {
    // A continuous ramp split into frames: level 1 of frame 0 near its end sees frame 1's start.
    Wavetable wt;
    std::vector<float> d(64 * 3);
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<float>(i) / d.size();
    auto h = header(64, 3, wtf_is_sample);
    ASSERT_TRUE(wt.BuildWT(d.data(), h, true));
    const float* l1 = wt.float_tables[1][0];
    EXPECT_NEAR(l1[31], 62.f / d.size(), 0.01f);
    EXPECT_GT(l1[31], l1[0]);
}

}  // namespace
