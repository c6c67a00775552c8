#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/effects/grain/AudioBuffer.h"
#include "dsp/effects/grain/GrainSupport.h"

using namespace grainfx;

TEST(GrainSupportTest, TablesFollowTheirRulesAndGivenEntries) {
    EXPECT_EQ(lut_ulaw[0], -32124);
    EXPECT_EQ(lut_ulaw[127], 0);
    EXPECT_EQ(lut_ulaw[128], 32124);
    EXPECT_EQ(lut_ulaw[255], 0);
    for (int i = 0; i <= 1280; i += 40) EXPECT_NEAR(lut_sin[i], std::sin(2 * M_PI * i / 1024), 1e-7) << i;
    EXPECT_FLOAT_EQ(lut_sin[256], 1.f);
    EXPECT_EQ(lut_window[0], 0.f);
    EXPECT_FLOAT_EQ(lut_window[2048], 0.5f);
    EXPECT_EQ(lut_window[4096], 1.f);
    EXPECT_EQ(lut_grain_size[0], 1024.f);
    EXPECT_EQ(lut_grain_size[64], 2048.f);
    EXPECT_EQ(lut_grain_size[256], 16384.f);
    EXPECT_EQ(lut_grain_size[1], 1035.f);  // floor(1024 * 2^(1/64)) = floor(1035.14)
    for (int i = 0; i <= 16; ++i) EXPECT_EQ(lut_xfade_out[i], lut_xfade_in[16 - i]);
    EXPECT_EQ(lut_xfade_out[16], 0.f);
    EXPECT_FLOAT_EQ(lut_xfade_in[16], 0.707106769f);
}

TEST(GrainSupportTest, SineWindowPassesItsRowsSymmetricAndPowerComplementary) {
    const auto& w = lut_sine_window_4096;
    const std::pair<int, float> rows[] = {{1, 0.0001726f},    {16, 0.0054976f},   {64, 0.0306639f},
                                          {128, 0.0715996f},  {256, 0.164064f},   {512, 0.3598668f},
                                          {768, 0.5453978f},  {1024, 0.7071068f}, {1280, 0.8381774f},
                                          {1536, 0.9330037f}, {1792, 0.9864497f}, {2000, 0.9997688f}};
    for (auto [i, v] : rows) EXPECT_NEAR(w[i], v, 1e-6) << i;
    EXPECT_EQ(w[0], 0.f);
    EXPECT_EQ(w[2048], 1.f);
    for (int i = 1; i < 4096; ++i) ASSERT_EQ(w[4096 - i], w[i]) << i;
    for (int i = 0; i < 2048; ++i) ASSERT_NEAR(w[i] * w[i] + w[i + 2048] * w[i + 2048], 1.0, 2e-7) << i;
    for (int i = 1; i <= 2048; ++i) ASSERT_GE(w[i], w[i - 1]) << i;
    for (int i = 0; i < 1024; ++i) {
        const double sum =
            w[i] * w[i] + w[i + 1024] * w[i + 1024] + w[i + 2048] * w[i + 2048] + w[i + 3072] * w[i + 3072];
        ASSERT_NEAR(sum, 2.0, 1e-6) << i;
    }
}

TEST(GrainSupportTest, ULawEncoderMatchesTheReferenceAndRoundTrips) {
    EXPECT_EQ(encodeULaw(0), 0xFF);
    EXPECT_EQ(encodeULaw(32767), 0x80);
    EXPECT_EQ(encodeULaw(-32768), 0x00);
    EXPECT_EQ(encodeULaw(-1), 0x7E);
    // Each code's expansion encodes back to the code (but the two zeros, which both mean silence).
    for (int code = 0; code < 256; ++code) {
        if (code == 127) continue;
        EXPECT_EQ(encodeULaw(lut_ulaw[code]), code) << code;
    }
    EXPECT_EQ(encodeULaw(lut_ulaw[127]), 255);
}

TEST(GrainSupportTest, Clip16TruncatesThenSaturatesAndDefinesNaN) {
    EXPECT_EQ(clip16(1.9f), 1);
    EXPECT_EQ(clip16(-1.9f), -1);
    EXPECT_EQ(clip16(40000.f), 32767);
    EXPECT_EQ(clip16(-40000.f), -32768);
    EXPECT_EQ(clip16(INFINITY), 32767);
    EXPECT_EQ(clip16(-INFINITY), -32768);
    EXPECT_EQ(clip16(NAN), 0);
}

TEST(GrainSupportTest, RandomDrawsShareOneSequence) {
    dsputil::Random::Seed(33);
    EXPECT_EQ(RandomWord(), 16309u);  // state 1068833548
    dsputil::Random::Seed(33);
    EXPECT_EQ(RandomFloat(), 1068833548.f / 4294967296.f);
    dsputil::Random::Seed(0);
    EXPECT_EQ(RandomSample(), static_cast<int32_t>(1013904223u) >> 16);
    dsputil::Random::Seed(0x80000000u);  // 1664525 is odd: the next state is 0x80000000 + 1013904223
    EXPECT_EQ(RandomSample(), static_cast<int32_t>(0x80000000u + 1013904223u) >> 16);
    EXPECT_LT(static_cast<int32_t>(0x80000000u + 1013904223u) >> 16, 0);
}

TEST(GrainSupportTest, SemitoneRatioSaturatorAndInverseSqrt) {
    EXPECT_FLOAT_EQ(SemitonesToRatio(12.f), 2.f);
    EXPECT_FLOAT_EQ(SemitonesToRatio(-12.f), 0.5f);
    EXPECT_NEAR(SemitonesToRatio(0.5f), std::exp2(0.5 / 12), 1e-6);
    EXPECT_FLOAT_EQ(SoftSaturate(3.f), 1.f);
    EXPECT_FLOAT_EQ(SoftSaturate(-3.f), -1.f);
    EXPECT_EQ(SoftSaturate(0.f), 0.f);
    for (float x : {0.01f, 1.f, 2.f, 1000.f}) EXPECT_NEAR(FastInverseSqrt(x) * std::sqrt(x), 1.f, 2e-3) << x;
}

namespace {
template <Resolution R>
struct Recording {
    static constexpr size_t kBytes = R == RESOLUTION_16_BIT ? 2 * 40 : 40;
    alignas(4) uint8_t memory[kBytes];
    int16_t tail[kFadeTailLength]{};
    AudioBuffer<R> buffer;
    Recording() { buffer.Init(memory, kBytes, tail); }
    void record(std::vector<float> mono, bool write = true) {
        std::vector<float> frames;
        for (float x : mono) frames.insert(frames.end(), {x, 0.f});
        buffer.Record(frames.data(), static_cast<int>(mono.size()), write);
    }
};
}  // namespace

// A read at the table's last index would take the pair (last, last + 1), one past the table; reads
// there and beyond give the last entry, reads at or below 0 and NaN the first.
TEST(GrainSupportTest, InterpolateStaysInsideItsTable) {
    EXPECT_EQ(interpolate(lut_grain_size, 256.f), lut_grain_size[256]);
    EXPECT_EQ(interpolate(lut_grain_size, 1e30f), lut_grain_size[256]);
    EXPECT_EQ(interpolate(lut_grain_size, INFINITY), lut_grain_size[256]);
    EXPECT_EQ(interpolate(lut_grain_size, -3.f), lut_grain_size[0]);
    EXPECT_EQ(interpolate(lut_grain_size, NAN), lut_grain_size[0]);
    EXPECT_FLOAT_EQ(interpolate(lut_grain_size, 63.5f), 0.5f * (lut_grain_size[63] + lut_grain_size[64]));
}

TEST(GrainAudioBufferTest, SizesSilenceAndMirroredHead) {
    Recording<RESOLUTION_16_BIT> a;
    Recording<RESOLUTION_8_BIT_MU_LAW> b;
    EXPECT_EQ(a.buffer.size(), 32);
    EXPECT_EQ(b.buffer.size(), 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(b.buffer.ReadHermite(i, 30000), 0.f);
    std::vector<float> ramp;
    for (int i = 0; i < 32; ++i) ramp.push_back(static_cast<float>(i + 1) / 64.f);
    a.record(ramp);
    EXPECT_EQ(a.buffer.head(), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.buffer.samples()[32 + i], a.buffer.samples()[i]);
    // The cubic read at the last index sees the wrapped samples 0, 1, 2 as its later taps and lies
    // one sample later than the linear read.
    EXPECT_FLOAT_EQ(a.buffer.ReadHermite(31, 0), a.buffer.ReadLinear(0, 0));
    EXPECT_FLOAT_EQ(a.buffer.ReadHermite(4, 0), a.buffer.ReadLinear(5, 0));
    EXPECT_FLOAT_EQ(a.buffer.ReadLinear(4, 32768),
                    0.5f * (a.buffer.ReadLinear(4, 0) + a.buffer.ReadLinear(5, 0)));
}

TEST(GrainAudioBufferTest, FullScaleOnTheFastAndTheFramePath) {
    Recording<RESOLUTION_16_BIT> a;
    a.record({1.f, -1.f, 1.f, -1.f, 1.f, -1.f, 1.f, -1.f});  // head 0: the per-frame path
    EXPECT_EQ(a.buffer.samples()[0], 32767);
    EXPECT_EQ(a.buffer.samples()[1], -32768);
    a.record({1.f, -1.f, 0.f, 0.f});  // head 8, fade 0: the fast path
    EXPECT_EQ(a.buffer.samples()[8], 32767);
    EXPECT_EQ(a.buffer.samples()[9], -32767);
}

TEST(GrainAudioBufferTest, FreezeFillsTheTailOnceAndResumingBlends256Samples) {
    struct Big {
        std::vector<int16_t> memory = std::vector<int16_t>(1024 + 8);
        int16_t tail[kFadeTailLength]{};
        AudioBuffer<RESOLUTION_16_BIT> buffer;
    } r;
    r.buffer.Init(r.memory.data(), r.memory.size() * 2, r.tail);
    std::vector<float> frozen(300 * 2, 0.f), live(300 * 2, 0.f);
    for (int i = 0; i < 300; ++i) frozen[2 * i] = i < 256 ? 0.5f : -0.9f;
    r.buffer.Record(frozen.data(), 300, false);
    EXPECT_EQ(r.buffer.head(), 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(r.tail[i], 16383) << i;  // later frames dropped
    r.buffer.Record(live.data(), 300, true);
    const int16_t* s = r.buffer.samples();
    EXPECT_EQ(s[0], clip16(255.f / 256.f * (16383.f / 32768.f) * 32768.f));
    for (int i = 1; i < 255; ++i) ASSERT_GT(s[i], 0) << i;
    for (int i = 255; i < 300; ++i) ASSERT_EQ(s[i], 0) << i;  // the 256th is the plain input
}
