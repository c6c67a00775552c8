#include <gtest/gtest.h>

#include <zazivi/testing/PinnedValue.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "OscillatorTestSupport.h"
#include "PeriodEstimate.h"
#include "dsp/OscillatorChoiceNames.h"
#include "dsp/StringOscillator.h"

using osctest::OscillatorRig;

namespace {
using periodtest::periodOf;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kNoteZeroHz = 8.17579891564371;

enum Slot { exciter = 0, level, decay1, decay2, detune, balance, stiffness };

struct StringRig : OscillatorRig {
    StringRig() : OscillatorRig(ot_string) {
        storage->setSamplerate(48000.f);
        slot().retrigger.value.b = true;
    }
    StringOscillator& string() { return static_cast<StringOscillator&>(osc()); }
    void setFlags(int slotIndex, int flags) { param(slotIndex).deform_type = flags; }
    void setup(float pitch, bool display = false) { osc().init(pitch, display, false); }
    void renderFresh(int blocks, float pitch, bool stereo = false) {
        left.clear();
        right.clear();
        render(blocks, pitch, stereo);
    }
};

bool allFinite(const std::vector<float>& x) {
    for (float v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

double peak(const std::vector<float>& x, size_t from = 0) {
    double m = 0;
    for (size_t i = from; i < x.size(); ++i) m = std::max(m, std::fabs(double(x[i])));
    return m;
}
}  // namespace

TEST(StringDelayLine, ClearingBeyondTheNextWritesLeavesTheRingAsAClearDoes) {
    OscillatorRig rig(ot_string);
    using Line = StringOscillator::DelayLine;
    // Samples written since the last clear (short, past the guard, wrapped) against the writes that
    // follow: fewer, more, within the guard, exactly the ring, beyond it, none.
    struct Case {
        int before, after;
    };
    const Case cases[] = {{0, 5},          {40, 10},       {40, 100},    {5, 3},  {8, 20},
                          {16384 + 7, 30}, {20000, 16384}, {100, 16400}, {30, 0}, {3, 1}};
    for (const Case& c : cases) {
        auto cleared = std::make_unique<Line>(rig.storage->sincTable12Narrow);
        auto beyond = std::make_unique<Line>(rig.storage->sincTable12Narrow);
        for (int i = 0; i < c.before; ++i) {
            cleared->write(-1.f - static_cast<float>(i));
            beyond->write(-1.f - static_cast<float>(i));
        }
        cleared->clear();
        beyond->clearBeyond(c.after);
        for (int i = 0; i < c.after; ++i) {
            cleared->write(static_cast<float>(i + 1));
            beyond->write(static_cast<float>(i + 1));
        }
        EXPECT_EQ(beyond->wp, cleared->wp) << c.before << " " << c.after;
        EXPECT_EQ(beyond->wrapped, cleared->wrapped) << c.before << " " << c.after;
        EXPECT_EQ(std::memcmp(beyond->buffer, cleared->buffer, sizeof(cleared->buffer)), 0)
            << c.before << " " << c.after;
    }
}

TEST(StringDelayLine, ABlockWriteLeavesTheRingAsSingleWritesDo) {
    OscillatorRig rig(ot_string);
    using Line = StringOscillator::DelayLine;
    // Start positions and lengths that cross the guard, end exactly at the ring's end, wrap, and
    // lap the whole ring.
    struct Case {
        int start, count;
    };
    const Case cases[] = {{0, 5}, {3, 20}, {16380, 4}, {16370, 40}, {100, 16384 + 30}, {7, 0}};
    for (const Case& c : cases) {
        auto single = std::make_unique<Line>(rig.storage->sincTable12Narrow);
        auto block = std::make_unique<Line>(rig.storage->sincTable12Narrow);
        for (int i = 0; i < c.start; ++i) {
            single->write(-1.f);
            block->write(-1.f);
        }
        std::vector<float> v(static_cast<size_t>(c.count));
        for (int i = 0; i < c.count; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i + 1);
        for (float x : v) single->write(x);
        block->write(v.data(), c.count);
        EXPECT_EQ(block->wp, single->wp) << c.start << " " << c.count;
        EXPECT_EQ(block->wrapped, single->wrapped) << c.start << " " << c.count;
        EXPECT_EQ(std::memcmp(block->buffer, single->buffer, sizeof(single->buffer)), 0)
            << c.start << " " << c.count;
    }
}

TEST(StringOscillatorNames, OnlyTheLowEightBitsNameTheExciter) {
    EXPECT_EQ(stringosc_excitations_count(), 15);
    EXPECT_EQ(stringosc_excitation_name(0), "Burst Noise");
    EXPECT_EQ(stringosc_excitation_name(8), "Constant Pink Noise");
    EXPECT_EQ(stringosc_excitation_name(14), "Audio In");
    EXPECT_EQ(stringosc_excitation_name(15), "Unknown");
    EXPECT_EQ(stringosc_excitation_name(255), "Unknown");
    EXPECT_EQ(stringosc_excitation_name(256), "Burst Noise");
    EXPECT_EQ(stringosc_excitation_name(256 + 14), "Audio In");
}

TEST(StringOscillatorParameters, NamesDefaultsAndStoredFlagFixUp) {
    StringRig rig;
    const char* names[] = {"Exciter",         "Exciter Level",  "String 1 Decay", "String 2 Decay",
                           "String 2 Detune", "String Balance", "Stiffness"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(rig.param(i).get_name(), names[i]);
    EXPECT_EQ(rig.param(exciter).valtype, valtype_int);
    EXPECT_EQ(rig.param(exciter).max_value.i, 14);
    EXPECT_FLOAT_EQ(rig.param(level).default_value.f, 1.f);
    EXPECT_FLOAT_EQ(rig.param(decay1).default_value.f, 0.95f);
    EXPECT_FLOAT_EQ(rig.param(decay2).default_value.f, 0.95f);

    rig.string().init_default_values();
    EXPECT_EQ(rig.param(exciter).value.i, 0);
    EXPECT_EQ(rig.param(level).deform_type, 34);
    EXPECT_EQ(rig.param(stiffness).deform_type, 64);
    EXPECT_FLOAT_EQ(rig.param(detune).value.f, 0.1f);

    auto scramble = [&] {
        rig.param(level).deform_type = 4 | 8;
        rig.param(stiffness).deform_type = 256;
        rig.param(decay1).set_extend_range(true);
        rig.param(decay2).set_extend_range(true);
    };
    scramble();
    rig.osc().handleStreamingMismatches(19, 30);
    EXPECT_EQ(rig.param(level).deform_type, 12);
    EXPECT_TRUE(rig.param(decay1).extend_range);
    rig.osc().handleStreamingMismatches(18, 30);
    EXPECT_EQ(rig.param(level).deform_type, 34);
    EXPECT_EQ(rig.param(stiffness).deform_type, 64);
    EXPECT_FALSE(rig.param(decay1).extend_range);
    EXPECT_FALSE(rig.param(decay2).extend_range);
}

TEST(StringDelayLine, WritesThenAdvancesAndReadsTheWrittenPast) {
    OscillatorRig rig(ot_string);
    auto line = std::make_unique<StringOscillator::DelayLine>(rig.storage->sincTable12Narrow);
    // A ramp: the sample k writes back holds -k.
    for (int i = 1; i <= 16384 + 5; ++i) line->write(static_cast<float>(i));
    EXPECT_EQ(line->wp, 5);
    for (int g = 0; g < 12; ++g) EXPECT_EQ(line->buffer[16384 + g], line->buffer[g]) << g;
    const float newest = 16384 + 5;
    EXPECT_EQ(line->readZeroOrder(0.f), newest);
    EXPECT_EQ(line->readZeroOrder(3.7f), newest - 3);
    // Linear: between k and k + 1 back by the fraction (newest is 1 back).
    EXPECT_FLOAT_EQ(line->readLinear(3.25f), newest - 2.25f);
    // A 12-tap read of a slow sine at a delay of d lands d writes back, fractions included.
    const auto sineAt = [](double i) { return std::sin(6.283185307179586 * i / 64.0); };
    for (int i = 1; i <= 300; ++i) line->write(static_cast<float>(sineAt(i)));
    for (float d : {6.f, 10.f, 10.5f, 17.25f, 100.75f})
        EXPECT_NEAR(line->read(d), sineAt(300 - d + 1), 2e-3) << d;
    // Positions from control voltages never leave the ring and its guards.
    for (float d : {kNaN, kInf, -kInf, -3.f, 1e30f, 16383.9f, 16384.f, 123456.7f}) {
        EXPECT_TRUE(std::isfinite(line->read(d))) << d;
        EXPECT_TRUE(std::isfinite(line->readLinear(d))) << d;
        EXPECT_TRUE(std::isfinite(line->readZeroOrder(d))) << d;
    }
}

TEST(StringOscillatorSetup, VoicesBorrowPooledLinesAndDisplayCopiesOwnTheirs) {
    StringRig rig;
    const int pooled = rig.storage->delayLinesInPool();
    EXPECT_EQ(pooled, 8);
    rig.setup(60.f);
    EXPECT_EQ(rig.storage->delayLinesInPool(), 6);
    EXPECT_FALSE(rig.string().ownsDelayLines);
    rig.setup(48.f);  // a voice keeps its lines across set-ups
    EXPECT_EQ(rig.storage->delayLinesInPool(), 6);
    rig.spawn();  // destroys the voice: its lines go back
    EXPECT_EQ(rig.storage->delayLinesInPool(), 8);

    rig.setup(60.f, true);
    EXPECT_TRUE(rig.string().ownsDelayLines);
    auto* first = rig.string().delayLine[0];
    rig.setup(60.f, true);
    EXPECT_EQ(rig.string().delayLine[0], first);
    EXPECT_EQ(rig.storage->delayLinesInPool(), 8);
    rig.spawn();  // the display copy frees its own lines
    EXPECT_EQ(rig.storage->delayLinesInPool(), 8);

    // An empty pool grows by four on the first take.
    std::vector<BrevoStorage::DelayLine*> held;
    while (rig.storage->delayLinesInPool() > 0) held.push_back(rig.storage->acquireDelayLine());
    rig.setup(60.f);
    EXPECT_EQ(rig.storage->delayLinesInPool(), 2);
    for (auto* l : held) rig.storage->releaseDelayLine(l);
}

TEST(StringOscillatorSetup, APortsFourVoicesPlayFromThePoolsEightLines) {
    StringRig rig;
    std::vector<osctest::OscillatorBuffer> buffers(4);
    std::vector<Oscillator*> voices;
    for (auto& b : buffers) {
        voices.push_back(
            spawn_osc(ot_string, rig.storage.get(), rig.slotStorage, rig.values.data(), b.bytes));
        voices.back()->init(60.f, false, true);
    }
    EXPECT_EQ(rig.storage->delayLinesInPool(), 0);
    for (int round = 0; round < 3; ++round)
        for (Oscillator* v : voices) {
            v->init(48.f + round, false, true);
            v->process_block(48.f);
        }
    EXPECT_EQ(rig.storage->delayLinesInPool(), 0);  // set-ups and blocks took nothing more
    for (Oscillator* v : voices) v->~Oscillator();
    EXPECT_EQ(rig.storage->delayLinesInPool(), 8);
}

TEST(StringOscillatorSetup, StringLengthsAreBounded) {
    StringRig rig;
    auto& s = rig.string();
    const double R = rig.storage->sampleRateOversampled;
    rig.setup(148.f);
    const float at148 = s.delayLength1Lag.value;
    const float two148 = s.delayLength2Lag.value;
    rig.setup(160.f);
    EXPECT_EQ(s.delayLength1Lag.value, at148);
    EXPECT_EQ(s.delayLength2Lag.value, two148);
    EXPECT_EQ(at148, two148);  // the detune cannot push string 2 past the top note

    rig.setup(-100.f);
    EXPECT_EQ(s.delayLength1Lag.value, 16284.f);
    rig.setFlags(level, 4 | 32);
    rig.setup(-100.f);
    EXPECT_EQ(s.delayLength1Lag.value, 8142.f);
    rig.setFlags(level, 2 | 32);

    rig.param(detune).absolute = true;
    rig.setFloat(detune, -1.f);
    rig.setup(0.f);
    EXPECT_FLOAT_EQ(s.delayLength2Lag.value, static_cast<float>(R / 10.0));

    rig.param(detune).absolute = false;
    rig.setFloat(detune, 0.f);
    rig.setup(69.f);
    EXPECT_NEAR(s.delayLength1Lag.value, R / 440.0, 0.05);
}

TEST(StringOscillatorSetup, StiffnessRetuneTable) {
    StringRig rig;
    rig.setup(60.f);
    const struct {
        float stiffness, semitones;
    } cases[] = {{1.f, -0.87f},       {-1.f, 0.7590243f},
                 {0.f, -0.02752047f}, {0.125f, -(0.02752047f * 0.5f + 0.09026062f * 0.5f)},
                 {0.5f, -0.31f},      {kNaN, 0.7590243f}};  // NaN counts as the low end
    for (const auto& c : cases) {
        rig.setFloat(stiffness, c.stiffness);
        EXPECT_NEAR(rig.string().pitchAdjustmentForStiffness(), c.semitones, 1e-6) << c.stiffness;
    }
}

TEST(StringOscillatorRendering, DefaultsPlayThePitchAtBothFactors) {
    for (int flags : {2 | 32, 4 | 32, 2 | 16, 2 | 8}) {
        StringRig rig;
        rig.setFlags(level, flags);
        rig.setFloat(detune, 0.f);
        rig.setup(57.f);
        rig.renderFresh(200, 57.f);
        const double R = rig.storage->sampleRateOversampled;
        const double expected = R / (kNoteZeroHz * std::pow(2.0, 57.0 / 12.0));
        EXPECT_TRUE(allFinite(rig.left));
        EXPECT_GT(osctest::rms(rig.left), 0.01) << flags;
        EXPECT_NEAR(periodOf(rig.left, 400, expected), expected, expected * 0.01) << flags;
        // The block's targets at the defaults.
        const auto& s = rig.string();
        EXPECT_FLOAT_EQ(s.feedback1Lag.target, 0.996875f);
        EXPECT_FLOAT_EQ(s.exciterLevelLag.target, 1.f);
        EXPECT_FLOAT_EQ(s.mixLag.target, 0.5f);
    }
}

TEST(StringOscillatorRendering, FeedbackAndLevelLaws) {
    StringRig rig;
    rig.setup(60.f);
    auto& s = rig.string();
    const struct {
        bool extend;
        float decay, feedback;
    } decays[] = {{false, 0.f, 0.85f}, {false, 0.2f, 0.95f}, {false, 1.f, 1.f},    {false, 2.f, 1.f},
                  {true, 0.f, -1.f},   {true, 0.5f, 0.85f},  {true, 0.4f, -0.95f}, {false, kNaN, 0.85f}};
    for (const auto& d : decays) {
        rig.param(decay1).set_extend_range(d.extend);
        rig.setFloat(decay1, d.decay);
        rig.render(1, 60.f);
        EXPECT_NEAR(s.feedback1Lag.target, d.feedback, 1e-6) << d.decay << " " << d.extend;
    }
    const struct {
        int exciterMode;
        float level, gain;
    } levels[] = {{0, 0.1f, 0.56234f}, {0, 0.f, 0.f}, {0, 1.f, 1.f}, {0, 0.0625f, 5.6234f * 0.0625f},
                  {7, 0.5f, 0.0625f},  {7, 1.f, 1.f}, {0, -1.f, 0.f}};
    for (const auto& l : levels) {
        rig.setInt(exciter, l.exciterMode);
        rig.param(exciter).value.i = l.exciterMode;
        rig.setFloat(level, l.level);
        rig.render(1, 60.f);
        EXPECT_NEAR(s.exciterLevelLag.target, l.gain, 1e-5) << l.exciterMode << " " << l.level;
    }
}

TEST(StringOscillatorRendering, TwoXSwitchKeepsThePitchAndFMZeroChangesNothing) {
    // The same voice at 1x and 2x rings at the same pitch.
    double periods[2];
    for (int k = 0; k < 2; ++k) {
        StringRig rig;
        rig.setFlags(level, k == 0 ? 2 | 32 : 4 | 32);
        rig.setup(45.f);
        rig.renderFresh(300, 45.f);
        periods[k] = periodOf(rig.left, 800, rig.storage->sampleRateOversampled / 110.0);
    }
    for (double p : periods) EXPECT_NEAR(p, 872.7, 872.7 * 0.01);

    // At 2x a block of 16 FM values drives all 32 internal samples (read past them, the sanitizer
    // stops the test); zero FM plays the unmodulated string.
    for (int flags : {2 | 32, 4 | 32}) {
        StringRig plain, modulated;
        for (StringRig* r : {&plain, &modulated}) {
            r->setFlags(level, flags);
            r->setup(60.f, true);
        }
        auto fm = std::make_unique<float[]>(16);
        std::fill(fm.get(), fm.get() + 16, 0.f);
        modulated.osc().assign_fm(fm.get());
        plain.render(20, 60.f);
        modulated.render(20, 60.f, false, 0.f, true, 1.f);
        EXPECT_EQ(plain.left, modulated.left) << flags;
        // Strong FM stays finite, NaN FM included.
        fm[3] = 1e30f;
        fm[4] = kNaN;
        modulated.render(20, 60.f, false, 0.f, true, 1.f);
        EXPECT_TRUE(allFinite(modulated.left));
    }
}

TEST(StringOscillatorRendering, ReadModesAndUnknownExciters) {
    StringRig rig;
    rig.setFlags(level, 2 | 8 | 16);  // no single read mode: a burst falls silent
    rig.setup(60.f);
    rig.renderFresh(4, 60.f);
    EXPECT_EQ(peak(rig.left), 0.0);

    // Constant exciters without a read accumulate over each block.
    rig.setInt(exciter, 7);
    rig.renderFresh(4, 60.f);
    EXPECT_GT(peak(rig.left), 0.1);

    // An exciter above 14 writes silence instead of repeating the last block.
    rig.setFlags(level, 2 | 32);
    rig.setInt(exciter, 15);
    rig.renderFresh(2, 60.f);
    EXPECT_EQ(peak(rig.left), 0.0);
    // Only the low 8 bits choose the exciter.
    rig.setInt(exciter, 256 + 7);
    rig.renderFresh(4, 60.f);
    EXPECT_GT(peak(rig.left), 0.01);
}

TEST(StringOscillatorExciters, EveryExciterPlaysAndDisplayCopiesRepeat) {
    for (int m = 0; m < 14; ++m) {
        std::vector<float> runs[2];
        for (auto& run : runs) {
            StringRig rig;
            rig.setInt(exciter, m);
            rig.setup(60.f, true);
            rig.renderFresh(40, 60.f);
            run = rig.left;
        }
        EXPECT_TRUE(allFinite(runs[0])) << m;
        EXPECT_GT(osctest::rms(runs[0]), 0.01) << m;
        EXPECT_EQ(runs[0], runs[1]) << m;
    }
    // Level 0 keeps a constant exciter out of the strings once the level has glided away.
    StringRig rig;
    rig.setInt(exciter, 9);
    rig.setFloat(level, 0.f);
    rig.setup(60.f);
    rig.renderFresh(1, 60.f);
    EXPECT_EQ(peak(rig.left), 0.0);
}

// A sine fill leaves its phase whole turns ahead (the sine reads it modulo a turn). A move of the
// exciter knob to another periodic wave, without a new set-up, must not read that phase as it is:
// read so, the triangle comes out near -40 and the output cubic over 1000 units for a sample.
TEST(StringOscillatorExciters, ChangingFromASineFillReadsTheNewWaveWithinOneTurn) {
    for (int wave = 10; wave <= 13; ++wave) {
        StringRig rig;
        rig.setInt(exciter, 9);  // constant sine
        rig.setup(30.f);
        ASSERT_GT(rig.string().exciterPhase[0], 1.f);  // the fault's precondition
        rig.setInt(exciter, wave);
        rig.renderFresh(4, 30.f);
        EXPECT_LE(peak(rig.left), 1.001) << wave;
    }
}

TEST(StringOscillatorExciters, AudioInExcitesTheStringsAndSurvivesABadSample) {
    StringRig rig;
    rig.setInt(exciter, 14);
    rig.setup(60.f);
    rig.renderFresh(8, 60.f);
    EXPECT_EQ(peak(rig.left), 0.0);  // silent input, fresh filters: silence

    auto& in = rig.storage->audioIn;
    std::fill(std::begin(in[0]), std::end(in[0]), 0.5f);
    std::fill(std::begin(in[1]), std::end(in[1]), 0.5f);
    in[0][3] = kNaN;
    in[1][5] = kInf;
    rig.renderFresh(1, 60.f);
    std::fill(std::begin(in[0]), std::end(in[0]), 0.f);
    std::fill(std::begin(in[1]), std::end(in[1]), 0.f);
    rig.renderFresh(100, 60.f);
    EXPECT_TRUE(allFinite(rig.left));
    EXPECT_GT(osctest::rms(rig.left), 0.001);
    // The voice still answers a fresh set-up and fresh input: nothing was poisoned.
    rig.setup(60.f);
    std::fill(std::begin(in[0]), std::end(in[0]), 0.5f);
    rig.renderFresh(1, 60.f);
    std::fill(std::begin(in[0]), std::end(in[0]), 0.f);
    rig.renderFresh(50, 60.f);
    EXPECT_TRUE(allFinite(rig.left));
    EXPECT_GT(osctest::rms(rig.left), 0.001);
}

TEST(StringOscillatorRendering, NonFiniteControlsStayFinite) {
    StringRig rig;
    rig.setInt(exciter, 7);
    for (int i : {level, decay1, decay2, detune, balance, stiffness}) rig.setFloat(i, kNaN);
    rig.setup(kNaN);
    rig.renderFresh(20, kNaN);
    rig.render(20, kInf);
    rig.render(20, -kInf);
    EXPECT_TRUE(allFinite(rig.left));
}

// String 2 keeps its period of about 2.3 samples at the top note, and its sinc read then takes
// taps at and beyond the write position: the ring's oldest contents are heard.
TEST(StringOscillatorRendering, ShortStringTwoReadsTheRingsOldestContents) {
    const auto render = [](bool poke) {
        StringRig rig;
        rig.setFloat(balance, 1.f);  // string 2 alone
        rig.setFloat(detune, 0.f);
        rig.setup(148.f);  // string 2 about 2.3 samples long, string 1 held at 7
        rig.renderFresh(2, 148.f);
        EXPECT_LT(rig.string().delayLength2Lag.value, 2.5f);
        auto& line = *rig.string().delayLine[1];
        if (poke)
            for (int k = 0; k < 8; ++k) line.buffer[(line.wp + k) & 16383] = 1.f;
        rig.renderFresh(1, 148.f);
        return rig.left;
    };
    const std::vector<float> plain = render(false), poked = render(true);
    EXPECT_NE(plain, poked);
    EXPECT_TRUE(allFinite(poked));
}

TEST(StringOscillatorRendering, CharacterFilterSparesTheMonoRightBlock) {
    StringRig rig;
    rig.storage->getPatch().character.value.i = 0;  // Warm
    rig.setup(60.f);
    rig.render(4, 60.f, false);
    const auto& s = rig.string();
    EXPECT_TRUE(s.characterFilter.active);
    bool differs = false;
    for (int i = 0; i < 16; ++i) differs |= s.outputLeft[i] != s.outputRight[i];
    EXPECT_TRUE(differs);

    StringRig neutral;
    neutral.storage->getPatch().character.value.i = 1;
    neutral.setup(60.f);
    EXPECT_FALSE(neutral.string().characterFilter.active);
}

TEST(StringOscillatorExciters, DustFillsFollowTheCurrentRate) {
    StringRig rig;
    rig.setInt(exciter, 8);
    rig.setup(60.f);
    rig.storage->setSamplerate(96000.f);
    rig.setup(60.f);
    StringRig fresh;
    fresh.storage->setSamplerate(96000.f);
    fresh.setInt(exciter, 8);
    fresh.setup(60.f);
    for (auto c :
         {&StringOscillator::Biquad::a1, &StringOscillator::Biquad::a2, &StringOscillator::Biquad::b0})
        EXPECT_DOUBLE_EQ((rig.string().dustFilter.*c).current, (fresh.string().dustFilter.*c).current);
}

TEST(StringOscillatorRendering, EveryRendererGivesThePinnedNumbersOnEveryTarget) {
    // Every exciter at both factors, each read and FM, stereo: the bits are the same on x86-64 and
    // on ARM, and a change to any renderer's arithmetic shows here.
    zazivi::testing::FloatBitsDigest digest(1469598103934665603ull);  // the start it was recorded from
    for (int mode = 0; mode < 15; ++mode)
        for (int flags : {2 | 32, 4 | 32, 2 | 16, 4 | 8, 2 | 24})
            for (bool fm : {false, true}) {
                StringRig rig;
                rig.setInt(exciter, mode);
                rig.setFlags(level, flags);
                rig.setFlags(stiffness, 256);
                rig.setFloat(stiffness, 0.3f);
                for (int k = 0; k < 16; ++k)
                    rig.storage->audioIn[0][k] = rig.storage->audioIn[1][k] =
                        0.1f * static_cast<float>(k) - 0.7f;
                float fmValues[16];
                for (int k = 0; k < 16; ++k) fmValues[k] = 0.05f * static_cast<float>(k) - 0.3f;
                rig.osc().assign_fm(fmValues);
                rig.osc().init(50.f, true, false);
                rig.render(30, 50.f, true, 0.f, fm, 0.5f);
                digest.addAll(rig.left).addAll(rig.right);
            }
    EXPECT_TRUE(zazivi::testing::matchesPinned("string/every-renderer", digest.value()));
}

TEST(StringOscillatorRendering, MovingLoopFiltersGiveThePinnedNumbersOnEveryTarget) {
    // The loop filters' corners follow a pitch that jumps every block and the voice is set up again
    // between blocks, with the low-pass written (negative stiffness), the high-pass written under a
    // designed low-pass (0) and under a low-pass beyond Nyquist (positive): the fills and blocks
    // take each path their filters have, and the bits are the same on x86-64 and on ARM.
    zazivi::testing::FloatBitsDigest digest;
    for (int mode : {0, 2, 7})
        for (int flags : {2 | 32, 4 | 32})
            for (float stiff : {-0.6f, 0.f, 0.6f})
                for (int tone : {256, 64}) {
                    StringRig rig;
                    rig.setInt(exciter, mode);
                    rig.setFlags(level, flags);
                    rig.setFloat(level, 0.7f);
                    rig.setFlags(stiffness, tone);
                    rig.setFloat(stiffness, stiff);
                    rig.osc().init(50.f, true, false);
                    for (int b = 0; b < 24; ++b) {
                        const float pitch = 60.f + 40.f * std::sin(0.9f * static_cast<float>(b));
                        if (b % 8 == 5) rig.osc().init(pitch, true, false);
                        rig.render(1, pitch, true);
                    }
                    digest.addAll(rig.left).addAll(rig.right);
                }
    EXPECT_TRUE(zazivi::testing::matchesPinned("string/moving-loop-filters", digest.value()));
}

TEST(StringOscillatorRendering, StringsAboutABlockLongGiveThePinnedNumbersOnEveryTarget) {
    // A burst block reads its strings before it writes them while every read lies in what earlier
    // blocks wrote; strings gliding through lengths of a few samples to a few blocks, at both
    // factors, with and without FM, take both sides of that bound within one voice.
    zazivi::testing::FloatBitsDigest digest;
    for (int mode : {0, 2})
        for (int flags : {2 | 32, 4 | 32})
            for (bool fm : {false, true}) {
                StringRig rig;
                rig.setInt(exciter, mode);
                rig.setFlags(level, flags);
                rig.setFlags(stiffness, 256);
                rig.setFloat(stiffness, 0.2f);
                float fmValues[16];
                for (int k = 0; k < 16; ++k) fmValues[k] = 0.04f * static_cast<float>(k) - 0.3f;
                rig.osc().assign_fm(fmValues);
                rig.osc().init(112.f, true, false);
                for (int b = 0; b < 40; ++b)
                    rig.render(1, 112.f + 13.f * std::sin(0.7f * static_cast<float>(b)), true, 0.f, fm, 0.6f);
                digest.addAll(rig.left).addAll(rig.right);
            }
    EXPECT_TRUE(zazivi::testing::matchesPinned("string/block-long-strings", digest.value()));
}

TEST(StringOscillatorExciters, FillTailsFarBelowHearingReadTheSameOnEveryTarget) {
    // An audio input fill is silence through filters still ringing from the last set-up, and a
    // constant exciter far down its level law fills at almost nothing: both write tails that decay
    // far below the normal range unless flushed, and the sinc read's four lanes would round such
    // products to zero on ARM only.
    struct Case {
        int mode;
        float level, stiffness, pitch;
    };
    const Case cases[] = {{StringOscillator::constant_audioin, 0.8f, 0.9f, 95.f},
                          {StringOscillator::constant_audioin, 0.8f, -0.4f, 60.f},
                          {StringOscillator::constant_noise, 1e-4f, 0.f, 70.f}};
    zazivi::testing::FloatBitsDigest digest;
    for (const Case& c : cases) {
        StringRig rig;
        rig.setInt(exciter, c.mode);
        rig.setFlags(level, 2 | 32);
        rig.setFloat(level, c.level);
        rig.setFlags(stiffness, 256);
        rig.setFloat(stiffness, c.stiffness);
        for (int k = 0; k < 16; ++k)
            rig.storage->audioIn[0][k] = rig.storage->audioIn[1][k] = 0.05f * static_cast<float>(k) - 0.4f;
        rig.osc().init(c.pitch, true, false);
        for (int b = 0; b < 32; ++b) {
            if (b % 8 == 4) rig.osc().init(c.pitch, true, false);
            rig.render(1, c.pitch, true);
        }
        digest.addAll(rig.left).addAll(rig.right);
    }
    EXPECT_TRUE(zazivi::testing::matchesPinned("string/fill-tails", digest.value()));
}
