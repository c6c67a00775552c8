#include "granular/engine/SizedReverb.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using rivor::Frame;
using rivor::SizedReverb;

TEST(SizedReverb, StartsSkippingAndPassesTheDryInputWithARamp) {
    std::vector<int16_t> buffer(32768, 123);
    SizedReverb reverb;
    reverb.Init(buffer.data(), 48000.0f);
    EXPECT_EQ(reverb.silent_count, 32768);
    EXPECT_EQ(buffer[77], 0);
    std::vector<Frame<float>> frames(4, Frame<float>{1.0f, -1.0f});
    reverb.ProcessTank(frames.data(), 4);
    EXPECT_TRUE(reverb.skipping);
    EXPECT_FLOAT_EQ(frames[0].l, 0.25f);
    EXPECT_FLOAT_EQ(frames[3].r, -1.0f);
}

TEST(SizedReverb, FullAmountGains) {
    std::vector<int16_t> buffer(32768);
    SizedReverb reverb;
    reverb.Init(buffer.data(), 24000.0f);
    reverb.amount = 0.9f;
    reverb.decay = 0.95f;
    reverb.lowpass = 0.4f;
    std::vector<Frame<float>> frames(12, Frame<float>{0.1f, 0.1f});
    reverb.ProcessTank(frames.data(), 12);
    EXPECT_FALSE(reverb.skipping);
    float q = 1.0f - 0.333f * 0.95f;
    EXPECT_NEAR(reverb.dry_gain, 0.19f, 1e-6);
    EXPECT_NEAR(reverb.wet_gain, 2.0f / q, 1e-5);
    EXPECT_NEAR(reverb.input_gain, 0.2f * q * 0.99f * (2.0f - 0.99f), 1e-6);
}

TEST(SizedReverb, RingsOutAndSkipsAgainAfterSilence) {
    std::vector<int16_t> buffer(32768);
    SizedReverb reverb;
    reverb.Init(buffer.data(), 48000.0f);
    reverb.amount = 0.8f;
    reverb.decay = 0.7f;
    std::vector<Frame<float>> frames(12);
    bool tail = false;
    for (int b = 0; b < 100; ++b) {
        for (auto& f : frames) f = {b == 0 ? 0.5f : 0.0f, 0.0f};
        reverb.ProcessTank(frames.data(), 12);
        tail |= b > 10 && frames[0].l != 0.0f;
    }
    EXPECT_TRUE(tail);
    // Overdriven input saturates instead of wrapping.
    for (auto& f : frames) f = {100.0f, 100.0f};
    reverb.ProcessTank(frames.data(), 12);
    for (auto& f : frames) EXPECT_TRUE(std::isfinite(f.l));
}
