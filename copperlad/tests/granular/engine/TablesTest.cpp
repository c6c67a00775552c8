#include "common/Random.hpp"
#include "granular/engine/Tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using copperlad_dsputil::Random;
using copperlad_dsputil::SemitonesToRatio;

TEST(EngineTables, MuLawEncoderMatchesTheReferenceCodes) {
    struct Case {
        int16_t in;
        int code;
    };
    for (Case c : {Case{0, 255}, Case{-1, 126}, Case{32767, 128}, Case{-32768, 0}, Case{100, 242},
                   Case{-100, 114}, Case{-32767, 0}, Case{8000, 160}}) {
        EXPECT_EQ(rivor::Lin2MuLaw(c.in), c.code) << c.in;
    }
}

TEST(EngineTables, MuLawDecodingRoundTripsThroughTheEncoder) {
    EXPECT_FLOAT_EQ(rivor::lut_ulaw_f[0], -0.98035f);
    EXPECT_FLOAT_EQ(rivor::lut_ulaw_f[128], 0.98035f);
    EXPECT_EQ(rivor::lut_ulaw_f[127], 0.0f);
    EXPECT_EQ(rivor::lut_ulaw_f[255], 0.0f);
    // Decoding then encoding every code gives the code back (the two zeros aside).
    for (int code = 0; code < 256; ++code) {
        if (code == 127) continue;
        int16_t v = static_cast<int16_t>(std::lround(rivor::lut_ulaw_f[code] * 32768.0));
        EXPECT_EQ(rivor::Lin2MuLaw(v), code);
    }
}

TEST(EngineTables, SemitonesToRatio) {
    EXPECT_EQ(SemitonesToRatio(12.0f), 2.0f);
    EXPECT_EQ(SemitonesToRatio(-12.0f), 0.5f);
    EXPECT_FLOAT_EQ(SemitonesToRatio(0.5f), std::exp2(128.0f / 3072.0f));
    EXPECT_NEAR(SemitonesToRatio(-110.7f * 0.5f), std::exp2(-110.7 * 0.5 / 12.0), 1e-5);
}

TEST(EngineTables, SemitonesPastTheEndsReadTheEndEntries) {
    using copperlad_dsputil::lut_pitch_ratio_high;
    using copperlad_dsputil::lut_pitch_ratio_low;
    const float first = lut_pitch_ratio_high[0] * lut_pitch_ratio_low[0];
    struct Case {
        float semitones;
        float ratio;
    };
    for (Case c : {Case{-128.5f, first}, Case{-1e30f, first}, Case{std::nanf(""), first},
                   Case{-std::numeric_limits<float>::infinity(), first},
                   Case{128.5f, lut_pitch_ratio_high[256] * lut_pitch_ratio_low[128]},
                   Case{1e30f, lut_pitch_ratio_high[256] * lut_pitch_ratio_low[256]},
                   Case{127.99609375f, lut_pitch_ratio_high[255] * lut_pitch_ratio_low[255]}})
        EXPECT_EQ(SemitonesToRatio(c.semitones), c.ratio) << c.semitones;
}

TEST(EngineTables, SineCoversOneAndAQuarterCycles) {
    EXPECT_EQ(rivor::lut_sine[0], 0.0f);
    EXPECT_FLOAT_EQ(rivor::lut_sine[256], 1.0f);
    EXPECT_FLOAT_EQ(rivor::lut_sine[1280], 1.0f);
    EXPECT_NEAR(rivor::InterpolateSine(0.125f), std::sqrt(0.5f), 1e-6);
}

TEST(EngineRandom, OneLinearCongruentialState) {
    Random::Seed(33);
    EXPECT_EQ(Random::GetWord(), 33u * 1664525u + 1013904223u);
    Random::Seed(0xFFFFFFFFu);
    float f = Random::GetFloat();
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
}
