#include "granular/engine/DelayLine.hpp"
#include "granular/engine/MultitapDelay.hpp"

#include <gtest/gtest.h>

#include <vector>

using rivor::DelayController;
using rivor::Frame;
using rivor::MultitapDelay;

namespace {
using Line = rivor::DelayLine<rivor::RESOLUTION_16_BIT, 192000, 2, 262144u, 3u>;

struct Fixture {
    std::vector<uint8_t> memory = std::vector<uint8_t>(3 * 262144);
    uint8_t* blocks[3] = {memory.data(), memory.data() + 262144, memory.data() + 524288};
    Line line;
    MultitapDelay delay;
    Fixture() {
        line.Init(blocks, reinterpret_cast<Frame<float>*>(blocks[2] + 260096));
        line.Clear();
        delay.Init();
    }
    Frame<float> step(float in, DelayController::Output taps, float ratio, float tone) {
        line.Write({in, in}, false);
        Frame<float> out{0.0f, 0.0f};
        delay.Render(line, taps, ratio, tone, &out);
        return out;
    }
};

DelayController::Output oneTap(int32_t samples, float gain) {
    DelayController::Output o{};
    o.taps[0] = {samples * 1024, gain};
    return o;
}
}  // namespace

TEST(MultitapDelay, UnisonAtCentreToneIsAPlainDelay) {
    Fixture f;
    std::vector<float> out;
    for (int i = 0; i < 200; ++i)
        out.push_back(f.step(i == 0 ? 0.5f : 0.0f, oneTap(100, 1.0f), 1.0f, 0.5f).l);
    // The impulse written at sample 0 is read 100 writes later.
    EXPECT_NEAR(out[99], 0.5f, 1e-4);
    EXPECT_NEAR(out[98], 0.0f, 1e-4);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(f.delay.shift_phases()[i], 0);
}

TEST(MultitapDelay, ShiftAmountCrossfadesBetweenOneAndTwoPercent) {
    Fixture f;
    f.step(0.0f, oneTap(100, 1.0f), 1.015f, 0.5f);
    EXPECT_EQ(f.delay.shift_phases()[0], static_cast<int32_t>(0.015f * 1024.0f));
    EXPECT_EQ(f.delay.shift_phases()[1], 0);  // taps that are off keep their phase
}

TEST(MultitapDelay, ToneEndsFilterAndTheCentrePassesUnfiltered) {
    // A constant input: the low-pass at tone 0 passes it, the high-pass at tone 1 removes it.
    for (float tone : {0.0f, 1.0f}) {
        Fixture f;
        Frame<float> out{};
        for (int i = 0; i < 20000; ++i) out = f.step(0.5f, oneTap(100, 1.0f), 1.0f, tone);
        EXPECT_NEAR(out.l, tone == 0.0f ? 0.5f : 0.0f, 0.01f) << tone;
    }
}

TEST(MultitapDelay, ClearZeroesBothFiltersStates) {
    Fixture f;
    for (int i = 0; i < 500; ++i) f.step(0.5f, oneTap(100, 1.0f), 1.0f, 0.0f);
    ASSERT_NE(f.delay.filter_right().state_2, 0.0f);
    f.delay.Clear();
    EXPECT_EQ(f.delay.filter_left().state_1, 0.0f);
    EXPECT_EQ(f.delay.filter_left().state_2, 0.0f);
    EXPECT_EQ(f.delay.filter_right().state_1, 0.0f);
    EXPECT_EQ(f.delay.filter_right().state_2, 0.0f);
}
