#include "granular/engine/GranularProcessor.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

using rivor::Frame;

namespace {
template <typename Layout>
struct Fixture {
    std::vector<uint8_t> memory = std::vector<uint8_t>(786432);
    uint8_t* blocks[3] = {memory.data(), memory.data() + 262144, memory.data() + 524288};
    std::unique_ptr<Layout> layout = std::make_unique<Layout>();
    rivor::Parameters parameters;
    Fixture(float rate) {
        layout->Init(blocks, rate);
        parameters.size = {0.5f, 0.0f, 0.0f, false};
    }
    void run(float feedback, Frame<float> in, size_t n, bool frozen = false,
             const rivor::DelayController::Output* delays = nullptr) {
        std::vector<Frame<float>> input(n, in), output(n);
        std::vector<rivor::TriggerGenerator::Output> triggers(n, rivor::TriggerGenerator::Output{});
        bool freeze[64];
        std::fill(freeze, freeze + 64, frozen);
        layout->Process(delays ? nullptr : triggers.data(), delays, freeze, parameters, feedback, false,
                        input.data(), output.data(), n);
    }
};
using Layout16 = rivor::GranularProcessor<rivor::RESOLUTION_16_BIT, 192000, 1>;
using Layout8 = rivor::GranularProcessor<rivor::RESOLUTION_8_BIT_MU_LAW, 384000, 1>;
using HalfRate = rivor::GranularProcessor<rivor::RESOLUTION_12_BIT, 256000, 2>;
}  // namespace

TEST(GranularProcessor, WithoutFeedbackTheSaturatingMediaRecordTheInputUnchanged) {
    Fixture<Layout8> f(24000.0f);
    f.run(0.0f, {2.0f, -2.0f}, 12);
    // Neither limited nor saturated: mu-law of the 16-bit clip.
    EXPECT_FLOAT_EQ(f.layout->stereo_line().ReadHermite(1024).l, 0.98035f);
    Fixture<Layout16> g(48000.0f);
    g.run(0.0f, {2.0f, 2.0f}, 1);
    // Sixteen-bit media limits: the limiter's second stage rises from 0.5 at rate 0.5.
    EXPECT_LT(g.layout->stereo_line().ReadHermite(1024).l, 1.0f);
}

TEST(GranularProcessor, HalfRateFreezesAWholeInsideSampleAndRecordsTheLastDelayOutput) {
    Fixture<HalfRate> f(24000.0f);
    bool freeze[4] = {false, true, false, false};
    std::vector<Frame<float>> in(4, Frame<float>{0.1f, 0.1f}), out(4);
    rivor::DelayController::Output delays[4] = {};
    delays[2].taps[0] = {2048 * 1024 + 1, 1.0f};
    f.layout->Process(nullptr, delays, freeze, f.parameters, 0.0f, false, in.data(), out.data(), 4);
    EXPECT_FALSE(f.layout->stereo_line().frozen());
    EXPECT_TRUE(f.layout->delay_mode_used());
    EXPECT_EQ(f.layout->last_delay_output().taps[0].delay, (2048 * 1024 + 1) / 2);
    // The frozen inside sample was held back: one write only.
    EXPECT_EQ(f.layout->stereo_line().write_position(), 256000 - 1);
}

TEST(GranularProcessor, ConstantOffsetsDoNotReachTheFeedback) {
    Fixture<Layout16> f(48000.0f);
    rivor::DelayController::Output delays[12] = {};
    for (auto& d : delays) d.taps[0] = {100 * 1024, 1.0f};
    for (int b = 0; b < 4000; ++b) f.run(0.5f, {0.2f, 0.2f}, 12, false, delays);
    // The written level settles at the input: the 40 Hz high-pass removes the echo's offset.
    EXPECT_NEAR(f.layout->stereo_line().ReadHermite(1024).l, 0.2f, 0.01f);
}

namespace {
// Blocks of grains with no feedback, over a recording that wraps while the grains play: dense
// starts, some with random offsets, pitches up and down, grains that begin at the oldest end and
// run into the frames the block overwrites, and freezes that come and go. A -0 in a block's input
// sends that block sample by sample, where it is recorded as +0 would be; so the same run fed -0
// where the first has +0 must play the same bits whichever way each block goes.
template <typename Layout>
std::vector<Frame<float>> PlayGrains(bool mono, bool negative_zero, float pitch) {
    copperlad_dsputil::Random::Seed(0x1234567u);
    Fixture<Layout> f(48000.0f);
    f.parameters.time = {1.0f, 0.3f, 0.0f, false};
    f.parameters.size = {0.9f, 0.2f, 0.0f, false};
    f.parameters.shape = {0.5f, 0.5f, 0.0f, false};
    f.parameters.pitch = {pitch, 0.5f, 0.0f, false};
    constexpr size_t kBlock = 12;
    constexpr int kBlocks = 3000;
    std::vector<Frame<float>> played;
    uint32_t noise = 99u;
    auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(noise)) * (0.8f / 2147483648.0f);
    };
    // A full recording, so that the oldest frames the grains reach are not silence.
    for (int32_t i = 0; i < Layout::MonoLine::kLength; ++i) {
        if (i < Layout::StereoLine::kLength) f.layout->stereo_line().Write({next(), next()}, false);
        f.layout->mono_line().Write({next(), next()}, false);
    }
    for (int b = 0; b < kBlocks; ++b) {
        Frame<float> in[kBlock], out[kBlock];
        rivor::TriggerGenerator::Output triggers[kBlock] = {};
        bool freeze[kBlock] = {};
        for (size_t i = 0; i < kBlock; ++i) {
            in[i] = {next(), next()};
            triggers[i].trigger = (b * kBlock + i) % 5 == 0;
            triggers[i].subsample_offset = (b % 3) * 0.3f;
            triggers[i].regularity = 0.5f;
            freeze[i] = b % 400 > 350 && (b % 7 != 0 || i < 6);
        }
        in[b % kBlock].l = negative_zero && b % 2 == 0 ? -0.0f : 0.0f;
        f.layout->Process(triggers, nullptr, freeze, f.parameters, 0.0f, mono, in, out, kBlock);
        played.insert(played.end(), out, out + kBlock);
    }
    return played;
}

template <typename Layout>
void ExpectSameGrains(float pitch) {
    for (bool mono : {false, true}) {
        std::vector<Frame<float>> a = PlayGrains<Layout>(mono, false, pitch);
        std::vector<Frame<float>> b = PlayGrains<Layout>(mono, true, pitch);
        size_t sounding = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(std::bit_cast<uint32_t>(a[i].l), std::bit_cast<uint32_t>(b[i].l)) << mono << " " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(a[i].r), std::bit_cast<uint32_t>(b[i].r)) << mono << " " << i;
            sounding += a[i].l != 0.0f;
        }
        EXPECT_GT(sounding, a.size() / 2);
    }
}
}  // namespace

TEST(GranularProcessor, GrainsPlayTheSameBitsBlockByBlockAsSampleBySample) {
    for (float pitch : {24.0f, -12.0f}) {
        ExpectSameGrains<Layout16>(pitch);
        ExpectSameGrains<Layout8>(pitch);
    }
}
