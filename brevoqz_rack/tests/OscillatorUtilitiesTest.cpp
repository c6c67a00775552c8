#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ParameterTestSupport.h"
#include "dsp/OscillatorUtilities.h"

TEST(OnePoleSmoother, FirstTargetIsTakenAtOnceLaterOnesGlide) {
    OnePoleSmoother<float> s;
    EXPECT_FLOAT_EQ(s.rate, 0.004f);
    s.newValue(2.f);
    EXPECT_EQ(s.value, 2.f);
    s.newValue(4.f);
    EXPECT_EQ(s.value, 2.f);
    s.setRate(0.25f, 0.75f);
    s.process();
    EXPECT_FLOAT_EQ(s.value, 2.5f);
    s.snap();
    EXPECT_EQ(s.value, 4.f);

    OnePoleSmoother<double> d;
    d.newValue(1.0);
    d.newValue(0.0);
    d.process();
    EXPECT_DOUBLE_EQ(d.value, double(0.996f));
}

TEST(BlockRamp, StepsFromThePreviousTargetToTheNewOne) {
    BlockRamp r;
    r.snap(1.f);
    for (float v : r.values) EXPECT_EQ(v, 1.f);
    r.newValue(3.f);
    EXPECT_FLOAT_EQ(r.values[0], 1.f + 2.f / 16.f);
    EXPECT_FLOAT_EQ(r.values[7], 2.f);
    EXPECT_EQ(r.values[15], 3.f);
    r.newValue(3.f);
    EXPECT_EQ(r.values[0], 3.f);
}

TEST(QuadratureOscillator, TheKthStepIsTheSineKStepsOn) {
    QuadratureOscillator q;
    const float a = 0.3f, w = 0.05f;
    q.r = std::sin(a);
    q.i = -std::cos(a);
    q.setRate(w);
    for (int k = 1; k <= 200; ++k) {
        q.process();
        ASSERT_NEAR(q.r, std::sin(a + k * w), 2e-5) << k;
    }
    q.r *= 3.f;
    q.i *= 3.f;
    q.renormalise();
    EXPECT_NEAR(q.r * q.r + q.i * q.i, 1.f, 1e-6);
}

TEST(DriftLFO, ALeakyWalkOfRandAtItsFirstStepsBound) {
    Brevo::Oscillator::DriftLFO d;
    std::srand(1);
    const float first = d.next();
    EXPECT_LE(std::fabs(first), 0.0032f);
    std::srand(1);
    const float u = static_cast<float>(std::rand()) / 2147483648.f;
    EXPECT_EQ(first, (0.99999f * 0.f + 0.00001f * (2.f * u - 1.f)) * 316.22775f);
    std::srand(2);
    d.start(true);
    EXPECT_EQ(d.output, 0.f);
    EXPECT_GE(d.integrator, 0.f);
    EXPECT_LT(d.integrator, 0.0005f);
    d.start(false);
    EXPECT_EQ(d.integrator, 0.f);
}

TEST(CharacterFilter, CoefficientsAt48kHzAndTheirResponses) {
    auto storage = paramtest::makeStorage();  // 48 kHz
    Brevo::Oscillator::CharacterFilter<float> f(storage.get());
    EXPECT_FALSE(f.active);
    f.init(0);
    EXPECT_TRUE(f.active);
    EXPECT_NEAR(f.B0, 0.3732638f, 1e-6);
    EXPECT_NEAR(f.A1, 0.6267362f, 1e-6);
    f.init(2);
    EXPECT_NEAR(f.B0, 2.6790702f, 1e-5);
    EXPECT_NEAR(f.B1, -1.6790702f, 1e-5);

    // Bright on an alternating input: gain b0 - b1 once the history holds the previous sample.
    float alt[16], right[16];
    for (int k = 0; k < 16; ++k) alt[k] = right[k] = (k & 1) ? -1.f : 1.f;
    f.process_block_stereo(alt, right, 16);
    EXPECT_NEAR(alt[15], -(f.B0 - f.B1), 1e-5);
    EXPECT_EQ(alt[15], right[15]);

    // Neutral: the stereo form leaves samples alone.
    f.init(1);
    float x[16] = {0.5f};
    f.process_block_stereo(x, right, 16);
    EXPECT_EQ(x[0], 0.5f);

    // Warm reaches a constant input (unity gain at DC); the mono form touches only the left history.
    Brevo::Oscillator::CharacterFilter<double> w(storage.get());
    w.init(0);
    EXPECT_NEAR(w.B0 + w.A1, 1.0, 1e-12);
    float c[16];
    for (int b = 0; b < 40; ++b) {
        std::fill(std::begin(c), std::end(c), 0.25f);
        w.process_block(c, 16);
    }
    EXPECT_NEAR(c[15], 0.25f, 1e-6);
    EXPECT_EQ(w.previousOut[1], 0.0);
}
