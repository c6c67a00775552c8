#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/effects/grain/GranularProcessor.h"

using namespace grainfx;

namespace {
constexpr size_t kLarge = 118784, kSmall = 65408;

struct Rig {
    std::vector<uint8_t> large, small;
    std::unique_ptr<GranularProcessor> processor = std::make_unique<GranularProcessor>();
    long frame = 0;

    explicit Rig(size_t large_bytes = kLarge, size_t small_bytes = kSmall)
        : large(large_bytes), small(small_bytes) {
        processor->Init(large.data(), large.size(), small.data(), small.size());
        Parameters& p = *processor->mutable_parameters();
        p = Parameters{};
        p.size = 0.5f;
        p.density = 0.7f;
        p.texture = 0.5f;
        p.dry_wet = 1.f;
    }
    Parameters& p() { return *processor->mutable_parameters(); }
    // A two-tone input, run for `blocks` blocks of 8; returns a checksum of the output.
    double run(int blocks, bool prepare = true) {
        double sum = 0;
        ShortFrame in[8], out[8];
        for (int b = 0; b < blocks; ++b) {
            for (auto& f : in) {
                const double t = static_cast<double>(frame++);
                f.l = static_cast<int16_t>(12000 * std::sin(t * 0.031) + 3000 * std::sin(t * 0.0021));
                f.r = static_cast<int16_t>(10000 * std::sin(t * 0.017));
            }
            if (prepare) processor->Prepare();
            processor->Process(in, out, 8);
            for (int i = 0; i < 8; ++i) sum += std::abs(out[i].l) + 0.5 * std::abs(out[i].r);
            last = out[7];
        }
        return sum;
    }
    ShortFrame last{};
};
}  // namespace

TEST(GranularProcessorTest, SilentUntilPreparedAndWhenTheBlocksDoNotFit) {
    Rig rig;
    EXPECT_EQ(rig.run(4, false), 0.0);
    EXPECT_GT(rig.run(400), 0.0);

    // A workspace too small for the diffuser, reverb and pitch shifter: refused, silent, no crash.
    for (int mode : {0, 3}) {
        Rig small(kSmall + 40000, kSmall);
        small.processor->set_playback_mode(static_cast<uint8_t>(mode));
        EXPECT_EQ(small.run(50), 0.0) << mode;
        EXPECT_FALSE(small.processor->layout_fits());
    }
    Rig tinyMono(kLarge, 1000);
    tinyMono.processor->set_quality(1);
    EXPECT_EQ(tinyMono.run(50), 0.0);
    EXPECT_FALSE(tinyMono.processor->layout_fits());
}

TEST(GranularProcessorTest, LayoutGivesRecordingLengthsAndTexturesForEachQuality) {
    struct Case {
        int quality;
        int32_t recording;  // samples per channel
        int32_t textures;   // usable, spectral mode
    };
    const Case cases[] = {{0, 32696, 2}, {1, 59384, 6}, {2, 65400, 2}, {3, 118776, 6}};
    for (const Case& c : cases) {
        Rig rig;
        rig.processor->set_quality(c.quality);
        rig.run(1);
        EXPECT_TRUE(rig.processor->layout_fits()) << c.quality;
        EXPECT_EQ(rig.processor->recording_size(), c.recording) << c.quality;
        EXPECT_EQ(rig.processor->num_channels(), (c.quality & 1) ? 1 : 2);
        rig.processor->set_playback_mode(PLAYBACK_MODE_SPECTRAL);
        rig.run(1);
        EXPECT_EQ(rig.processor->num_textures(), c.textures) << c.quality;
    }
}

TEST(GranularProcessorTest, ModeChangesAmongTheTimeModesKeepTheRecording) {
    // Record in mode 1, freeze, move to mode 2: the frozen loop still plays what was recorded.
    Rig rig;
    rig.processor->set_playback_mode(PLAYBACK_MODE_STRETCH);
    rig.run(2000);
    rig.p().freeze = true;
    rig.processor->set_playback_mode(PLAYBACK_MODE_LOOPING_DELAY);
    rig.run(1);
    EXPECT_TRUE(rig.processor->layout_fits());
    EXPECT_GT(rig.run(200), 10000.0);
    // Into the spectral mode and back: memory is laid out again, the freeze released and the
    // recording emptied - frozen again, it plays silence once the filters have settled.
    rig.processor->set_playback_mode(PLAYBACK_MODE_SPECTRAL);
    rig.run(1);
    EXPECT_FALSE(rig.p().freeze);
    rig.processor->set_playback_mode(PLAYBACK_MODE_LOOPING_DELAY);
    rig.processor->Prepare();
    EXPECT_FALSE(rig.p().freeze);
    rig.p().freeze = true;
    ShortFrame zero[8]{}, out[8];
    double late = 0;
    for (int b = 0; b < 1000; ++b) {
        rig.processor->Prepare();
        rig.processor->Process(zero, out, 8);
        if (b >= 800)
            for (auto f : out) late += std::abs(f.l) + std::abs(f.r);
    }
    EXPECT_EQ(late, 0.0);
}

TEST(GranularProcessorTest, OneChannelRecordsTheAverageOfBothInputs) {
    // A hard-left input and the same signal at half level on both sides play back alike.
    auto play = [](bool hardLeft) {
        Rig rig;
        rig.processor->set_quality(1);
        rig.processor->set_playback_mode(PLAYBACK_MODE_LOOPING_DELAY);
        std::vector<int16_t> result;
        ShortFrame in[8], out[8];
        for (int b = 0; b < 300; ++b) {
            for (int i = 0; i < 8; ++i) {
                const int16_t x = static_cast<int16_t>(8000 * std::sin((b * 8 + i) * 0.05));
                in[i] = hardLeft ? ShortFrame{static_cast<int16_t>(2 * x), 0} : ShortFrame{x, x};
            }
            rig.processor->Prepare();
            rig.processor->Process(in, out, 8);
            // Past the dry/wet glide from dry: the wet path alone.
            if (b >= 100)
                for (auto f : out) result.insert(result.end(), {f.l, f.r});
        }
        return result;
    };
    const auto left = play(true), both = play(false);
    ASSERT_EQ(left.size(), both.size());
    // Equal but for the last bit: the dry share glides toward 0 without reaching it exactly.
    for (size_t i = 0; i < left.size(); ++i) ASSERT_NEAR(left[i], both[i], 1) << i;
    int peak = 0;
    for (int16_t v : left) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 1000);
}

TEST(GranularProcessorTest, PinnedOutputsInEveryModeAndQuality) {
    // The same numbers on every target: grains, windows, loops and spectra hang on exact
    // fixed-point steps and the order of the random draws.
    const double expected[4][4] = {{31022671.5, 14985525.0, 13606038.0, 6625352.0},
                                   {30005797.5, 16915403.5, 23750663.5, 13641416.5},
                                   {42659851.5, 27078951.0, 42183559.0, 26087641.5},
                                   {51772825.5, 33509890.0, 20449338.0, 16991465.5}};
    for (int mode = 0; mode < 4; ++mode) {
        for (int quality = 0; quality < 4; ++quality) {
            dsputil::Random::Seed(33);
            Rig rig;
            rig.processor->set_playback_mode(static_cast<uint8_t>(mode));
            rig.processor->set_quality(quality);
            rig.p().feedback = 0.3f;
            rig.p().reverb = 0.4f;
            rig.p().pitch = 5.f;
            rig.p().stereo_spread = 0.5f;
            double sum = rig.run(1500);
            rig.p().freeze = true;
            rig.p().trigger = true;
            sum += rig.run(1);
            rig.p().trigger = false;
            sum += rig.run(600);
            // The spectral mode rests on a transform library built differently per target: it agrees
            // to a part in a thousand there, the time modes to the last bit.
            if (mode == PLAYBACK_MODE_SPECTRAL)
                EXPECT_NEAR(sum, expected[mode][quality], 1e-3 * expected[mode][quality]) << quality;
            else
                EXPECT_EQ(sum, expected[mode][quality]) << mode << " " << quality;
        }
    }
}

TEST(HalfRateConverterTest, DownThenUpKeepsALowToneAndHalvesTheCount) {
    HalfRateConverter down, up;
    down.Init();
    up.Init();
    float sum = 0;
    for (float c : src_filter_1x_2_45) sum += c;
    EXPECT_NEAR(sum, 1.f, 1e-6);
    std::vector<FloatFrame> x(512), half(256), back(512);
    for (int i = 0; i < 512; ++i) x[i] = {std::sin(i * 0.05f), 0.25f};
    down.Down(x.data(), half.data(), 512);
    up.Up(half.data(), back.data(), 256);
    EXPECT_NEAR(half[200].r, 0.25f, 1e-3);  // DC passes at gain 1 both ways
    EXPECT_NEAR(back[500].r, 0.25f, 2e-3);
    // A tone well inside the pass band returns whole, a fixed number of frames late.
    float best = 1.f;
    int delay = 0;
    for (int d = 0; d < 64; ++d) {
        float worst = 0;
        for (int i = 100; i < 512; ++i) worst = std::max(worst, std::fabs(back[i].l - x[i - d].l));
        if (worst < best) best = worst, delay = d;
    }
    EXPECT_LT(best, 0.02f) << delay;  // the true delay lies between two frames
    EXPECT_EQ(delay, 43);
}
