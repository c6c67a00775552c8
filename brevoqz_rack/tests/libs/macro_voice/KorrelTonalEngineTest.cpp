#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "dsputil/BufferAllocator.h"
#include "dsputil/Random.h"
#include "mvoice/AdditiveEngine.h"
#include "mvoice/ChordEngine.h"
#include "mvoice/DesignedTables.h"
#include "mvoice/FMEngine.h"
#include "mvoice/GrainEngine.h"
#include "mvoice/Resources.h"
#include "mvoice/Voice.h"
#include "mvoice/WaveshapingEngine.h"
#include "mvoice/WavetableEngine.h"

using namespace mvoice;

namespace {
struct Scratch {
    alignas(16) unsigned char bytes[16384];
    dsputil::BufferAllocator allocator{bytes, sizeof(bytes)};
};

EngineParameters params(float note, float timbre, float morph, float harmonics) {
    return {TRIGGER_UNPATCHED, note, timbre, morph, harmonics, 0.8f};
}

// Renders blocks of 1, 4, 12 and 24 samples over a sweep of every control and a few notes, returning
// an FNV-1a digest of the output bits (pins exact output on both targets) and the peak magnitude.
struct Pinned {
    uint32_t digest;
    float peak;
};
Pinned renderSweep(Engine& engine) {
    zazivi::testing::Fnv1aDigest<uint32_t> h;
    float peak = 0.f;
    float out[24], aux[24];
    bool enveloped = false;
    int step = 0;
    for (float note : {24.f, 60.f, 96.f, 120.f})
        for (unsigned size : {1u, 4u, 12u, 24u})
            for (int b = 0; b < 40; ++b, ++step) {
                const float x = static_cast<float>(step % 17) / 16.f;
                const float y = static_cast<float>(step % 11) / 10.f;
                const float z = static_cast<float>(step % 7) / 6.f;
                engine.Render(params(note, x, y, z), out, aux, size, &enveloped);
                for (unsigned i = 0; i < size; ++i)
                    for (float v : {out[i], aux[i]}) {
                        EXPECT_TRUE(std::isfinite(v));
                        peak = std::max(peak, std::fabs(v));
                        h.add(v);
                    }
            }
    return {h.value(), peak};
}

// Two fresh engines of one kind, each held at its own parameters: the largest differences between
// their outputs over the last `compared` of `blocks` blocks of 24 samples.
struct Difference {
    double out, aux;
};
template <typename E>
Difference compareRenders(const EngineParameters& pa, const EngineParameters& pb, int blocks, int compared) {
    Scratch s;
    E a, b;
    a.Init(&s.allocator);
    b.Init(&s.allocator);
    float outA[24], auxA[24], outB[24], auxB[24];
    bool enveloped = false;
    Difference d{0, 0};
    for (int n = 0; n < blocks; ++n) {
        a.Render(pa, outA, auxA, 24, &enveloped);
        b.Render(pb, outB, auxB, 24, &enveloped);
        if (n < blocks - compared) continue;
        for (int i = 0; i < 24; ++i) {
            d.out = std::max(d.out, std::fabs(double(outA[i]) - outB[i]));
            d.aux = std::max(d.aux, std::fabs(double(auxA[i]) - auxB[i]));
        }
    }
    return d;
}

// Number of upward zero crossings of the mean-removed signal.
int risingCrossings(const std::vector<float>& x) {
    double mean = 0;
    for (float v : x) mean += v;
    mean /= static_cast<double>(x.size());
    int n = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] - mean < 0 && x[i] - mean >= 0) ++n;
    return n;
}

// A stored wave as it plays: the differences of its running sum, at 0.95/512 per step.
std::vector<double> playedWave(int wave) {
    const int16_t* w = wav_integrated_waves.data() + wave * kWaveLength;
    std::vector<double> x(256);
    for (int i = 0; i < 256; ++i) x[i] = (w[i + 1] - w[i]) * 0.95 / 512.0;
    return x;
}

// RMS of the difference of two played waves over the larger of their RMS levels.
double waveDistance(int a, int b) {
    const auto x = playedWave(a), y = playedWave(b);
    double d = 0, ex = 0, ey = 0;
    for (int i = 0; i < 256; ++i) {
        d += (x[i] - y[i]) * (x[i] - y[i]);
        ex += x[i] * x[i];
        ey += y[i] * y[i];
    }
    return std::sqrt(d / std::max(ex, ey));
}
}  // namespace

TEST(KorrelDesignedTables, WaveshapingCurvesPassTheirAnchorsAndAreOdd) {
    struct Row {
        const std::array<int16_t, 257>* table;
        int index, value;
    };
    const Row rows[] = {
        {&lut_ws_inverse_tan, 0, -32767},  {&lut_ws_inverse_tan, 1, -26872},
        {&lut_ws_inverse_tan, 32, -17537}, {&lut_ws_inverse_tan, 64, -16384},
        {&lut_ws_inverse_tan, 96, -15230}, {&lut_ws_inverse_tan, 127, -5895},
        {&lut_ws_inverse_tan, 128, 0},     {&lut_ws_bump, 0, 0},
        {&lut_ws_bump, 8, -2752},          {&lut_ws_bump, 16, -11327},
        {&lut_ws_bump, 32, -28018},        {&lut_ws_bump, 48, -28846},
        {&lut_ws_bump, 64, -24861},        {&lut_ws_bump, 96, -8990},
        {&lut_ws_bump, 112, -2454},        {&lut_ws_bump, 128, 0},
        {&lut_ws_linear, 0, -32767},       {&lut_ws_linear, 192, 16384},
        {&lut_ws_inverse_sin, 64, -16384}, {&lut_ws_inverse_sin, 256, 32767},
        {&lut_ws_inverse_sin, 128, 0},     {&lut_ws_double_bump, 0, 32767},
        {&lut_ws_double_bump, 64, -23170}, {&lut_ws_double_bump, 128, 0},
    };
    for (const Row& r : rows) EXPECT_EQ((*r.table)[r.index], r.value) << r.index;
    for (const auto* t : {&lut_ws_inverse_tan, &lut_ws_bump, &lut_ws_inverse_sin, &lut_ws_linear})
        for (int k = 0; k <= 128; ++k) ASSERT_EQ((*t)[128 - k], -(*t)[128 + k]) << k;
    // Shape-preserving: the inverse tangent only rises, the bump swells once to about 0.88 and back.
    for (int i = 1; i < 257; ++i) EXPECT_GT(lut_ws_inverse_tan[i], lut_ws_inverse_tan[i - 1]) << i;
    for (int i = 1; i <= 48; ++i) EXPECT_LE(lut_ws_bump[i], lut_ws_bump[i - 1]) << i;
    for (int i = 49; i <= 128; ++i) EXPECT_GE(lut_ws_bump[i], lut_ws_bump[i - 1]) << i;
}

TEST(KorrelDesignedTables, FoldingCurvesPassTheirAnchorsAndAreOdd) {
    struct Row {
        int index;
        float value;
    };
    const Row fold[] = {{256, 0.f},     {257, 0.07834f}, {264, 0.5614f}, {272, 0.7793f}, {280, 0.5417f},
                        {288, 0.0337f}, {296, -0.4028f}, {304, -0.503f}, {320, 0.2024f}, {336, 0.6923f},
                        {360, 0.3668f}, {384, 0.6793f},  {416, 0.826f},  {448, 0.911f},  {480, 0.9625f},
                        {512, 0.9981f}, {514, 1.f},      {515, 1.f}};
    const Row fold2[] = {{256, 0.f},      {257, 0.09636f}, {264, 0.475f},    {272, 0.6202f},
                         {288, -0.2577f}, {304, -0.6101f}, {320, 0.2501f},   {336, 0.4319f},
                         {360, -0.6612f}, {392, 0.565f},   {416, -0.6557f},  {448, -0.9036f},
                         {480, -0.9695f}, {512, -1.f},     {514, -1.00137f}, {515, -1.00137f}};
    for (const Row& r : fold) EXPECT_EQ(lut_fold[r.index], r.value) << r.index;
    for (const Row& r : fold2) EXPECT_EQ(lut_fold_2[r.index], r.value) << r.index;
    for (const auto* t : {&lut_fold, &lut_fold_2}) {
        for (int k = 1; k <= 256; ++k) ASSERT_EQ((*t)[256 - k], -(*t)[256 + k]) << k;
        // No overshoot between anchors, and no step larger than the steepest anchored rise.
        for (int i = 0; i < 516; ++i) EXPECT_LE(std::fabs((*t)[i]), 1.00137f) << i;
        for (int i = 1; i < 516; ++i) EXPECT_LT(std::fabs((*t)[i] - (*t)[i - 1]), 0.1f) << i;
    }
}

TEST(KorrelDesignedTables, IntegratedWavesArePeriodicNearFullLevelAndInside16Bits) {
    for (int n = 0; n < kNumWaves; ++n) {
        const int16_t* w = wav_integrated_waves.data() + n * kWaveLength;
        for (int i = 0; i < 4; ++i) ASSERT_EQ(w[256 + i], w[i]) << n;
        // The running sum is centred and keeps headroom inside 16 bits for the interpolation.
        const auto [lo, hi] = std::minmax_element(w, w + 256);
        ASSERT_LE(std::max(*hi, static_cast<int16_t>(-*lo)), 32000) << n;
        ASSERT_LE(std::abs(*hi + *lo), 2) << n;
        double peak = 0;
        for (double v : playedWave(n)) peak = std::max(peak, std::fabs(v));
        ASSERT_GT(peak, 0.9) << n;
        ASSERT_LT(peak, 1.01) << n;
    }
}

TEST(KorrelDesignedTables, NeighbouringWavesAndTheChordSweepChangeSmoothly) {
    // Neighbours on a bank's grid stay close; waves far apart differ (the banks are not one wave).
    double farthest = 0, spread = 0;
    for (int bank = 0; bank < 3; ++bank)
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                const int n = bank * 64 + 8 * row + column;
                if (column < 7) farthest = std::max(farthest, waveDistance(n, n + 1));
                if (row < 7) farthest = std::max(farthest, waveDistance(n, n + 8));
                spread += waveDistance(n, (n + 97) % kNumWaves);
            }
    EXPECT_LT(farthest, 0.7);
    EXPECT_GT(spread / kNumWaves, 0.7);
    // The chord engine's waves, in its order, step evenly from one end of a sweep to the other.
    int chordWaves[15];
    for (int j = 0; j < 15; ++j)
        chordWaves[j] = static_cast<int>((wavetable[j] - wav_integrated_waves.data()) / kWaveLength);
    EXPECT_EQ(chordWaves[0], 177);
    EXPECT_EQ(chordWaves[14], 160);
    for (int j = 0; j + 1 < 15; ++j) {
        EXPECT_LT(waveDistance(chordWaves[j], chordWaves[j + 1]), 0.4) << j;
        EXPECT_GT(waveDistance(chordWaves[j], chordWaves[j + 1]), 0.2) << j;
    }
    EXPECT_GT(waveDistance(chordWaves[0], chordWaves[14]), 0.6);
}

TEST(WaveshapingEngine, SlopeOscillatorRisesForThePulseWidthAtItsFrequency) {
    SlopeOscillator osc;
    osc.Init();
    std::vector<float> x;
    float block[12];
    for (int b = 0; b < 1000; ++b) {
        osc.Render(0.01f, 0.25f, block, 12);
        if (b > 0) x.insert(x.end(), block, block + 12);
    }
    int rising = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        EXPECT_LE(std::fabs(x[i]), 1.001f);
        if (x[i] > x[i - 1]) ++rising;
    }
    EXPECT_NEAR(rising / static_cast<double>(x.size()), 0.25, 0.01);
    EXPECT_NEAR(risingCrossings(x), x.size() * 0.01, 2);
}

TEST(WaveshapingEngine, WithoutTimbreAuxIsTheSineShapedTriangle) {
    Scratch s;
    WaveshapingEngine engine;
    engine.Init(&s.allocator);
    SlopeOscillator triangle;
    triangle.Init();
    float out[12], aux[12], expected[12];
    bool enveloped = false;
    for (int b = 0; b < 50; ++b) {
        engine.Render(params(57.f, 0.f, 0.3f, 0.8f), out, aux, 12, &enveloped);
        triangle.Render(NoteFrequency(57.f), 0.5f, expected, 12);
        if (b == 0) continue;  // the overtone gain starts at 0 but steps in from there
        for (int i = 0; i < 12; ++i) {
            float phase = 0.5f + 0.25f * expected[i];
            phase -= std::floor(phase);
            ASSERT_EQ(aux[i], Sine(phase)) << b << " " << i;
        }
    }
    EXPECT_FALSE(enveloped);
}

TEST(WaveshapingEngine, PlaysAtTheNoteAndIsPinnedOnEveryTarget) {
    Scratch s;
    WaveshapingEngine engine;
    engine.Init(&s.allocator);
    std::vector<float> x;
    float out[24], aux[24];
    bool enveloped = false;
    for (int b = 0; b < 400; ++b) {
        engine.Render(params(69.f, 0.f, 0.5f, 0.5f), out, aux, 24, &enveloped);
        if (b > 10) x.insert(x.end(), out, out + 24);
    }
    EXPECT_NEAR(risingCrossings(x), x.size() * 440.0 / 48000.0, 2);

    engine.Init(&s.allocator);
    const Pinned p = renderSweep(engine);
    EXPECT_LT(p.peak, 1.5f);
    EXPECT_TRUE(zazivi::testing::matchesPinned("korrel/waveshaping/sweep", p.digest));
}

TEST(FMEngine, PlaysTheCarrierAtTheNoteAndTheSubAnOctaveDown) {
    Scratch s;
    FMEngine engine;
    engine.Init(&s.allocator);
    std::vector<float> main, sub;
    float out[12], aux[12];
    bool enveloped = false;
    for (int b = 0; b < 800; ++b) {
        engine.Render(params(69.f, 0.f, 0.5f, 0.5f), out, aux, 12, &enveloped);
        if (b > 10) {
            main.insert(main.end(), out, out + 12);
            sub.insert(sub.end(), aux, aux + 12);
        }
    }
    EXPECT_NEAR(risingCrossings(main), main.size() * 440.0 / 48000.0, 2);
    EXPECT_NEAR(risingCrossings(sub), sub.size() * 220.0 / 48000.0, 2);
    const float peak = *std::max_element(main.begin(), main.end());
    EXPECT_NEAR(peak, 1.f, 0.01f);
}

TEST(FMEngine, RatioTableAndHighModulatorsTameTheAmount) {
    // The table's ends and its octave-above step: an octave below, above, three octaves above.
    EXPECT_EQ(dsputil::TableLerp(lut_fm_frequency_quantizer.data(), 61.f / 128.f, 128.f), 12.f);
    EXPECT_EQ(lut_fm_frequency_quantizer[64], 12.16f);
    EXPECT_EQ(lut_fm_frequency_quantizer[0], -12.f);
    EXPECT_EQ(lut_fm_frequency_quantizer[128], 36.f);
    EXPECT_EQ(lut_fm_frequency_quantizer[57], 10.266194f);

    // A modulator 3 octaves above note 76 sits at note 112: no modulation whatever the timbre.
    const Difference tamed =
        compareRenders<FMEngine>(params(100.f, 1.f, 0.5f, 1.f), params(100.f, 0.f, 0.5f, 1.f), 20, 20);
    EXPECT_EQ(tamed.out, 0.0);
    EXPECT_EQ(tamed.aux, 0.0);
    // Lower, the modulator is heard.
    EXPECT_GT(
        compareRenders<FMEngine>(params(90.f, 1.f, 0.5f, 1.f), params(90.f, 0.f, 0.5f, 1.f), 20, 20).out,
        0.01);
}

TEST(FMEngine, StartsFromClearedDecimatorsAndIsPinnedOnEveryTarget) {
    // Whatever the memory held before, the first samples after Init are the same.
    Scratch s;
    alignas(FMEngine) unsigned char dirty[sizeof(FMEngine)];
    std::memset(dirty, 0xff, sizeof(dirty));
    FMEngine* a = new (dirty) FMEngine;
    FMEngine b;
    a->Init(&s.allocator);
    b.Init(&s.allocator);
    float outA[4], auxA[4], outB[4], auxB[4];
    bool enveloped = false;
    a->Render(params(60.f, 0.5f, 0.7f, 0.3f), outA, auxA, 4, &enveloped);
    b.Render(params(60.f, 0.5f, 0.7f, 0.3f), outB, auxB, 4, &enveloped);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(outA[i], outB[i]);
        EXPECT_EQ(auxA[i], auxB[i]);
        EXPECT_TRUE(std::isfinite(outA[i]) && std::isfinite(auxA[i]));
    }
    a->~FMEngine();

    b.Init(&s.allocator);
    const Pinned p = renderSweep(b);
    EXPECT_LT(p.peak, 1.2f);
    EXPECT_TRUE(zazivi::testing::matchesPinned("korrel/fm/sweep", p.digest));
}

TEST(GrainEngine, CentredHarmonicsDoubleOneGrainletThroughTheHighPass) {
    // Harmonics 0.5: both grainlets share the formant and have no bleed, so the main output is one
    // grainlet doubled and high-passed at 0.3 x f0.
    Scratch s;
    GrainEngine engine;
    engine.Init(&s.allocator);
    GrainletOscillator grainlet;
    grainlet.Init();
    dsputil::OnePoleFilter filter;
    filter.Init();
    const float f0 = NoteFrequency(50.f);
    float out[12], aux[12], g[12];
    bool enveloped = false;
    for (int b = 0; b < 100; ++b) {
        engine.Render(params(50.f, 0.6f, 0.2f, 0.5f), out, aux, 12, &enveloped);
        grainlet.Render(f0, NoteFrequency(24.f + 84.f * 0.6f), 0.33f + (0.2f - 0.33f) * (1.f - 24.f * f0),
                        0.f, g, 12);
        filter.SetCutoff(0.3f * f0);
        for (int i = 0; i < 12; ++i) ASSERT_EQ(out[i], filter.Process(g[i] + g[i]).hp) << b << " " << i;
    }
}

TEST(GrainEngine, HighNotesHoldTheWindowShape) {
    // From 2 kHz on morph no longer reaches the grainlets (the Z oscillator on aux still follows it).
    const Difference d =
        compareRenders<GrainEngine>(params(100.f, 0.4f, 0.f, 0.3f), params(100.f, 0.4f, 1.f, 0.3f), 20, 20);
    EXPECT_EQ(d.out, 0.0);
    EXPECT_GT(d.aux, 0.01);
}

TEST(GrainEngine, IsPinnedOnEveryTarget) {
    Scratch s;
    GrainEngine engine;
    engine.Init(&s.allocator);
    const Pinned p = renderSweep(engine);
    EXPECT_LT(p.peak, 2.f);
    EXPECT_GT(p.peak, 0.3f);
    EXPECT_TRUE(zazivi::testing::matchesPinned("korrel/grain/sweep", p.digest));
}

TEST(AdditiveEngine, FirstBlockNormalisesEachSetToItsTargets) {
    // Harmonics 0: no ripple, each target is 4096 (1 - d)^8 inside the bump; after one block from
    // silence every amplitude is target / (1 + sum of its set's targets).
    Scratch s;
    AdditiveEngine engine;
    engine.Init(&s.allocator);
    float out[12], aux[12];
    bool enveloped = false;
    const double timbre = 0.3, morph = 0.5;
    engine.Render(params(60.f, static_cast<float>(timbre), static_cast<float>(morph), 0.f), out, aux, 12,
                  &enveloped);
    const double width = 0.01 + 1.99 * morph * morph * morph;
    const double spread = 1.0 / width - 1.0;
    struct Set {
        int n, firstSlot;
        std::vector<int> slots;
    };
    const Set sets[] = {{24, 0, {}}, {8, 24, {0, 1, 2, 3, 5, 7, 9, 11}}};
    for (const Set& set : sets) {
        std::vector<double> targets;
        double sum = 0;
        for (int i = 0; i < set.n; ++i) {
            const double center = timbre * (set.n - 1 + spread) - spread / 2;
            const double d = std::fabs(i - center) * width;
            const double t = d < 1 ? 4096 * std::pow(1 - d, 8) : 0;
            targets.push_back(t);
            sum += t;
        }
        for (int i = 0; i < set.n; ++i) {
            const int slot = set.firstSlot + (set.slots.empty() ? i : set.slots[i]);
            EXPECT_NEAR(engine.amplitudes()[slot], targets[i] / (1 + sum),
                        targets[i] / (1 + sum) * 1e-4 + 1e-12)
                << slot;
        }
    }
    for (int slot : {28, 30, 32, 34, 35}) EXPECT_EQ(engine.amplitudes()[slot], 0.f);
}

TEST(AdditiveEngine, PartialsAtOrAboveHalfTheRateAreSilent) {
    // A narrow bump on harmonics 23 and 24: heard at note 60, silent at note 120 (f0 = 0.17).
    for (float note : {60.f, 120.f}) {
        Scratch s;
        AdditiveEngine engine;
        engine.Init(&s.allocator);
        float out[24], aux[24], peak = 0.f;
        bool enveloped = false;
        for (int b = 0; b < 200; ++b) {
            engine.Render(params(note, 1.f, 1.f, 0.f), out, aux, 24, &enveloped);
            if (b > 2)
                for (float v : out) peak = std::max(peak, std::fabs(v));
        }
        if (note < 100.f)
            EXPECT_GT(peak, 0.5f);
        else
            EXPECT_LT(peak, 1e-4f);
    }
}

TEST(AdditiveEngine, IsPinnedOnEveryTarget) {
    Scratch s;
    AdditiveEngine engine;
    engine.Init(&s.allocator);
    const Pinned p = renderSweep(engine);
    EXPECT_LT(p.peak, 2.f);
    EXPECT_GT(p.peak, 0.3f);
    EXPECT_TRUE(zazivi::testing::matchesPinned("korrel/additive/sweep", p.digest));
}

TEST(WavetableEngine, PlaysEachCornerWaveAtFullLevel) {
    // With the controls at rest on a cell, the output is that wave's differences at 0.95/512.
    struct Case {
        float timbre, morph, harmonics;
        int wave;
    };
    const Case cases[] = {{0.f, 0.f, 0.f, 0}, {1.f, 0.f, 0.f, 7}, {0.f, 1.f, 0.f, 56}, {1.f, 1.f, 1.f, 63}};
    for (const Case& c : cases) {
        Scratch s;
        WavetableEngine engine;
        engine.Init(&s.allocator);
        float out[24], aux[24], peak = 0.f;
        bool enveloped = false;
        for (int b = 0; b < 2000; ++b) {
            engine.Render(params(60.f, c.timbre, c.morph, c.harmonics), out, aux, 24, &enveloped);
            if (b > 1800)
                for (int i = 0; i < 24; ++i) {
                    peak = std::max(peak, std::fabs(out[i]));
                    ASSERT_EQ(aux[i] * 32.f, std::trunc(aux[i] * 32.f));
                    ASSERT_LT(std::fabs(aux[i] - out[i]), 1.f / 32.f);
                }
        }
        double expected = 0;
        for (double v : playedWave(c.wave)) expected = std::max(expected, std::fabs(v));
        EXPECT_NEAR(peak, expected, 0.05) << c.wave;
    }
}

TEST(WavetableEngine, UpperHarmonicsSnapToWholeWaves) {
    // With harmonics in the snapping half, any timbre within the flat part of a cell plays that cell;
    // below it the same two positions blend differently.
    const float near = 2.05f / 6.9999f, far = 2.4f / 6.9999f;
    EXPECT_LT(compareRenders<WavetableEngine>(params(60.f, near, 0.5f, 0.7f), params(60.f, far, 0.5f, 0.7f),
                                              3000, 200)
                  .out,
              1e-3);
    EXPECT_GT(compareRenders<WavetableEngine>(params(60.f, near, 0.5f, 0.2f), params(60.f, far, 0.5f, 0.2f),
                                              3000, 200)
                  .out,
              0.01);
}

TEST(WavetableEngine, IsPinnedOnEveryTarget) {
    Scratch s;
    WavetableEngine engine;
    engine.Init(&s.allocator);
    const Pinned p = renderSweep(engine);
    // Controls jumping every block at a low note differentiate into clicks well above full level.
    EXPECT_LT(p.peak, 64.f);
    EXPECT_TRUE(zazivi::testing::matchesPinned("korrel/wavetable/sweep", p.digest));
}

TEST(ChordEngine, InversionsGiveEveryVoiceOneNoteAndMarkTheRoot) {
    Scratch s;
    ChordEngine engine;
    engine.Init(&s.allocator);
    engine.Reset();
    float ratio[5], amplitude[5];
    // Inversion 0: the four notes two octaves down on voices 0..3; voice 4 holds the root's octave,
    // silent; the root sounds on voices 0 and 4.
    EXPECT_EQ(engine.ComputeChordInversion(10, 0.f, ratio, amplitude), 0b10001);
    const float major[] = {0.f, 4.f, 7.f, 12.f};
    for (int v = 0; v < 4; ++v) {
        EXPECT_FLOAT_EQ(ratio[v], 0.25f * std::exp2(major[v] / 12.f)) << v;
        EXPECT_EQ(amplitude[v], 0.25f);
    }
    EXPECT_FLOAT_EQ(ratio[4], 0.5f);
    EXPECT_EQ(amplitude[4], 0.f);
    // Every inversion: all five voices set, levels summing to one, the root on one or two voices.
    for (int step = 0; step <= 100; ++step)
        for (int chord : {0, 4, 10}) {
            std::fill(ratio, ratio + 5, -1.f);
            std::fill(amplitude, amplitude + 5, -1.f);
            const int mask = engine.ComputeChordInversion(chord, step / 100.f, ratio, amplitude);
            float sum = 0.f;
            for (int v = 0; v < 5; ++v) {
                ASSERT_GT(ratio[v], 0.f) << step;
                ASSERT_GE(amplitude[v], 0.f) << step;
                sum += amplitude[v];
            }
            EXPECT_NEAR(sum, 1.f, 1e-6f);
            EXPECT_TRUE(mask != 0 && mask < 32);
        }
    // Four steps up every note has moved an octave: the root sounds from voice 4 at 0.5, its next
    // octave waits silent on voice 3.
    EXPECT_EQ(engine.ComputeChordInversion(10, 0.2f, ratio, amplitude), 0b11000);
    EXPECT_FLOAT_EQ(ratio[4], 0.5f);
    EXPECT_EQ(amplitude[4], 0.25f);
    EXPECT_FLOAT_EQ(ratio[3], 1.f);
    EXPECT_EQ(amplitude[3], 0.f);
}

TEST(ChordEngine, RootVoicePlaysTwoOctavesDownOnAux) {
    // Chord 0, inversion 0, morph on the lone-saw registration: aux is the root's saw, two octaves
    // under the note, tripled, and out holds all voices (the root once).
    Scratch s;
    ChordEngine engine;
    engine.Init(&s.allocator);
    engine.Reset();
    const float morph = (1.f - 1.f / 6.999f) / 2.15f;
    std::vector<float> x;
    float out[12], aux[12];
    bool enveloped = false;
    for (int b = 0; b < 2000; ++b) {
        engine.Render(params(69.f, 0.f, morph, 0.f), out, aux, 12, &enveloped);
        if (b > 200) x.insert(x.end(), aux, aux + 12);
    }
    EXPECT_NEAR(risingCrossings(x), x.size() * 110.0 * 0.998 / 48000.0, 2);
    const float peak = *std::max_element(x.begin(), x.end());
    EXPECT_NEAR(peak, 3 * 0.25f, 0.1f);
}

TEST(ChordEngine, IsPinnedOnEveryTarget) {
    Scratch s;
    ChordEngine engine;
    engine.Init(&s.allocator);
    engine.Reset();
    const Pinned p = renderSweep(engine);
    EXPECT_LT(p.peak, 4.f);
    EXPECT_GT(p.peak, 0.3f);
    EXPECT_TRUE(zazivi::testing::matchesPinned("korrel/chord/sweep", p.digest));
}

TEST(MacroVoice, PlaysEnginesOneToSixAndRebuildsTheSharedBufferOnSelection) {
    // The engines share the voice's scratch buffer: whatever another engine left there, the chord
    // engine rebuilds its ratios when picked.
    for (int engine = 1; engine <= 6; ++engine) {
        Scratch s;
        Voice voice;
        voice.Init(&s.allocator);
        std::memset(s.bytes, 0xff, sizeof(s.bytes));
        Patch patch{57.f, 0.4f, 0.5f, 0.6f, 0.f, 0.f, 0.f, engine, 0.5f, 0.5f};
        Modulations mods{};
        Voice::Frame frames[12];
        int low = 0, high = 0;
        for (int b = 0; b < 100; ++b) {
            voice.Render(patch, mods, frames, 12);
            // The wavetable engine's differentiator starts from 0 and clicks on its first samples.
            if (b < 2) continue;
            for (const auto& f : frames) {
                low = std::min({low, int(f.out), int(f.aux)});
                high = std::max({high, int(f.out), int(f.aux)});
            }
        }
        EXPECT_EQ(voice.active_engine(), engine);
        EXPECT_LT(low, -3000) << engine;
        EXPECT_GT(high, 3000) << engine;
        EXPECT_GT(low, -32768) << engine;  // not pinned at the clip
        EXPECT_LT(high, 32767) << engine;
    }
}
