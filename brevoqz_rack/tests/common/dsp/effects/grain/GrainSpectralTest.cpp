#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include "dsp/effects/grain/PhaseVocoder.h"

using namespace grainfx;

namespace {
constexpr int N = RealFft::kSize;
}

TEST(GrainRealFftTest, ForwardGivesTheCosineAndSineSumsAndTheInverseNTimesTheInput) {
    RealFft fft;
    ASSERT_TRUE(fft.Init());
    std::vector<float> x(N), spectrum(N), back(N);
    for (int n = 0; n < N; ++n) x[n] = static_cast<float>(std::cos(2 * M_PI * 5 * n / N));
    fft.Direct(x.data(), spectrum.data());
    EXPECT_NEAR(spectrum[5], 2048.f, 1e-2);
    for (int k : {0, 4, 6, 2048, 2053}) EXPECT_NEAR(spectrum[k], 0.f, 1e-2) << k;
    for (int n = 0; n < N; ++n) x[n] = static_cast<float>(std::sin(2 * M_PI * 5 * n / N));
    fft.Direct(x.data(), spectrum.data());
    EXPECT_NEAR(spectrum[2053], 2048.f, 1e-2);
    EXPECT_NEAR(spectrum[5], 0.f, 1e-2);

    // An arbitrary signal against the sums themselves, at a few slots, then the round trip.
    uint32_t state = 1;
    for (auto& v : x)
        v = static_cast<float>((state = state * 1664525u + 1013904223u) >> 8) / 16777216.f - 0.5f;
    fft.Direct(x.data(), spectrum.data());
    for (int k : {1, 77, 1000, 2047}) {
        double c = 0, s = 0;
        for (int n = 0; n < N; ++n) {
            c += x[n] * std::cos(2 * M_PI * k * n / N);
            s += x[n] * std::sin(2 * M_PI * k * n / N);
        }
        EXPECT_NEAR(spectrum[k], c, 1e-3) << k;
        EXPECT_NEAR(spectrum[N / 2 + k], s, 1e-3) << k;
    }
    double nyquist = 0;
    for (int n = 0; n < N; ++n) nyquist += (n & 1) ? -x[n] : x[n];
    EXPECT_NEAR(spectrum[N / 2], nyquist, 1e-3);
    fft.Inverse(spectrum.data(), back.data());
    for (int n = 0; n < N; n += 97) EXPECT_NEAR(back[n], N * x[n], 2e-2) << n;
}

TEST(GrainRealFftTest, SameBitsOnEveryTarget) {
    // Bins that differ in their last bits between targets reach the spectral mode's output only
    // now and then; pinning the transform pair itself shows any difference at once.
    RealFft fft;
    ASSERT_TRUE(fft.Init());
    std::vector<float> x(N), spectrum(N), back(N);
    uint32_t state = 7;
    for (auto& v : x)
        v = static_cast<float>((state = state * 1664525u + 1013904223u) >> 8) / 16777216.f - 0.5f;
    fft.Direct(x.data(), spectrum.data());
    fft.Inverse(spectrum.data(), back.data());
    const uint64_t digest =
        zazivi::testing::FloatBitsDigest(1469598103934665603ull).addAll(spectrum).addAll(back).value();
    EXPECT_TRUE(zazivi::testing::matchesPinned("real-fft/pair", digest));
}

namespace {
struct Vocoder {
    std::vector<uint8_t> region0, region1;
    PhaseVocoder pv;
    bool init(int channels, size_t bytes0, size_t bytes1) {
        region0.assign(bytes0, 0);
        region1.assign(bytes1, 0);
        void* buffers[2] = {region0.data(), region1.data()};
        size_t sizes[2] = {bytes0, bytes1};
        pv.InitFft();
        return pv.Init(buffers, sizes, lut_sine_window_4096.data(), N, channels);
    }
};
}  // namespace

TEST(GrainPhaseVocoderTest, TextureCountsFollowTheRegionsAndTooLittleMemoryIsRefused) {
    Vocoder stereo, mono, tiny;
    ASSERT_TRUE(stereo.init(2, 65408, 65408));
    EXPECT_EQ(stereo.pv.num_textures(), 2);
    ASSERT_TRUE(mono.init(1, 118784, 0));
    EXPECT_EQ(mono.pv.num_textures(), 6);
    EXPECT_FALSE(tiny.init(2, 65408, 30000));
    EXPECT_EQ(tiny.pv.num_textures(), 0);
}

TEST(GrainStftTest, WithoutAModifierTheInputReturnsDelayedAtTwiceItsLevel) {
    RealFft fft;
    ASSERT_TRUE(fft.Init());
    std::vector<float> in(N), out(N);
    std::vector<int16_t> rings(2 * (N + N / 4));
    STFT stft;
    stft.Init(&fft, N, N / 4, in.data(), out.data(), lut_sine_window_4096.data(), rings.data(), nullptr);
    Parameters p{};
    std::vector<float> x(16 * 1024), y(x.size());
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.2f * std::sin(static_cast<float>(i) * 0.01f);
    for (size_t i = 0; i < x.size(); i += 32) {
        stft.Process(p, &x[i], &y[i], 32, 1);
        stft.Buffer();
    }
    // Find the delay from the late part, then the level.
    int best = 0;
    double bestErr = 1e9;
    for (int d = 0; d < 8192; ++d) {
        double e = 0;
        for (size_t i = 12000; i < 12400; i += 7) e += std::fabs(y[i] - 2 * x[i - d]);
        if (e < bestErr) bestErr = e, best = d;
    }
    EXPECT_LT(bestErr / 58, 2e-3) << best;
    EXPECT_EQ(best, 5 * 1024);  // a window and a hop
}

TEST(GrainFrameTransformationTest, InitClearsTexturesAndPhasesOverOldRecordings) {
    std::vector<float> memory(3 * 2032, 1234.5f);  // what another mode left there
    FrameTransformation t;
    t.Init(memory.data(), N, 3);
    EXPECT_EQ(t.num_textures(), 2);
    for (int k = 0; k < 2032; ++k) {
        ASSERT_EQ(t.texture(0)[k], 0.f);
        ASSERT_EQ(t.texture(1)[k], 0.f);
        ASSERT_EQ(t.phases()[k], 0);
        ASSERT_EQ(t.phase_advances()[k], 0);
    }
}

TEST(GrainFrameTransformationTest, NeutralSettingsKeepMagnitudesAndAdvancePhasesByTheirMeasure) {
    std::vector<float> memory(7 * 2032);
    FrameTransformation t;
    t.Init(memory.data(), N, 3);
    std::vector<float> f(N), g(N), m(2032 * 2);
    for (int k = 0; k < 2032; ++k) m[k] = static_cast<float>((k * 37) % 101);
    t.WarpMagnitudes(m.data(), f.data(), 0.5f);
    for (int k = 1; k < 2032; ++k) ASSERT_NEAR(f[k], m[k], 1e-2) << k;  // k / S * S, rounded
    f = m;
    f.resize(N);
    t.ShiftMagnitudes(f.data(), g.data(), 1.f);
    for (int k = 1; k < 2032; ++k) ASSERT_EQ(g[k], m[k]) << k;
    t.QuantizeMagnitudes(g.data(), 0.5f);
    for (int k = 1; k < 2032; ++k) ASSERT_EQ(g[k], m[k]) << k;
    t.QuantizeMagnitudes(g.data(), 0.f);  // coarsest: steps of 4096 / 2^-10
    EXPECT_EQ(g[100], std::trunc(m[100] * (0.5f / 512.f / 4096.f)) / (0.5f / 512.f / 4096.f));

    // Bin 3 at a quarter turn, bin 4 at zero magnitude; twice, so the advance of bin 3 is 0.
    std::fill(f.begin(), f.end(), 0.f);
    f[N / 2 + 3] = 10.f;
    t.RectangularToPolar(f.data());
    EXPECT_NEAR(f[3], 10.f, 0.02f);  // one Newton step of the inverse square root
    EXPECT_EQ(t.phases()[3], 16384);
    EXPECT_EQ(t.phase_advances()[3], 16384);
    EXPECT_EQ(t.phases()[4], 0);
    f[3] = -10.f;  // half a turn
    f[N / 2 + 3] = 0.f;
    t.RectangularToPolar(f.data());
    EXPECT_EQ(t.phases()[3], 32768);
    EXPECT_EQ(t.phase_advances()[3], 16384);
    dsputil::Random::Seed(33);
    t.SetPhases(g.data(), 0.f, 1.f);  // amount 0 still draws once per bin
    EXPECT_EQ(g[N / 2 + 3], 32768.f);
    EXPECT_EQ(t.phases()[3], 32768 + 16384);
    uint32_t expected = 33;
    for (int k = 0; k < 2032; ++k) expected = dsputil::Random::Step(expected);
    EXPECT_EQ(dsputil::Random::rng_state_.load(), expected);
}

TEST(GrainFrameTransformationTest, SlowRefreshTakesTheBinsWhoseDrawIsAtMostTheThreshold) {
    std::vector<float> memory(7 * 2032);
    FrameTransformation t;
    t.Init(memory.data(), N, 3);
    std::vector<float> m(2032, 8.f);
    dsputil::Random::Seed(9);
    // Position 0 stores into the first texture alone; refresh 0.25 lets through the draws up to a
    // quarter of the 16-bit range.
    t.StoreMagnitudes(m.data(), 0.f, 0.25f);
    const uint32_t threshold = static_cast<uint16_t>(static_cast<uint32_t>(0.25f * 65535.f));
    uint32_t state = 9;
    int taken = 0;
    for (int k = 0; k < 2032; ++k) {
        state = dsputil::Random::Step(state);
        const bool take = (state >> 16) <= threshold;
        taken += take;
        ASSERT_EQ(t.texture(0)[k], take ? 8.f : 0.f) << k;
        ASSERT_EQ(t.texture(1)[k], 0.f) << k;
    }
    EXPECT_GT(taken, 0);
    EXPECT_EQ(dsputil::Random::rng_state_.load(), state);
}

TEST(GrainFrameTransformationTest, FullPhaseRandomisationAddsTwiceEachBinsOwnDraw) {
    std::vector<float> memory(7 * 2032);
    FrameTransformation t;
    t.Init(memory.data(), N, 3);
    std::vector<float> f(N), g(N);
    for (int k = 1; k < 2032; ++k) f[N / 2 + k] = static_cast<float>(k % 7) - 3.f;
    t.RectangularToPolar(f.data());
    const std::vector<uint16_t> phases(t.phases(), t.phases() + 2032);
    dsputil::Random::Seed(5);
    t.SetPhases(g.data(), 1.f, 1.f);  // the amount at its full 32768: twice the signed 16-bit draw
    uint32_t state = 5;
    for (int k = 0; k < 2032; ++k) {
        state = dsputil::Random::Step(state);
        const int32_t draw = static_cast<int32_t>(state) >> 16;
        ASSERT_EQ(g[N / 2 + k], static_cast<float>(phases[k]) + static_cast<float>(2 * draw)) << k;
    }
    EXPECT_EQ(dsputil::Random::rng_state_.load(), state);
}
