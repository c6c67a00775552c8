#include "BeatGenerator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr float kSampleTime = 1.f / 48000.f;

// Runs `clocks` clock steps of `samplesPerClock` samples, a hit on every step; returns the output.
std::vector<bool> run(uint8_t mode, int clocks, int samplesPerClock, float sampleTime = kSampleTime) {
    BeatMode beatMode;
    beatMode.index = mode;
    BeatGenerator generator;
    std::vector<bool> out;
    for (int c = 0; c < clocks; ++c) {
        generator.update(true);
        for (int s = 0; s < samplesPerClock; ++s) out.push_back(generator.process(beatMode, sampleTime));
    }
    return out;
}

int countHigh(const std::vector<bool>& v, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from; i < to; ++i) n += v[i];
    return n;
}

TEST(BeatGenerator, ModesShapeHitsOnEveryStep) {
    const std::vector<bool> pulse = run(0, 3, 200);
    const std::vector<bool> gate = run(1, 3, 200);
    const std::vector<bool> hold = run(2, 3, 200);
    for (int c = 0; c < 3; ++c) {
        const size_t start = c * 200;
        // The 1 ms pulse covers 48 samples at 48 kHz (plus the sample where the timer is spent).
        EXPECT_GE(countHigh(pulse, start, start + 200), 48);
        EXPECT_LE(countHigh(pulse, start, start + 200), 49);
        EXPECT_TRUE(pulse[start]);
        EXPECT_FALSE(gate[start]) << "gate drops for the pulse at every clock";
        EXPECT_TRUE(gate[start + 199]);
        EXPECT_EQ(countHigh(hold, start, start + 200), 200);
    }
}

TEST(BeatGenerator, RestStepsEndHoldAndGate) {
    BeatMode hold;
    hold.index = 2;
    BeatGenerator generator;
    generator.update(true);
    EXPECT_TRUE(generator.process(hold, kSampleTime));
    generator.update(false);
    EXPECT_FALSE(generator.process(hold, kSampleTime));
    BeatMode pulse;
    BeatGenerator rest;
    rest.update(false);
    EXPECT_FALSE(rest.process(pulse, kSampleTime));
}

TEST(BeatGenerator, LongSampleTimeGivesOneSamplePulse) {
    const std::vector<bool> pulse = run(0, 2, 4, 0.002f);
    EXPECT_EQ(pulse, (std::vector<bool>{true, false, false, false, true, false, false, false}));
}

TEST(BeatMode, JsonAcceptsOnlyOptionIndices) {
    BeatMode mode;
    EXPECT_EQ(mode.getOptions(), (std::vector<std::string>{"Pulse", "Gate", "Hold"}));
    json_t* values[] = {json_integer(3), json_integer(-1), json_real(1.0), json_string("1"), json_null()};
    mode.index = 1;
    for (json_t* v : values) {
        mode.dataFromJson(v);
        EXPECT_EQ(mode.index, 1);
        json_decref(v);
    }
    mode.dataFromJson(nullptr);
    EXPECT_EQ(mode.index, 1);
    json_t* two = json_integer(2);
    mode.dataFromJson(two);
    EXPECT_EQ(mode.index, 2);
    json_t* saved = mode.dataToJson();
    EXPECT_TRUE(json_equal(saved, two));
    json_decref(saved);
    json_decref(two);
}

}  // namespace
