#include "granular/engine/GranularProcessor.hpp"

#include <gtest/gtest.h>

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
