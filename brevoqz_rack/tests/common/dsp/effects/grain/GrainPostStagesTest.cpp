#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/effects/grain/AllpassDiffuser.h"
#include "dsp/effects/grain/DualTapPitchShifter.h"
#include "dsp/effects/grain/Reverb.h"

using namespace grainfx;

namespace {
std::vector<FloatFrame> impulse(int n, float level = 0.5f) {
    std::vector<FloatFrame> f(static_cast<size_t>(n), FloatFrame{0.f, 0.f});
    f[0] = {level, level};
    return f;
}
}  // namespace

TEST(GrainDelayRingTest, ALineReturnsItsInputAtItsTailAndTheFixedFormatsSaturate) {
    alignas(4) int16_t memory[64];
    DelayRing<Fixed12Format, 64> ring;
    ring.Init(memory);
    const DelayLine line{5, 10};
    std::vector<float> tails;
    for (int frame = 0; frame < 12; ++frame) {
        ring.Advance();
        ring.Load(0.f);
        ring.ReadTail(line, 1.f);
        tails.push_back(ring.Read());
        ring.Load(frame == 0 ? 100.f : 0.f);  // far past full scale
        ring.Write(line, 0, 1.f);
    }
    for (int frame = 0; frame < 12; ++frame)
        EXPECT_EQ(tails[frame], frame == 9 ? 32767.f / 4096.f : 0.f) << frame;
}

TEST(GrainDiffuserTest, AmountZeroPassesAndAmountOneKeepsTheEnergy) {
    std::vector<float> memory(2048);
    AllpassDiffuser d;
    d.Init(memory.data());
    auto dry = impulse(32);
    auto x = dry;
    d.set_amount(0.f);
    d.Process(x.data(), 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(x[i].l, dry[i].l);

    d.Init(memory.data());
    d.set_amount(1.f);
    double energy[2] = {0, 0};
    auto block = impulse(32);
    for (int b = 0; b < 2000; ++b) {
        d.Process(block.data(), 32);
        for (auto& f : block) {
            energy[0] += f.l * f.l;
            energy[1] += f.r * f.r;
            f = {0.f, 0.f};
        }
    }
    // Cascaded all-passes: the impulse's energy (0.25) comes out whole, only spread in time.
    EXPECT_NEAR(energy[0], 0.25, 1e-4);
    EXPECT_NEAR(energy[1], 0.25, 1e-4);
}

TEST(GrainPitchShifterTest, RatioOneBlendsTwoFixedDelays) {
    std::vector<int16_t> memory(4096);
    DualTapPitchShifter s;
    s.Init(memory.data());
    s.set_ratio(1.f);
    for (int i = 0; i < 20; ++i) s.set_size(0.f);  // window toward 128 samples
    const float w = s.size();
    std::vector<FloatFrame> x(4096, FloatFrame{0.f, 0.f});
    x[0] = {0.5f, -0.5f};
    s.Process(x.data(), 4096);
    EXPECT_EQ(s.phase(), 1.f);  // 0 wraps to 1 and stays there: taps at W and W/2
    // Taps at p = W (weight tri = 0) and h = W/2 (weight 1).
    const int h = static_cast<int>(w * 0.5f);
    const float t = w * 0.5f - static_cast<float>(h);
    EXPECT_NEAR(x[h].l, 0.5f * (1.f - t), 1e-4);
    EXPECT_NEAR(x[h + 1].l, 0.5f * t, 1e-4);
    EXPECT_NEAR(x[h].r, -0.5f * (1.f - t), 1e-4);
    double rest = 0;
    for (int i = 0; i < 4096; ++i)
        if (i != h && i != h + 1) rest += std::fabs(x[i].l);
    EXPECT_EQ(rest, 0.0);
}

TEST(GrainPitchShifterTest, ClearingEmptiesTheDelayButKeepsTheSweep) {
    std::vector<int16_t> memory(4096);
    DualTapPitchShifter s;
    s.Init(memory.data());
    s.set_ratio(2.f);
    std::vector<FloatFrame> x(256, FloatFrame{0.25f, 0.25f});
    s.Process(x.data(), 256);
    const float phase = s.phase();
    EXPECT_NE(phase, 0.f);
    s.Clear();
    EXPECT_EQ(s.phase(), phase);
    std::vector<FloatFrame> silence(8, FloatFrame{0.f, 0.f});
    s.Process(silence.data(), 8);
    for (auto f : silence) EXPECT_EQ(f.l, 0.f);
}

TEST(GrainReverbTest, AmountZeroPassesWhileTheTankRings) {
    std::vector<int16_t> memory(16384);
    Reverb r;
    r.Init(memory.data());
    r.set_amount(0.f);
    r.set_input_gain(0.2f);
    r.set_time(0.9f);
    r.set_diffusion(0.7f);
    r.set_lp(0.8f);
    auto x = impulse(32);
    const auto dry = x;
    r.Process(x.data(), 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(x[i].l, dry[i].l);
    // Then fully wet: the tank still holds the impulse long after it ended.
    r.set_amount(1.f);
    double late = 0;
    for (int b = 0; b < 1000; ++b) {
        std::vector<FloatFrame> block(32, FloatFrame{0.f, 0.f});
        r.Process(block.data(), 32);
        if (b > 500)
            for (auto f : block) late += std::fabs(f.l) + std::fabs(f.r);
    }
    EXPECT_GT(late, 1e-3);
}
