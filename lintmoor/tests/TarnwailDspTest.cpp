// Pitch conversion and DC blocking of Tarnwail's channels.
#include "tarnwail/DcBlocker.hpp"
#include "tarnwail/PhaseStep.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace lintmoor;

TEST(PhaseStep, PitchToFrequencyWithLimits) {
    struct Case {
        float pitch;
        float sampleRate;
        float hz;
        float tolerance;
    };
    const Case cases[] = {
        {0.f, 48000.f, 261.6256f, 0.01f},
        {1.f, 48000.f, 523.2512f, 0.02f},
        {8.f, 192000.f, 261.6256f * 256.f, 5.f},
        {8.f, 48000.f, 0.45f * 48000.f, 0.01f},  // held at 0.45 x the sample rate
        {20.f, 192000.f, 261.6256f * 256.f, 5.f},
        {-8.f, 48000.f, 1.022f, 0.001f},
        {-30.f, 48000.f, 1.022f, 0.001f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(phaseStep(c.pitch, c.sampleRate, 1.f / c.sampleRate) * c.sampleRate, c.hz, c.tolerance)
            << "pitch " << c.pitch;
    // A NaN pitch must not reach the phase of a voice, where it would stay for good.
    EXPECT_TRUE(std::isfinite(phaseStep(std::nanf(""), 48000.f, 1.f / 48000.f)));
}

TEST(PhaseStep, FastExp2TracksTheTruePower) {
    for (float p = -8.f; p <= 8.f; p += 0.37f) EXPECT_NEAR(fastExp2(p) / std::exp2(p), 1.f, 2e-5) << p;
}

TEST(DcBlocker, ConstantInputDecaysWithATenthOfASecond) {
    DcBlocker blocker;
    blocker.setSampleRate(48000.f);
    float y = 0.f;
    for (int i = 0; i < 4800; ++i) y = blocker.step(1.f);
    // First-order high-pass at 1.59 Hz: time constant 1 / (2 pi 1.59) = 0.1001 s.
    EXPECT_NEAR(y, std::exp(-0.1f / 0.1001f), 0.01f);
    for (int i = 0; i < 48000; ++i) y = blocker.step(1.f);
    EXPECT_NEAR(y, 0.f, 1e-3);
}
