// The factors the module check's waivers build their bounds from, recomputed from the plug-in's own
// filters and tables: a factor that no longer matches what the plug-in computes fails here.
#include <gtest/gtest.h>

#include "CheckFactors.hpp"

#include "BrevoStorage.h"
#include "ParameterTestSupport.h"
#include "basic_blocks/dsp/DcBlocker.h"
#include "basic_blocks/dsp/LanczosResampler.h"
#include "dsp/OscillatorCutFilters.h"
#include "dsp/OscillatorUtilities.h"
#include "filters/HalfRateFilter.h"
#include "filters/utilities/SincTable.h"

#include <zazivi/simd.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <iomanip>
#include <vector>

namespace {

namespace factors = zazivi::runner::factors;

// Within a float's rounding of the recomputed value, and never below it.
void expectFactor(float named, double recomputed, const char* name) {
    EXPECT_GE(double(named), recomputed * (1.0 - 1e-6)) << name;
    EXPECT_NEAR(double(named), recomputed, recomputed * 2e-6)
        << name << ": " << std::setprecision(9) << recomputed;
}

// The VCO's output path at 48 kHz: the character filter at the oscillator's doubled rate, the
// half-band decimator (order 12, steep) and the DC blocker. An output sample weighs the doubled
// rate's samples of both phases, so its gain is the sum of the magnitudes of the responses to an
// impulse on an even and on an odd sample.
double vcoPathGain(int character) {
    constexpr int kBlock = vlk::filters::HalfRate::HalfRateFilter::kMaxBlock;
    constexpr int kBlocks = 1024;  // 2.7 s at 48 kHz: the DC blocker's tail below 1e-12
    double sum = 0.0;
    for (int phase = 0; phase < 2; ++phase) {
        Brevo::Oscillator::CharacterFilter<float> characterFilter;
        characterFilter.init(character);
        vlk::filters::HalfRate::HalfRateFilter halfband(6, true);
        vlk::basic_blocks::dsp::DcBlocker<> dcBlocker;
        dcBlocker.init(0.9995f);
        for (int b = 0; b < kBlocks; ++b) {
            std::vector<float> left(kBlock, 0.f), right(kBlock, 0.f);
            if (b == 0) left[size_t(phase)] = 1.f;
            if (characterFilter.active) characterFilter.process_block(left.data(), kBlock);
            std::vector<float> outL(kBlock / 2), outR(kBlock / 2);
            halfband.process_block_D2(left.data(), right.data(), kBlock, outL.data(), outR.data());
            for (float x : outL) sum += std::fabs(dcBlocker.process(x));
        }
    }
    return sum;
}

// The half-band filter (order 12, steep) at the doubled rate: the sums of the magnitudes of its
// response on even and on odd samples, doubling (an impulse in) and halving (an impulse on an even
// or an odd sample in, the halved samples out).
struct HalfbandPhases {
    double doublingEven = 0.0, doublingOdd = 0.0, halvingEven = 0.0, halvingOdd = 0.0;
};

HalfbandPhases halfbandPhases() {
    constexpr int kBlock = vlk::filters::HalfRate::HalfRateFilter::kMaxBlock;
    constexpr int kBlocks = 16;  // the response below 1e-12 long before
    HalfbandPhases p;
    vlk::filters::HalfRate::HalfRateFilter doubling(6, true);
    for (int b = 0; b < kBlocks; ++b) {
        std::vector<float> in(kBlock / 2, 0.f), outL(kBlock), outR(kBlock);
        if (b == 0) in[0] = 1.f;
        doubling.process_block_U2(in.data(), in.data(), outL.data(), outR.data(), kBlock);
        for (int k = 0; k < kBlock; ++k)
            (k % 2 ? p.doublingOdd : p.doublingEven) += std::fabs(outL[size_t(k)]);
    }
    for (int phase = 0; phase < 2; ++phase) {
        vlk::filters::HalfRate::HalfRateFilter halving(6, true);
        for (int b = 0; b < kBlocks; ++b) {
            std::vector<float> left(kBlock, 0.f), right(kBlock, 0.f), outL(kBlock / 2), outR(kBlock / 2);
            if (b == 0) left[size_t(phase)] = 1.f;
            halving.process_block_D2(left.data(), right.data(), kBlock, outL.data(), outR.data());
            for (float x : outL) (phase ? p.halvingOdd : p.halvingEven) += std::fabs(x);
        }
    }
    return p;
}

// Half-band decimators in a row, each given as (sections, steep), taking 2^n times the rate down to
// the rate: an output sample weighs the fast rate's samples of every phase, so the gain is the sum,
// over an impulse on each phase, of the magnitudes of the response (on `onlyPhase` alone when given).
double decimatorsGain(std::initializer_list<std::pair<int, bool>> stages, int onlyPhase = -1) {
    constexpr int kBlock = vlk::filters::HalfRate::HalfRateFilter::kMaxBlock;
    constexpr int kBlocks = 64;  // the response below 1e-12 long before
    const int phases = 1 << stages.size();
    double sum = 0.0;
    for (int phase = 0; phase < phases; ++phase) {
        if (onlyPhase >= 0 && phase != onlyPhase) continue;
        std::vector<std::unique_ptr<vlk::filters::HalfRate::HalfRateFilter>> filters;
        for (const auto& [sections, steep] : stages)
            filters.push_back(std::make_unique<vlk::filters::HalfRate::HalfRateFilter>(sections, steep));
        for (int b = 0; b < kBlocks; ++b) {
            std::vector<float> left(kBlock, 0.f), right(kBlock, 0.f);
            if (b == 0) left[size_t(phase)] = 1.f;
            int n = kBlock;
            for (auto& f : filters) {
                f->process_block_D2(left.data(), right.data(), n);
                n /= 2;
            }
            for (int k = 0; k < n; ++k) sum += std::fabs(left[size_t(k)]);
        }
    }
    return sum;
}

// The Kest's 4x path around its shaper, which never takes a sample past its own size: two doubling
// half-bands (order 6, gentle) give each phase of the fast rate at most its sum of response
// magnitudes times the input's peak, and the two halving ones weigh each phase by theirs, so the
// path passes at most the sum over the phases of the two products.
double kestPathGain() {
    constexpr int kBlock = vlk::filters::HalfRate::HalfRateFilter::kMaxBlock;
    constexpr int kBlocks = 64;
    double up[4]{}, down[4]{};
    vlk::filters::HalfRate::HalfRateFilter first(3, false), second(3, false);
    for (int b = 0; b < kBlocks; ++b) {
        std::vector<float> left(kBlock, 0.f), right(kBlock, 0.f);
        if (b == 0) left[0] = 1.f;
        first.process_block_U2(left.data(), right.data(), left.data(), right.data(), kBlock / 2);
        second.process_block_U2(left.data(), right.data(), left.data(), right.data(), kBlock);
        for (int k = 0; k < kBlock; ++k) up[k % 4] += std::fabs(left[size_t(k)]);
    }
    double sum = 0.0;
    for (int phase = 0; phase < 4; ++phase) {
        down[phase] = decimatorsGain({{3, false}, {3, false}}, phase);
        sum += up[phase] * down[phase];
    }
    return sum;
}

// The cut filters' biquad designed by `design` at `omega` (radians a sample): the sum of the
// magnitudes of its response, over 40 time constants of its slowest poles (Q 0.707) or 512 samples.
template <typename Design>
double cutGain(BrevoStorage* storage, double omega, Design design) {
    OscillatorCutFilters::Filter f(storage);
    design(f, omega);
    const long blocks = long(40.0 / (0.5 * omega)) / 8 + 64;
    double sum = 0.0;
    for (long b = 0; b < blocks; ++b) {
        float left[8]{}, right[8]{};
        if (b == 0) left[0] = 1.f;
        f.process_block(left, right);
        for (float x : left) sum += std::fabs(x);
    }
    return sum;
}

// The peaking band's design (the Distortion's and the Reverb's) at `gainDb` over `octaves`: the
// most its response's magnitudes sum to over the centres, a coarse search and a fine one around
// its best (the sum moves by a float's rounding from one centre to the next), over 48,000 samples:
// the bands searched, of 2 octaves and more, have rung out long before.
double peakBandMost(BrevoStorage* storage, float gainDb, double octaves) {
    auto sum = [&](double omega) {
        OscillatorCutFilters::Filter f(storage);
        f.coeff_peakEQ(omega, octaves, gainDb);
        f.coefficient_instantize();
        double s = 0.0;
        for (int b = 0; b < 6000; ++b) {
            float left[8]{}, right[8]{};
            if (b == 0) left[0] = 1.f;
            f.process_block(left, right);
            for (float x : left) s += std::fabs(x);
        }
        return s;
    };
    double most = 0.0, at = 0.0;
    for (double omega = 0.01; omega < 3.14; omega *= 1.02)
        if (double g = sum(omega); g > most) most = g, at = omega;
    for (double omega = at / 1.02; omega < at * 1.02; omega *= 1.0005) most = std::max(most, sum(omega));
    return most;
}

TEST(CheckFactors, EachIsWhatThePlugInComputes) {
    const HalfbandPhases h = halfbandPhases();
    expectFactor(factors::kHalfbandEvenPhase, h.doublingEven, "kHalfbandEvenPhase");
    expectFactor(factors::kHalfbandOddPhase, h.doublingOdd, "kHalfbandOddPhase");
    // Halving weighs an even sample as doubling gives odd ones, and the other way round.
    expectFactor(factors::kHalfbandOddPhase, h.halvingEven, "kHalfbandOddPhase, halving");
    expectFactor(factors::kHalfbandEvenPhase, h.halvingOdd, "kHalfbandEvenPhase, halving");

    auto storage = paramtest::makeStorage();
    expectFactor(factors::kDecibelTableTop, storage->db_to_linear(127.f), "kDecibelTableTop");
    // The index wraps at 512 entries: just above -386 dB it reads the top entry and, weighed by
    // nearly -1, entry 0 after it. Every float there, and no level elsewhere gives more.
    float decibelMost = 0.f, decibelMostAt = 0.f;
    for (float x = -386.f; x < -385.f; x = std::nextafter(x, 0.f))
        if (float g = storage->db_to_linear(x); g > decibelMost) decibelMost = g, decibelMostAt = x;
    expectFactor(factors::kDecibelMost, decibelMost, "kDecibelMost");
    for (float x = -2000.f; x < 2000.f; x += 0.0007f) EXPECT_LE(storage->db_to_linear(x), decibelMost) << x;
    // The peaking band at its most: the Distortion's over up to 25 octaves at the wrap's largest
    // gain, whose edge (at half the decibels, -193 dB) lies far below unity; the Reverb's 2-octave
    // band at the table's top, +127 dB, which the wrap's larger gains pass less of.
    expectFactor(factors::kDistortionPeakBand, peakBandMost(storage.get(), decibelMostAt, 25.0),
                 "kDistortionPeakBand");
    expectFactor(factors::kReverbPeakBand, peakBandMost(storage.get(), 127.f, 2.0), "kReverbPeakBand");
    for (float g : {-385.99997f, -385.5f, 126.9f, 127.3f, 127.9f, 200.f, 254.f})
        EXPECT_LT(peakBandMost(storage.get(), g, 2.0), factors::kReverbPeakBand) << g;
    for (float g : {-385.5f, 126.9f, 127.f, 127.6f, 200.f, 254.f})
        for (double octaves : {2.0, 10.0, 25.0})
            EXPECT_LT(peakBandMost(storage.get(), g, octaves), factors::kDistortionPeakBand) << g;

    // The noise correlation k is held to +-0.99999994, so 1 - k is at least 2^-24; toward the
    // edge every float k gives 1 - k exactly, and the estimate falls as 1 - k grows.
    float noiseLevel = 0.f;
    for (float k = 0.99999994f; k > 0.99f; k = std::nextafter(k, 0.f))
        noiseLevel = std::max(noiseLevel, zazivi::simd::rsqrtEstimate(1.f - k));
    for (float k = 0.99f; k > -1.f; k -= 1e-4f)
        noiseLevel = std::max(noiseLevel, zazivi::simd::rsqrtEstimate(1.f - k));
    expectFactor(factors::kNoiseLevelAtEdge, noiseLevel, "kNoiseLevelAtEdge");

    double sincRead = 0.0;
    const auto& sinc = vlk::filters::utilities::globalSincTable;
    for (const auto& row : sinc.sincNarrow) {
        double sum = 0.0;
        for (int k = 0; k < vlk::filters::utilities::SincTable::kTaps; ++k) sum += std::fabs(row[k]);
        sincRead = std::max(sincRead, sum);
    }
    expectFactor(factors::kSincRead, sincRead, "kSincRead");

    // A read between two rows weighs them, so it passes no more than the larger row does.
    double lanczosRead = 0.0;
    for (const auto& row : vlk::basic_blocks::dsp::LanczosTables::get().table) {
        double sum = 0.0;
        for (float tap : row) sum += std::fabs(tap);
        lanczosRead = std::max(lanczosRead, sum);
    }
    expectFactor(factors::kLanczosRead, lanczosRead, "kLanczosRead");

    // The high-pass passes the most toward the lowest frequencies: its limit there, from two designs
    // (the sum falls off in proportion to the frequency), and no design above it.
    auto highPass = [&](double omega) {
        return cutGain(storage.get(), omega, [](auto& f, double w) { f.coeff_HP(w, 0.707); });
    };
    expectFactor(factors::kHighPassAnyDesign, 2.0 * highPass(1e-4) - highPass(2e-4), "kHighPassAnyDesign");
    for (double omega = 1e-3; omega < 3.14; omega *= 1.5)
        EXPECT_LT(highPass(omega), factors::kHighPassAnyDesign);
    // The low-pass passes the most near 0.87 of the Nyquist frequency: the largest over a fine search.
    auto lowPass = [&](double omega) {
        return cutGain(storage.get(), omega, [](auto& f, double w) { f.coeff_LP_decramped(w, 0.707); });
    };
    double lowPassMost = 0.0, at = 0.0;
    for (double omega = 0.01; omega < 3.14; omega += 0.01)
        if (double g = lowPass(omega); g > lowPassMost) lowPassMost = g, at = omega;
    for (double omega = at - 0.01; omega < at + 0.01; omega += 1e-5)
        lowPassMost = std::max(lowPassMost, lowPass(omega));
    expectFactor(factors::kLowPassAnyDesign, lowPassMost, "kLowPassAnyDesign");

    // The VCO's cuts at 48 kHz, at the ends of their -60..70 semitone range, run at the oscillator's
    // doubled rate: the high-pass at its lowest, the low-pass at its highest.
    storage->setSamplerate(48000.f);
    OscillatorCutFilters::Filter tuning(storage.get());
    const double lowest = tuning.omega_for_note(-60.0 / 12.0) / 2.0,
                 highest = tuning.omega_for_note(70.0 / 12.0) / 2.0;
    expectFactor(factors::kVcoLowCutSteepest, highPass(lowest), "kVcoLowCutSteepest");
    expectFactor(factors::kVcoHighCutSteepest, lowPass(highest), "kVcoHighCutSteepest");
    // The ring a retrigger mid-glide may leave in either cut, per unit of its input's peak: the
    // largest over the range, a semitone at a time and then a hundredth about the largest.
    auto ring = [&](double semitones, bool highPassDesign) {
        OscillatorCutFilters::Filter f(storage.get());
        const double omega = f.omega_for_note(semitones / 12.0) / 2.0;
        if (highPassDesign)
            f.coeff_HP(omega, 0.707);
        else
            f.coeff_LP_decramped(omega, 0.707);
        return OscillatorCutFilters::ringPerInputPeak(f);
    };
    for (const bool highPassDesign : {true, false}) {
        double most = 0.0, where = 0.0;
        for (double n = -60.0; n <= 70.0; n += 1.0)
            if (double g = ring(n, highPassDesign); g > most) most = g, where = n;
        for (double n = std::max(-60.0, where - 1.0); n <= std::min(70.0, where + 1.0); n += 0.01)
            most = std::max(most, ring(n, highPassDesign));
        if (highPassDesign)
            expectFactor(factors::kVcoLowCutRetriggerRing, most, "kVcoLowCutRetriggerRing");
        else
            expectFactor(factors::kVcoHighCutRetriggerRing, most, "kVcoHighCutRetriggerRing");
    }

    expectFactor(factors::kDistortionDecimators, decimatorsGain({{3, false}, {3, true}}),
                 "kDistortionDecimators");
    expectFactor(factors::kKestPath, kestPathGain(), "kKestPath");
    expectFactor(factors::kDravikDecimators, decimatorsGain({{3, false}, {3, false}}), "kDravikDecimators");
    expectFactor(factors::kDecimatorAndDcBlocker, vcoPathGain(1), "kDecimatorAndDcBlocker");
    expectFactor(factors::kBrightDecimatorAndDcBlocker, vcoPathGain(2), "kBrightDecimatorAndDcBlocker");
}

}  // namespace
