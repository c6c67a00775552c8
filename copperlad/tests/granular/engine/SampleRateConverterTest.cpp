#include "granular/engine/SampleRateConverter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using copperlad_dsputil::Decimator;
using copperlad_dsputil::kInterpolationEvenBranch;
using Upsampler =
    copperlad_dsputil::SampleRateConverter<copperlad_dsputil::SAMPLE_RATE_CONVERSION_UP, 2l, 48l>;

namespace {
float kernel(int n) {
    return n % 2 == 0 ? kInterpolationEvenBranch[n / 2] : kInterpolationEvenBranch[23 - n / 2];
}
}  // namespace

TEST(SampleRateConverter, ImpulseGivesTheWholeKernel) {
    Upsampler up;
    up.Init();
    std::vector<float> in(30, 0.0f), out(60);
    in[0] = 1.0f;
    up.Process(in.data(), out.data(), in.size());
    for (int n = 0; n < 48; ++n) EXPECT_EQ(out[n], kernel(n)) << n;
    for (int n = 48; n < 60; ++n) EXPECT_EQ(out[n], 0.0f);
    EXPECT_EQ(kernel(0), -0.000428745756f);
    EXPECT_EQ(kernel(1), -0.000822648697f);
    EXPECT_EQ(kernel(23), kernel(24));
}

TEST(SampleRateConverter, ConstantPassesAndBlockSplitsDoNotMatter) {
    Upsampler whole, split;
    whole.Init();
    split.Init();
    std::vector<float> in(100, 0.3f), a(200), b(200);
    whole.Process(in.data(), a.data(), 100);
    size_t done = 0;
    for (size_t n : {0u, 7u, 1u, 50u, 42u}) {
        split.Process(in.data() + done, b.data() + 2 * done, n);
        done += n;
    }
    EXPECT_EQ(a, b);
    EXPECT_NEAR(a[150], 0.3f, 1e-6);
    EXPECT_NEAR(a[151], 0.3f, 1e-6);
}

TEST(SampleRateConverter, PassbandAndImageRejection) {
    // A tone at 0.1 of the output rate keeps its level; its image at 0.4 is 72.5 dB down.
    Upsampler up;
    up.Init();
    const int n = 4096;
    std::vector<float> in(n), out(2 * n);
    for (int i = 0; i < n; ++i) in[i] = static_cast<float>(std::sin(2.0 * M_PI * 0.2 * i));
    up.Process(in.data(), out.data(), n);
    auto level = [&](double f) {
        double re = 0, im = 0;
        for (int i = 1024; i < 2 * n; ++i) {
            double w = 0.5 - 0.5 * std::cos(2 * M_PI * (i - 1024) / (2 * n - 1024));
            re += out[i] * w * std::cos(2 * M_PI * f * i);
            im += out[i] * w * std::sin(2 * M_PI * f * i);
        }
        return std::sqrt(re * re + im * im) / ((2 * n - 1024) * 0.25);
    };
    EXPECT_NEAR(20 * std::log10(level(0.1)), 0.0, 0.005);
    EXPECT_LT(20 * std::log10(level(0.4) / level(0.1)), -72.5);
}

TEST(Decimator, UnityGainAtZeroFrequencyAndHalfTheOutputs) {
    Decimator down;
    down.Init();
    std::vector<float> in(200, 0.5f), out(100);
    down.Process(in.data(), out.data(), 200);
    EXPECT_NEAR(out[99], 0.5f, 1e-5);
    float sum = 0.0f;
    for (float c : copperlad_dsputil::kDecimationKernel) sum += c;
    EXPECT_NEAR(2.0f * sum, 1.0f, 1e-5);
}
