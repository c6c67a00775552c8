#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ParameterTestSupport.h"
#include "dsp/OscillatorUtilities.h"
#include <rack/random.hpp>

TEST(OnePoleSmoother, FirstTargetIsTakenAtOnceLaterOnesGlide) {
    OnePoleSmoother<float> s;
    EXPECT_FLOAT_EQ(s.rate, 0.004f);
    s.newValue(2.f);
    EXPECT_EQ(s.value, 2.f);
    s.newValue(4.f);
    EXPECT_EQ(s.value, 2.f);
    s.setRate(0.25f);
    s.process();
    EXPECT_FLOAT_EQ(s.value, 2.5f);
    s.snap();
    EXPECT_EQ(s.value, 4.f);

    OnePoleSmoother<double> d;
    d.newValue(1.0);
    d.newValue(0.0);
    d.process();
    EXPECT_DOUBLE_EQ(d.value, 1.0 - double(0.004f));
    // The product with the value is fused with the sum.
    d.newValue(0.7);
    const double before = d.value;
    d.process();
    EXPECT_EQ(d.value, std::fma(before, d.keep, 0.7 * d.rate));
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

TEST(DriftLFO, ALeakyWalkOfTheThreadsGeneratorAtItsFirstStepsBound) {
    Brevo::Oscillator::DriftLFO d;
    rack::random::seed(1);
    const float first = d.next();
    EXPECT_LE(std::fabs(first), 0.0032f);
    rack::random::seed(1);
    const int32_t r = Brevo::Oscillator::driftRandom();
    EXPECT_GE(r, 0);
    const float u = static_cast<float>(r) / 2147483648.f;
    // The walk's update is fused: walk 0.99999 + (2u - 1) 1e-5 rounded once.
    EXPECT_EQ(first, std::fma(0.f, 0.99999f, std::fma(2.f, u, -1.f) * 0.00001f) * 316.22775f);
    const float walk = d.integrator;
    const float second = d.next();
    rack::random::seed(1);
    Brevo::Oscillator::driftRandom();
    const float u2 = Brevo::Oscillator::randUnit();
    EXPECT_EQ(second, std::fma(walk, 0.99999f, std::fma(2.f, u2, -1.f) * 0.00001f) * 316.22775f);

    rack::random::seed(2);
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
    // Each history term is fused with the running sum: y = fma(B1, x', fma(A1, y', B0 x)).
    f.init(0);
    float one[1] = {0.75f};
    const float y1 = f.previousOut[0], x1 = f.previousIn[0];
    f.process_block(one, 1);
    EXPECT_EQ(one[0], std::fma(f.B1, x1, std::fma(f.A1, y1, f.B0 * 0.75f)));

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
