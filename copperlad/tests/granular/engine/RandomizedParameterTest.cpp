#include "common/Random.hpp"
#include "granular/engine/RandomizedParameter.hpp"

#include <gtest/gtest.h>

using copperlad_dsputil::Random;
using rivor::RandomizedParameter;
using rivor::RandomWalkModulation;

TEST(RandomizedParameter, ZeroAmountWithAFreeInputIsTheBaseAndTheWalkStillMoves) {
    RandomizedParameter p{0.5f, 0.0f, 0.0f, false};
    RandomWalkModulation walk;
    walk.Init(0.1f / 48000.0f);
    for (float range : {1.0f, 24.0f}) EXPECT_EQ(p.value(&walk, 12, range, false), 0.5f);
    // A quarter of the walk's rate for amounts at or below zero.
    EXPECT_FLOAT_EQ(walk.phase, 24 * 0.1f / 48000.0f * 0.25f);
    Random::Seed(1);
    EXPECT_EQ(p.value(nullptr, 0, 24.0f, false), 0.5f);
}

TEST(RandomizedParameter, FullAmountClampedIsUniformOverTheRangeWhateverTheBase) {
    Random::Seed(7);
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        RandomizedParameter p{static_cast<float>(i % 3) * 0.4f, 1.0f, 0.0f, false};
        float v = p.value(nullptr, 0, 1.0f, true);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.99f);
}

TEST(RandomizedParameter, PatchedInput) {
    struct Case {
        float amount, cv, expected;
    };
    for (Case c : {Case{0.5f, 0.4f, 0.7f}, Case{-1.0f, -0.3f, 0.5f}, Case{0.0f, 0.9f, 0.5f}}) {
        RandomizedParameter p{0.5f, c.amount, c.cv, true};
        EXPECT_FLOAT_EQ(p.value(nullptr, 0, 24.0f, false), c.expected) << c.amount << " " << c.cv;
    }
    // A negative amount turns the input into the depth of a random S-curve around the base.
    Random::Seed(3);
    RandomizedParameter p{0.5f, -1.0f, 0.2f, true};
    for (int i = 0; i < 100; ++i) {
        float v = p.value(nullptr, 0, 1.0f, false);
        EXPECT_GE(v, 0.3f);
        EXPECT_LE(v, 0.7f);
    }
}

TEST(RandomizedParameter, DrawsInAFixedOrder) {
    // With the state set, the same sequence of calls gives the same values.
    auto run = [] {
        Random::Seed(1234);
        RandomizedParameter p{0.2f, -0.6f, 0.0f, false};
        std::vector<float> out;
        for (int i = 0; i < 8; ++i) out.push_back(p.value(nullptr, 0, 1.0f, i % 2 == 0));
        out.push_back(static_cast<float>(Random::rng_state_));
        return out;
    };
    EXPECT_EQ(run(), run());
}

TEST(RandomizedParameter, PitchValueWithoutAmountIsUnison) {
    RandomizedParameter p{0.0f, 0.0f, 0.0f, false};
    EXPECT_EQ(p.pitch_value(), 1.0f);
    RandomizedParameter octave{12.0f, 0.0f, 0.0f, false};
    EXPECT_EQ(octave.pitch_value(), 2.0f);
}
