#include <gtest/gtest.h>

#include <cmath>

#include "BrevoStorage.h"
#include "StorageTestSupport.h"

namespace {

struct TablesTest : ::testing::Test {
    BrevoStorage s{brevotest::testConfig()};
};

TEST_F(TablesTest, SampleRateForms) {
    s.setSamplerate(44100.f);
    EXPECT_EQ(s.sampleRate, 44100.f);
    EXPECT_FLOAT_EQ(s.sampleRateInv, 1.f / 44100.f);
    EXPECT_DOUBLE_EQ(s.sampleRateOversampled, 88200.0);
    EXPECT_DOUBLE_EQ(s.sampleRateOversampledInv, 1.0 / 88200.0);
    EXPECT_FLOAT_EQ(s.vuFalloff, static_cast<float>(std::exp(-2.0 * M_PI * 60.0 / 44100.0)));
}

TEST_F(TablesTest, PitchLookups) {
    EXPECT_FLOAT_EQ(s.note_to_pitch_ignoring_tuning(0.f), 1.f);
    EXPECT_FLOAT_EQ(s.note_to_pitch_ignoring_tuning(12.f), 2.f);
    EXPECT_FLOAT_EQ(s.note_to_pitch_ignoring_tuning(0.5f), static_cast<float>(std::pow(2.0, 1.0 / 24.0)));
    EXPECT_FLOAT_EQ(s.note_to_pitch(7.f), s.note_to_pitch_ignoring_tuning(7.f));
    EXPECT_NEAR(s.note_to_pitch_inv(12.f), 0.5f, 1e-6);
    EXPECT_NEAR(s.note_to_pitch_ignoring_tuning(-300.f) / std::pow(2.0, (0.0001 - 256.0) / 12.0), 1.0, 1e-5);
    EXPECT_NEAR(s.note_to_pitch_ignoring_tuning(300.f) / std::pow(2.0, 255.9999 / 12.0), 1.0, 1e-5);
    float sinu, cosi;
    s.note_to_omega_ignoring_tuning(0.f, sinu, cosi);
    EXPECT_NEAR(sinu, std::sin(2.0 * M_PI * 440.0 / 96000.0), 1e-6);
    EXPECT_NEAR(cosi, std::cos(2.0 * M_PI * 440.0 / 96000.0), 1e-6);
    // The omega tables stop at half a turn once the note reaches the oversampled Nyquist rate.
    s.note_to_omega_ignoring_tuning(200.f, sinu, cosi);
    EXPECT_NEAR(cosi, -1.f, 1e-6);
}

TEST_F(TablesTest, TunedLookupsDoNotWrapAtTheTop) {
    s.tuningIsStandard = false;
    s.tuningApplicationMode = 0;
    for (int i = 0; i < BrevoStorage::tableSize; ++i) s.pitchTable[i] = static_cast<float>(i + 1);
    // The top of the table blends toward the last entry, never toward entry 0.
    EXPECT_NEAR(s.note_to_pitch(255.5f), 512.f, 1e-3);
    EXPECT_NEAR(s.note_to_pitch(1000.f), 512.f, 1e-3);
    EXPECT_NEAR(s.note_to_pitch(-0.5f), 256.5f, 1e-3);
}

// No clamp: the index y = dB + 384 wraps at 512 entries (its low 9 bits); i is y truncated toward
// zero and w = y - i, so below index 0 the fraction is negative. Past int's range the same bits are
// read, and a level that is not finite reads entry 0.
TEST_F(TablesTest, Decibels) {
    EXPECT_FLOAT_EQ(s.db_to_linear(0.f), 1.f);
    EXPECT_NEAR(s.db_to_linear(-6.f), 0.501187f, 1e-5);
    EXPECT_NEAR(s.db_to_linear(200.f), std::pow(10.0, -15.6), 1e-3 * std::pow(10.0, -15.6));
    const float* T = s.dbTable;
    struct Case {
        float db, linear;
    };
    for (const Case& c :
         {Case{127.f, T[511]}, Case{128.f, T[0]}, Case{200.f, T[72]}, Case{216.f, T[88]},
          Case{127.5f, 0.5f * T[511] + 0.5f * T[0]}, Case{-384.f, T[0]}, Case{-400.f, T[496]},
          Case{-384.5f, 1.5f * T[0] - 0.5f * T[1]}, Case{-385.5f, 1.5f * T[511] - 0.5f * T[0]},
          Case{1152.f, T[0]}, Case{2147483520.f, T[256]},  // y = 2^31 + 256
          Case{-2147483520.f, T[0]}, Case{1e30f, T[0]}, Case{-3e38f, T[0]}, Case{INFINITY, T[0]},
          Case{-INFINITY, T[0]}})
        EXPECT_EQ(s.db_to_linear(c.db), c.linear) << c.db;
}

TEST_F(TablesTest, InputsThatAreNoNumberReadTheBottomOfTheTable) {
    const float nan = std::nanf("");
    float sinu = 1.f, cosi = 0.f;
    s.note_to_omega_ignoring_tuning(nan, sinu, cosi);
    EXPECT_EQ(sinu, s.omegaSin12Table[0]);
    EXPECT_EQ(s.note_to_pitch_ignoring_tuning(nan), s.note_to_pitch_ignoring_tuning(-1000.f));
    EXPECT_EQ(s.note_to_pitch_inv_ignoring_tuning(nan), s.note_to_pitch_inv_ignoring_tuning(-1000.f));
    EXPECT_EQ(s.db_to_linear(nan), s.dbTable[0]);
    s.tuningIsStandard = false;
    s.tuningApplicationMode = 0;
    EXPECT_EQ(s.note_to_pitch(nan), s.pitchTable[0]);
    EXPECT_EQ(s.note_to_pitch_inv(nan), s.pitchInvTable[0]);
}

TEST_F(TablesTest, Waveshapes) {
    for (int type = 0; type < 43; ++type) {
        EXPECT_EQ(s.lookup_waveshape(type, 16.f), 1.f);
        EXPECT_EQ(s.lookup_waveshape(type, -16.f), -1.f);
        // Far beyond the int range, and NaN, saturate rather than wrap.
        EXPECT_EQ(s.lookup_waveshape(type, 1e12f), 1.f);
        EXPECT_EQ(s.lookup_waveshape(type, -1e12f), -1.f);
        EXPECT_EQ(s.lookup_waveshape(type, std::nanf("")), -1.f);
    }
    // The edges of the table: the asymmetric shaper, far below -1 at its negative end, saturates
    // just past the first entry; at the positive end it jumps to 1 from about 0.51.
    EXPECT_LT(s.lookup_waveshape(3, (1.5f - 512.f) / 32.f), -2.f);
    EXPECT_EQ(s.lookup_waveshape(3, (0.99f - 512.f) / 32.f), -1.f);
    EXPECT_EQ(s.lookup_waveshape(3, (1022.f - 512.f) / 32.f), 1.f);
    EXPECT_NEAR(s.lookup_waveshape_warp(4, 2.f - 4.f * 0.25f), 1.f, 1e-3);  // LFO sine at a quarter cycle
    EXPECT_NEAR(s.lookup_waveshape_warp(4, 2.f), 0.f, 1e-5);
}

TEST_F(TablesTest, EnvelopeRates) {
    EXPECT_NEAR(s.envelope_rate_linear(0.f), 1.0 / (96000.0 * 0.0625), 1e-9);
    EXPECT_NEAR(s.envelope_rate_linear_nowrap(0.f), 1.0 / (96000.0 * 0.0625), 1e-9);
    // Far below the table the no-wrap form extrapolates along its first segment (rising rates),
    // while the wrapping form reads wrapped entries.
    float extrapolated = s.envelope_rate_linear_nowrap(-100.f);
    EXPECT_GT(extrapolated, s.envelopeRateTable[0]);
    EXPECT_NE(s.envelope_rate_linear(-100.f), extrapolated);
}

TEST_F(TablesTest, EnvelopeRatesNeverRunBackwards) {
    // Above the table the end segment would fall through zero: the slowest rate holds instead.
    // Below it, and for an infinitely short time, the rate is at least the fastest entry.
    const float slowest = s.envelopeRateTable[511];
    struct Case {
        float x, atLeast, atMost;
    };
    for (auto c :
         {Case{100.f, slowest, slowest}, Case{1e30f, slowest, slowest}, Case{INFINITY, slowest, slowest},
          Case{std::nanf(""), slowest, slowest}, Case{-1e30f, s.envelopeRateTable[0], INFINITY},
          Case{-INFINITY, s.envelopeRateTable[0], INFINITY}}) {
        const float r = s.envelope_rate_linear_nowrap(c.x);
        EXPECT_GE(r, c.atLeast) << c.x;
        EXPECT_LE(r, c.atMost) << c.x;
        EXPECT_TRUE(std::isfinite(r)) << c.x;
    }
}

TEST_F(TablesTest, CentsAndCurves) {
    EXPECT_EQ(s.centsTable[0], 1.f);
    EXPECT_FLOAT_EQ(s.centsTable[1000], static_cast<float>(std::pow(2.0, 1.0 / 12.0)));
    EXPECT_FLOAT_EQ(s.logCurveFallingTable[0], 1.f - s.logCurveTable[511]);
    EXPECT_EQ(s.logCurveTable[0], 0.f);
    EXPECT_LT(s.logCurveTable[511], 1.f);
}

TEST_F(TablesTest, TuningStateStaysTwelveTone) {
    EXPECT_TRUE(s.resetToCurrentScaleAndMapping());
    for (int n = -24; n <= 24; ++n)
        EXPECT_FLOAT_EQ(s.pitchTable[256 + n], std::pow(2.f, n * 0.083333336f)) << n;
    EXPECT_EQ(s.tuningPitch, 32.f);
    s.retuneTo12TETScaleC261Mapping();
    EXPECT_TRUE(s.tuningIsStandard && s.scaleIsStandard && s.mappingIsStandard);
    EXPECT_TRUE(s.errorQueue.empty());
}

TEST_F(TablesTest, UnbuildableScaleFallsBackToStandardWithOneReport) {
    s.currentScale = Tunings::Scale();
    brevotest::ErrorRecorder errors;
    s.errorListeners.insert(&errors);
    EXPECT_TRUE(s.resetToCurrentScaleAndMapping());
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].title, "SCL/KBM Error - Resetting to standard");
    EXPECT_EQ(errors.reports[0].message,
              "Unable to tune to a scale with no notes. Your scale provided 0 notes.");
    EXPECT_EQ(s.currentScale.count, 12);
    EXPECT_TRUE(s.tuningIsStandard);
}

TEST_F(TablesTest, UnmappedKeysAtTheTableEndsTakeTheirOneNeighbour) {
    // Only key 60 is mapped: every other key is unmapped, and the keys below the lowest mapped key
    // (and above the highest) have an anchor on one side only.
    s.currentMapping.count = 12;
    s.currentMapping.keys.assign(12, -1);
    s.currentMapping.keys[0] = 0;
    s.tuningApplicationMode = 0;
    EXPECT_TRUE(s.resetToCurrentScaleAndMapping());
    for (int i = 0; i < Tunings::Tuning::N; ++i)
        ASSERT_TRUE(std::isfinite(s.currentTuning.log_pitch_table[i])) << i;
    EXPECT_NEAR(s.currentTuning.log_pitch_table[1], s.currentTuning.log_pitch_table[256 + 60 - 12 * 26],
                1e-9);
}

TEST_F(TablesTest, SampleRateChangeKeepsANonStandardTuning) {
    s.tuningIsStandard = false;
    s.setSamplerate(96000.f);
    EXPECT_FALSE(s.tuningIsStandard);
    EXPECT_FLOAT_EQ(s.pitch12Table[256 + 12], 2.f);
}

}  // namespace
