#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <limits>

#include "BrevoStorage.h"
#include "StorageTestSupport.h"
#include "filters/BiquadFilter.h"

namespace {

using Biquad =
    vlk::filters::Biquad::BiquadFilter<BrevoStorage, 8u,
                                       vlk::filters::Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>;

struct BiquadTest : ::testing::Test {
    BrevoStorage storage{brevotest::testConfig()};
    Biquad f{&storage};

    /** Runs n blocks of a constant and returns the last left sample. */
    float run(float value, int blocks) {
        float L[8], R[8];
        for (int b = 0; b < blocks; ++b) {
            std::fill(L, L + 8, value);
            std::fill(R, R + 8, value);
            f.process_block(L, R);
        }
        return L[7];
    }

    /** Magnitude of the targets' response at omega. */
    double targetGainAt(double omega) const {
        const std::complex<double> z1 = std::polar(1.0, -omega), z2 = z1 * z1;
        return std::abs((f.b0.target + f.b1.target * z1 + f.b2.target * z2) /
                        (1.0 + f.a1.target * z1 + f.a2.target * z2));
    }
};

TEST_F(BiquadTest, FirstDesignAppliesAtOnceAndLaterOnesGlide) {
    f.coeff_LP(0.1, 0.707);
    EXPECT_EQ(f.b0.current, f.b0.target);
    EXPECT_EQ(f.a1.current, f.a1.target);
    EXPECT_FALSE(f.snap_next);
    EXPECT_NEAR(run(1.f, 200), 1.f, 1e-4f);

    const double from = f.b0.current;
    f.coeff_HP(0.1, 0.707);
    const double to = f.b0.target;
    run(0.f, 32);  // 256 samples
    EXPECT_NEAR(f.b0.current, to + (from - to) * std::pow(0.996, 256), 1e-12);
    EXPECT_NEAR((f.b0.current - from) / (to - from), 0.64, 0.01);
}

TEST_F(BiquadTest, DesignsMatchTheirResponses) {
    f.coeff_LP(0.2, 0.707);
    EXPECT_NEAR(targetGainAt(0.0), 1.0, 1e-9);
    EXPECT_NEAR(targetGainAt(0.2), 0.707, 1e-3);
    f.coeff_HP(0.2, 0.707);
    EXPECT_NEAR(targetGainAt(M_PI), 1.0, 1e-9);
    EXPECT_NEAR(targetGainAt(0.0), 0.0, 1e-9);
    f.coeff_LP_decramped(2.5, 0.707);
    EXPECT_NEAR(targetGainAt(0.0), 1.0, 1e-9);
    EXPECT_GT(targetGainAt(M_PI), 0.05);  // no forced zero at Nyquist
    f.coeff_peakEQ(0.3, 0.5, 6.0);
    EXPECT_NEAR(targetGainAt(0.3), storage.db_to_linear(6.f), 0.02);
    EXPECT_NEAR(targetGainAt(0.0), 1.0, 1e-3);
}

TEST_F(BiquadTest, FrequenciesAboveNyquist) {
    const double above = M_PI + 1e-6;
    f.coeff_LP(above, 0.707);
    EXPECT_EQ(f.b0.target, 1.0);
    EXPECT_EQ(f.a1.target + f.a2.target + f.b1.target + f.b2.target, 0.0);
    EXPECT_NEAR(run(0.6f, 2), 0.6f, 1e-7f);
    f.coeff_LP_decramped(above, 0.707);
    EXPECT_EQ(f.b0.target, 1.0);
    f.coeff_HP(above, 0.707);
    EXPECT_EQ(f.b0.target, 0.0);
    EXPECT_NEAR(run(0.6f, 800), 0.f, 1e-4f);  // fades to silence along the glide
    f.coeff_peakEQ(above, 0.5, 6.0);
    for (double c : {f.a1.target, f.a2.target, f.b0.target, f.b1.target, f.b2.target})
        EXPECT_TRUE(std::isfinite(c));
}

TEST_F(BiquadTest, UnityPeakIsBypass) {
    f.coeff_LP(0.2, 0.707);
    f.coeff_peakEQ(0.2, 0.5, 0.0);
    EXPECT_EQ(f.b0.target, 1.0);
    EXPECT_EQ(f.a1.target, 0.0);
    EXPECT_EQ(f.b2.target, 0.0);
}

TEST_F(BiquadTest, BlockGuardZeroesTinyAndNonFiniteStates) {
    f.coeff_LP(0.2, 0.707);
    f.s1[0] = 0;
    f.s2[0] = 1e-31;
    f.s1[1] = 1e-31;
    float L[8] = {}, R[8] = {};
    f.process_block(L, R);
    EXPECT_EQ(f.s1[0], 0.0);
    EXPECT_EQ(f.s2[0], 0.0);
    EXPECT_EQ(f.s1[1], 0.0);

    L[3] = std::numeric_limits<float>::quiet_NaN();
    f.process_block(L, R);
    EXPECT_EQ(f.s1[0], 0.0);
    EXPECT_EQ(f.s2[0], 0.0);
    EXPECT_NEAR(run(1.f, 200), 1.f, 1e-4f);  // recovers instead of staying NaN for good
}

TEST_F(BiquadTest, OmegaHelpers) {
    storage.setSamplerate(48000.f);
    EXPECT_NEAR(f.omega_for_note(0.0), 2 * M_PI * 440 / 48000, 1e-9);
    EXPECT_NEAR(f.omega_for_note(1.0), 2 * M_PI * 880 / 48000, 1e-6);
    EXPECT_DOUBLE_EQ(f.omega_for_hz(1000.0), 2 * M_PI * 1000 * storage.sampleRateDoubleInv);
}

TEST_F(BiquadTest, PeakingDesignHoldsItsGainsAtDcCentreEdgesAndNyquist) {
    storage.setSamplerate(48000.f);
    const double w0 = f.omega_from_hz(1000.f);
    f.coeff_peakEQ(w0, 0.5, 6.0);
    const auto dB = [&](double w) { return 20 * std::log10(targetGainAt(w)); };
    EXPECT_NEAR(dB(0.0), 0.0, 1e-9);
    EXPECT_NEAR(dB(w0), 20 * std::log10(storage.db_to_linear(6.f)), 1e-6);
    EXPECT_NEAR(dB(w0 * std::pow(2.0, 0.25)), 10 * std::log10(storage.db_to_linear(6.f)), 0.02);
    EXPECT_NEAR(dB(w0 * std::pow(2.0, -0.25)), 10 * std::log10(storage.db_to_linear(6.f)), 0.02);
    EXPECT_NEAR(dB(M_PI), 0.001, 0.002);
    // A cut mirrors the boost; a band narrower than the floor is designed at the floor.
    f.coeff_peakEQ(w0, 2.0, -12.0);
    EXPECT_NEAR(dB(w0), -12.0, 0.01);
    EXPECT_NEAR(dB(w0 * 2), -6.0, 0.05);
    Biquad floor{&storage};
    floor.coeff_peakEQ(w0, 0.0001, 6.0);
    f.coeff_peakEQ(w0, 0.0, 6.0);
    EXPECT_EQ(f.b0.target, floor.b0.target);
    EXPECT_EQ(f.a2.target, floor.a2.target);
}

TEST_F(BiquadTest, PeakingCentreAtOrAboveNyquistStaysStable) {
    // 16 kHz at a 32 kHz rate lands exactly on Nyquist, where the plain design has a pole on the
    // unit circle; it is designed just below Nyquist like any centre above it.
    storage.setSamplerate(32000.f);
    for (double w : {M_PI, M_PI + 0.3}) {
        Biquad b{&storage};
        b.coeff_peakEQ(w, 0.5, 12.0);
        const double a1 = b.a1.target, a2 = b.a2.target;
        EXPECT_LT(std::fabs(a2), 1.0) << w;       // both poles inside the unit circle
        EXPECT_LT(std::fabs(a1), 1.0 + a2) << w;  // (the stability triangle)
        for (double c : {a1, a2, b.b0.target, b.b1.target, b.b2.target}) EXPECT_TRUE(std::isfinite(c));
    }
    Biquad at{&storage}, above{&storage};
    at.coeff_peakEQ(M_PI, 0.5, 12.0);
    above.coeff_peakEQ(M_PI + 0.3, 0.5, 12.0);
    EXPECT_NEAR(at.a2.target, above.a2.target, 1e-3);  // the same clamped centre
    float L[8], R[8];
    for (int block = 0; block < 200; ++block) {
        for (int k = 0; k < 8; ++k) L[k] = R[k] = (k & 1) ? 0.5f : -0.5f;
        at.process_block(L, R);
    }
    EXPECT_TRUE(std::isfinite(L[7]));
    EXPECT_LT(std::fabs(L[7]), 4.f);
}

TEST_F(BiquadTest, MonoBlockIsTheLeftChannelOfTheStereoBlock) {
    f.coeff_LP(0.3, 0.707);
    f.coeff_peakEQ(0.1, 1.0, 9.0);  // a glide under way
    f.s1[1] = 0.25;
    f.s2[1] = -0.125;
    Biquad stereo = f;
    float mono[8], L[8], R[8];
    for (int k = 0; k < 8; ++k) mono[k] = L[k] = R[k] = std::sin(0.7f * k);
    f.filter_mono(mono);
    stereo.process_block(L, R);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(mono[k], L[k]) << k;
    EXPECT_EQ(f.s1[0], stereo.s1[0]);
    EXPECT_EQ(f.a1.current, stereo.a1.current);
    EXPECT_EQ(f.s1[1], 0.25);  // the right pair untouched
    EXPECT_EQ(f.s2[1], -0.125);
    f.s2[0] = 1e-31;
    for (float& x : mono) x = 0.f;
    f.s1[0] = 0;
    f.filter_mono(mono);
    EXPECT_EQ(f.s2[0], 0.0);
}

TEST_F(BiquadTest, StereoSampleUsesTheCurrentCoefficientsWithoutGlide) {
    f.coeff_LP(0.3, 0.707);
    f.coeff_HP(0.05, 0.707);
    const double a1 = f.a1.current, b0 = f.b0.current, b1 = f.b1.current;
    float l = 0.5f, r = -0.25f;
    f.filter_stereo_sample(l, r);
    EXPECT_EQ(l, static_cast<float>(b0 * 0.5));
    EXPECT_EQ(r, static_cast<float>(b0 * -0.25));
    EXPECT_EQ(f.s1[0], b1 * 0.5 - a1 * (b0 * 0.5));
    EXPECT_EQ(f.a1.current, a1);
    f.snap_coefficients();
    EXPECT_EQ(f.a1.current, f.a1.target);
    EXPECT_EQ(f.b2.current, f.b2.target);
}

TEST_F(BiquadTest, NoteAndHertzOmegas) {
    storage.setSamplerate(44100.f);
    const float note = -6.630489826f;
    const float octaves = note * (1.f / 12.f);
    EXPECT_EQ(
        f.omega_from_note(note),
        2 * M_PI * 440 * storage.note_to_pitch_ignoring_tuning(octaves * 12.f) * storage.sampleRateDoubleInv);
    EXPECT_NEAR(f.omega_from_note(note), 2 * M_PI * 300 / 44100, 1e-6);
    EXPECT_EQ(f.omega_from_hz(1000.f), f.omega_for_hz(1000.0));
}

TEST_F(BiquadTest, FusedBlockRoundsEachProductWithTheInputOnceWithItsSum) {
    f.coeff_LP(0.3, 0.707);
    f.coeff_HP(0.05, 0.707);  // a glide under way
    Biquad plain = f;
    double c[5] = {f.a1.current, f.a2.current, f.b0.current, f.b1.current, f.b2.current};
    const double t[5] = {f.a1.target, f.a2.target, f.b0.target, f.b1.target, f.b2.target};
    float L[8], R[8], pl[8], pr[8];
    for (int k = 0; k < 8; ++k) L[k] = R[k] = pl[k] = pr[k] = 0.3f + 0.1f * static_cast<float>(k);
    float expected[8];
    double z1 = 0, z2 = 0;
    for (int k = 0; k < 8; ++k) {
        for (int i = 0; i < 5; ++i) c[i] = std::fma(0.004, t[i], 0.996 * c[i]);
        const double x = L[k];
        const double y = std::fma(c[2], x, z1);
        z1 = std::fma(c[3], x, -(c[0] * y)) + z2;
        z2 = std::fma(c[4], x, -(c[1] * y));
        expected[k] = static_cast<float>(y);
    }
    f.process_block_fused(L, R);
    plain.process_block(pl, pr);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(L[k], expected[k]) << k;
        EXPECT_EQ(R[k], expected[k]) << k;
        EXPECT_NEAR(pl[k], expected[k], 1e-5f) << k;  // the plain form differs in the last bits only
    }
    EXPECT_EQ(f.s1[0], z1);
    EXPECT_EQ(f.s2[1], z2);
}

// A glide comes to rest, where blocks take shortcuts: a cut set above Nyquist glides to a pure gain
// (its other coefficients decaying until they rest among the denormals), a plain low-pass to its
// own coefficients. Over that whole way the output keeps the bits of the recursion written out
// plainly, quiet samples, silence and a later retune included.
TEST_F(BiquadTest, GlidesToRestKeepThePlainRecursionsBits) {
    struct Plain {
        double c[5], t[5], s[2][2]{};  // a1 a2 b0 b1 b2
        explicit Plain(const Biquad& f)
            : c{f.a1.current, f.a2.current, f.b0.current, f.b1.current, f.b2.current},
              t{f.a1.target, f.a2.target, f.b0.target, f.b1.target, f.b2.target} {}
        float step(float in, int ch) {
            const double x = in;
            const double y = c[2] * x + s[ch][0];
            s[ch][0] = c[3] * x - c[0] * y + s[ch][1];
            s[ch][1] = c[4] * x - c[1] * y;
            return static_cast<float>(y);
        }
        void guard() {
            for (auto& pair : s)
                for (double& v : pair)
                    if (!std::isfinite(v) || std::fabs(v) < 1e-30) v = 0;
        }
    };
    enum Target { Transparent, Muted, LowPass };
    for (const Target target : {Transparent, Muted, LowPass}) {
        f.reset();
        f.coeff_LP(0.1, 0.707);
        if (target == Transparent) f.coeff_LP_decramped(4.0, 0.707);
        if (target == Muted) f.coeff_HP(4.0, 0.707);
        if (target == LowPass) f.coeff_LP(0.3, 0.707);
        Plain plain(f);
        uint32_t seed = 1;
        bool rested = false;
        const int blocks = 40000;
        for (int b = 0; b < blocks; ++b) {
            if (b == blocks - 100) {
                f.coeff_LP(0.2, 0.707);
                const double targets[5] = {f.a1.target, f.a2.target, f.b0.target, f.b1.target, f.b2.target};
                std::copy(targets, targets + 5, plain.t);
            }
            rested = rested || (target == LowPass ? f.glide_settled()
                                                  : f.a1.current != 0 && std::fabs(f.a1.current) < 1e-300);
            float L[8], R[8], eL[8], eR[8];
            for (int k = 0; k < 8; ++k) {
                seed = seed * 1664525u + 1013904223u;
                const float v = static_cast<float>(static_cast<int32_t>(seed)) * 4.6566e-10f;
                const bool quiet = (b % 997 == 0 && k == 3) || b % 1999 == 0;
                L[k] = quiet ? 0.f : v;
                R[k] = quiet ? 0.f : -0.5f * v;
            }
            for (int k = 0; k < 8; ++k) {
                for (int i = 0; i < 5; ++i) plain.c[i] = 0.996 * plain.c[i] + 0.004 * plain.t[i];
                eL[k] = plain.step(L[k], 0);
                eR[k] = plain.step(R[k], 1);
            }
            plain.guard();
            f.process_block(L, R);
            for (int k = 0; k < 8; ++k) {
                ASSERT_EQ(std::bit_cast<uint32_t>(L[k]), std::bit_cast<uint32_t>(eL[k])) << b << " " << k;
                ASSERT_EQ(std::bit_cast<uint32_t>(R[k]), std::bit_cast<uint32_t>(eR[k])) << b << " " << k;
            }
        }
        EXPECT_TRUE(rested) << target;
        EXPECT_EQ(f.s1[0], plain.s[0][0]);
        EXPECT_EQ(f.b0.current, plain.c[2]);
    }
}

}  // namespace

namespace {

using OneSampleBiquad =
    vlk::filters::Biquad::BiquadFilter<BrevoStorage, 1u,
                                       vlk::filters::Biquad::DefaultTuningAndDBAdapter<BrevoStorage>>;

// A one-sample filter whose coefficients were found at rest gives, per sample, the bits of its
// one-sample block: through a pure gain (where the block takes its shortcut), a mute and proper
// cuts, with signal, silence, values below the state guard and a sample of no number.
TEST(BiquadAtRest, OneSampleAtRestKeepsTheBlocksBits) {
    BrevoStorage storage{brevotest::testConfig()};
    enum Design { PureGain, Muted, LowPass, HighPass, BypassAfterCut };
    for (const Design design : {PureGain, Muted, LowPass, HighPass, BypassAfterCut}) {
        OneSampleBiquad f{&storage};
        f.coeff_LP(0.2, 0.707);
        if (design == PureGain) f.coeff_LP_decramped(4.0, 0.707);
        if (design == Muted) f.coeff_HP(4.0, 0.707);
        if (design == LowPass) f.coeff_LP_decramped(0.7, 0.707);
        if (design == HighPass) f.coeff_HP(0.01, 0.707);
        if (design == BypassAfterCut) f.coeff_LP(4.0, 0.707);
        int glides = 0;
        for (float l = 0.3f, r = -0.2f; !f.coefficients_rest(); ++glides, l = -l) {
            ASSERT_LT(glides, 400000) << design;
            f.process_block(&l, &r);
        }
        OneSampleBiquad settled = f;
        uint32_t seed = 7;
        for (int n = 0; n < 20000; ++n) {
            seed = seed * 1664525u + 1013904223u;
            float v = static_cast<float>(static_cast<int32_t>(seed)) * 4.6566e-10f;
            if (n % 1000 < 300) v = 0.f;      // silence, the states settling to 0
            if (n % 1000 == 500) v = 1e-38f;  // below the guard's floor
            if (n == 12345) v = std::numeric_limits<float>::quiet_NaN();
            float l = v, r = -0.5f * v, sl = l, sr = r;
            f.process_block(&l, &r);
            settled.process_sample_at_rest(sl, sr);
            ASSERT_EQ(std::bit_cast<uint32_t>(sl), std::bit_cast<uint32_t>(l)) << design << " " << n;
            ASSERT_EQ(std::bit_cast<uint32_t>(sr), std::bit_cast<uint32_t>(r)) << design << " " << n;
            for (int c = 0; c < 2; ++c) {
                ASSERT_EQ(std::bit_cast<uint64_t>(settled.s1[c]), std::bit_cast<uint64_t>(f.s1[c])) << n;
                ASSERT_EQ(std::bit_cast<uint64_t>(settled.s2[c]), std::bit_cast<uint64_t>(f.s2[c])) << n;
            }
        }
        EXPECT_EQ(std::bit_cast<uint64_t>(settled.b0.current), std::bit_cast<uint64_t>(f.b0.current));
        EXPECT_EQ(std::bit_cast<uint64_t>(settled.a1.current), std::bit_cast<uint64_t>(f.a1.current));
    }
}

}  // namespace

// The decibel table wraps, so the peak and its band-edge gain (half the decibels) read the same entry
// only where neither level is finite or both lie past int's range, on a whole multiple of the
// table: both read its bottom entry, where the design's bandwidth terms divide by the difference of
// their squares. The section stays a finite design there, at every centre and bandwidth, its poles
// no further out than the unit circle (a cut that deep puts one on it, beside a zero, at DC).
TEST_F(BiquadTest, PeakingDesignWithPeakAndEdgeOnOneEntryStaysFinite) {
    storage.setSamplerate(48000.f);
    for (double gainDb : {1e10, 1e30, -1e30, double(INFINITY), -double(INFINITY)})
        for (double w : {1e-6, 1e-3, 0.05, 0.5, 2.0, 3.1, M_PI + 0.1})
            for (double bw : {0.0001, 0.5, 2.0, 25.0}) {
                ASSERT_EQ(storage.db_to_linear(float(gainDb)), storage.db_to_linear(float(gainDb * 0.5)));
                f.coeff_peakEQ(w, bw, gainDb);
                const double a1 = f.a1.target, a2 = f.a2.target;
                for (double c : {a1, a2, f.b0.target, f.b1.target, f.b2.target})
                    ASSERT_TRUE(std::isfinite(c)) << gainDb << " dB at " << w << ", " << bw;
                const std::complex<double> root = std::sqrt(std::complex<double>(a1 * a1 - 4 * a2));
                const double radius = std::max(std::abs((-a1 + root) / 2.0), std::abs((-a1 - root) / 2.0));
                EXPECT_LE(radius, 1.0 + 1e-9) << gainDb << " dB at " << w << ", " << bw;
            }
}
