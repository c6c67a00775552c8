#include <gtest/gtest.h>

#include <random>

#include "ParameterTestSupport.h"

TEST(BrevoStorageOscillatorServices, RandomUnitIsTheGeneratorsStateScaled) {
    auto s = paramtest::makeStorage();
    s->rng.seed(12345);
    std::minstd_rand reference(12345);
    for (int i = 0; i < 1000; ++i) {
        const uint32_t state = reference();
        const float u = s->random_unit();
        ASSERT_EQ(u, std::min(static_cast<float>(state - 1u) / 2147483648.f, 0.99999994f));
        ASSERT_LT(u, 1.f);
    }
    // The largest state would round to 1: it is kept below.
    s->rng.seed(2147483646u);
    EXPECT_EQ(s->random_unit() < 1.f, true);
}

TEST(BrevoStorageOscillatorServices, RandomStateIsReadWithoutAStep) {
    auto s = paramtest::makeStorage();
    s->rng.seed(777);
    EXPECT_EQ(s->random_state(), 777u);
    s->random_int();
    const uint32_t state = s->random_state();
    EXPECT_EQ(s->random_state(), state);
    std::minstd_rand copy(state);
    EXPECT_EQ(copy(), s->rng());
    const int r = s->random_int();
    EXPECT_GE(r, 0);
}

TEST(BrevoStorageOscillatorServices, CentredPitchIsOneAtTheCentre) {
    auto s = paramtest::makeStorage();
    EXPECT_FLOAT_EQ(s->note_to_pitch_centred(0.f), 1.f);
    EXPECT_FLOAT_EQ(s->note_to_pitch_inv_centred(0.f), 1.f);
    EXPECT_NEAR(s->note_to_pitch_centred(12.f), 2.f, 1e-5);
    EXPECT_NEAR(s->note_to_pitch_inv_centred(-12.f), 2.f, 1e-5);
    EXPECT_NEAR(s->note_to_pitch_centred(7.f) * s->note_to_pitch_inv_centred(7.f), 1.f, 1e-5);
    EXPECT_EQ(s->audio_input_clients.load(), 0);
    EXPECT_EQ(s->other_scene_audio[1][15], 0.f);
}
