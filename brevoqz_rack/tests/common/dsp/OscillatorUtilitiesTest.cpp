#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ParameterTestSupport.h"
#include "dsp/OscillatorUtilities.h"
#include <rack/random.hpp>

TEST(BlockRamp, StepsFromThePreviousTargetToTheNewOne) {
    OscillatorBlockRamp r;
    r.setInstant(1.f);
    for (float v : r.ramp) EXPECT_EQ(v, 1.f);
    r.setTarget(3.f);
    EXPECT_FLOAT_EQ(r.ramp[0], 1.f + 2.f / 16.f);
    EXPECT_FLOAT_EQ(r.ramp[7], 2.f);
    EXPECT_EQ(r.ramp[15], 3.f);
    r.setTarget(3.f);
    EXPECT_EQ(r.ramp[0], 3.f);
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

TEST(QuadratureOscillator, RenormalisesByReciprocalOrByDivision) {
    // Each owner keeps its own rounding: a product with the reciprocal of the length, or a division.
    const float r0 = 0.61f, i0 = -0.83f;
    const float length = std::sqrt(r0 * r0 + i0 * i0);
    QuadratureOscillator byReciprocal{r0, i0}, byDivision{r0, i0};
    byReciprocal.setRateAndRenormalise(M_PI / 2 + 0.01);
    EXPECT_EQ(byReciprocal.r, r0 * (1.f / length));
    EXPECT_EQ(byReciprocal.i, i0 * (1.f / length));
    EXPECT_EQ(byReciprocal.c, std::cos(static_cast<float>(M_PI / 2 + 0.01)));
    EXPECT_EQ(byReciprocal.s, std::sin(static_cast<float>(M_PI / 2 + 0.01)));
    byDivision.renormaliseByDivision();
    EXPECT_EQ(byDivision.r, r0 / length);
    EXPECT_EQ(byDivision.i, i0 / length);
    EXPECT_EQ(byDivision.c, 1.f);  // the rotation stays
    // A long run stays on the unit circle when renormalised now and then.
    QuadratureOscillator q;
    for (int block = 0; block < 20000; ++block) {
        q.setRateAndRenormalise(0.7);
        for (int k = 0; k < 8; ++k) q.process();
    }
    EXPECT_NEAR(q.r * q.r + q.i * q.i, 1.f, 1e-5);
}

TEST(DriftLFO, ALeakyWalkOfTheThreadsGenerator) {
    // 31-bit draws from the calling thread's generator, the same sequence after the same seed.
    rack::random::seed(1);
    int32_t draws[4];
    for (int32_t& r : draws) {
        r = Brevo::Oscillator::driftRandom();
        EXPECT_GE(r, 0);
    }
    rack::random::seed(1);
    for (int32_t r : draws) EXPECT_EQ(Brevo::Oscillator::driftRandom(), r);
    const auto unit = [&](int k) { return static_cast<float>(draws[k]) / 2147483648.f; };

    Brevo::Oscillator::DriftLFO<> separate;
    Brevo::Oscillator::DriftLFO<StepRounding::Fused> fused;
    float walkSeparate = 0.f, walkFused = 0.f;
    rack::random::seed(1);
    for (int k = 0; k < 2; ++k) {
        walkSeparate = 0.99999f * walkSeparate + 0.00001f * (2.f * unit(k) - 1.f);
        EXPECT_EQ(separate.next(), walkSeparate * 316.22775f) << k;
        EXPECT_LE(std::fabs(separate.output), 0.0064f);
    }
    rack::random::seed(1);
    for (int k = 0; k < 2; ++k) {
        // 2u - 1 rounded once, then walk x 0.99999 + (2u - 1) 1e-5 rounded once.
        walkFused = std::fma(walkFused, 0.99999f, std::fma(2.f, unit(k), -1.f) * 0.00001f);
        EXPECT_EQ(fused.next(), walkFused * 316.22775f) << k;
    }

    rack::random::seed(2);
    separate.start(true);
    EXPECT_EQ(separate.output, 0.f);
    EXPECT_GE(separate.integrator, 0.f);
    EXPECT_LT(separate.integrator, 0.0005f);
    separate.start(false);
    EXPECT_EQ(separate.integrator, 0.f);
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
    // Every product rounded apart: y = B0 x + A1 y' + B1 x'.
    f.init(0);
    float one[1] = {0.75f};
    const float y1 = f.previousOut[0], x1 = f.previousIn[0];
    f.process_block(one, 1);
    EXPECT_EQ(one[0], f.B0 * 0.75f + f.A1 * y1 + f.B1 * x1);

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

// The Sine's filter rounds 1 - 10000 / rate once and fuses each history term into the running sum;
// the classic oscillators round every operation.
TEST(CharacterFilter, EachRoundingKeepsItsOwnBits) {
    auto storage = paramtest::makeStorage();
    int differing = 0;
    for (float rate : {44100.f, 48000.f, 96000.f, 22050.f}) {
        storage->setSamplerate(rate);
        const double inv = storage->sampleRateDoubleInv;
        Brevo::Oscillator::CharacterFilter<float> separate(storage.get());
        Brevo::Oscillator::CharacterFilter<float, StepRounding::Fused> fused(storage.get());
        separate.init(0);
        fused.init(0);
        const float ts = static_cast<float>(1.0 - 10000.0 * inv),
                    tf = static_cast<float>(std::fma(-10000.0, inv, 1.0));
        EXPECT_EQ(separate.A1, ts * ts) << rate;
        EXPECT_EQ(fused.A1, tf * tf) << rate;

        float a[16], b[16];
        for (int k = 0; k < 16; ++k) a[k] = b[k] = std::sin(0.7f * static_cast<float>(k)) * 0.83f;
        float ys = 0.f, xs = 0.f, yf = 0.f, xf = 0.f;
        float expectSeparate[16], expectFused[16];
        for (int k = 0; k < 16; ++k) {
            expectSeparate[k] = ys = separate.B0 * a[k] + separate.A1 * ys + separate.B1 * xs;
            xs = a[k];
            expectFused[k] = yf = std::fma(fused.B1, xf, std::fma(fused.A1, yf, fused.B0 * b[k]));
            xf = b[k];
        }
        separate.process_block(a, 16);
        fused.process_block(b, 16);
        for (int k = 0; k < 16; ++k) {
            ASSERT_EQ(a[k], expectSeparate[k]) << rate << " " << k;
            ASSERT_EQ(b[k], expectFused[k]) << rate << " " << k;
            differing += a[k] != b[k];
        }
    }
    EXPECT_GT(differing, 0);  // the cases would not tell a swapped rounding apart otherwise
}
