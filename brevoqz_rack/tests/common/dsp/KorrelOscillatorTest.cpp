#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "OscillatorTestSupport.h"
#include "dsp/KorrelOscillator.h"
#include "dsp/OscillatorChoiceNames.h"

using osctest::OscillatorRig;

namespace {
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr double kPi = 3.141592653589793;

struct KorrelRig : OscillatorRig {
    KorrelRig() : OscillatorRig(ot_korrel) { slot().retrigger.value.b = true; }
    KorrelOscillator& korrel() { return dynamic_cast<KorrelOscillator&>(osc()); }
    void start(float pitch = 60.f) {
        left.clear();
        right.clear();
        syncValues();
        osc().init(pitch, true, false);
    }
    int pushesDuring(int blocks, bool fm = false, float depth = 1.f) {
        const int wp = korrel().lanczos().wp;
        for (int b = 0; b < blocks; ++b) osc().process_block(60.f, 0.f, false, fm, depth);
        return (korrel().lanczos().wp - wp + 4096) % 4096;
    }
};

double goertzel(const std::vector<float>& x, double hz, double rate) {
    double s1 = 0, s2 = 0;
    const double c = 2 * std::cos(2 * kPi * hz / rate);
    for (float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}
}  // namespace

TEST(KorrelOscillator, DeclaresItsControlsWithDefaultsAndHooks) {
    KorrelRig rig;
    const char* names[] = {"Engine", "Harmonics", "Timbre", "Morph", "Aux Mix", "LPG Response", "LPG Decay"};
    const int types[] = {ctl_korrel_engine,
                         ctl_percent_bipolar_dynamic,
                         ctl_percent_bipolar_dynamic,
                         ctl_percent_bipolar_dynamic,
                         ctl_percent_bipolar_dynamic_extendable,
                         ctl_percent_deactivatable,
                         ctl_percent};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(rig.param(i).ctrltype, types[i]) << i;
    EXPECT_STREQ(rig.param(0).get_name(), names[0]);
    EXPECT_STREQ(rig.param(5).get_name(), names[5]);
    EXPECT_STREQ(rig.param(6).get_name(), names[6]);
    EXPECT_EQ(rig.param(0).value.i, 0);
    EXPECT_EQ(rig.param(4).value.f, -1.f);
    EXPECT_FALSE(rig.param(4).extend_range);
    EXPECT_TRUE(rig.param(5).deactivated);
    EXPECT_EQ(rig.param(1).user_data, &etDynamicFormatter);
    EXPECT_EQ(rig.param(6).dynamic_deactivation, &etDynamicDeact);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(rig.param(i).dynamic_name, &etDynamicName);
        EXPECT_EQ(rig.param(i).dynamic_bipolar, &etDynamicBipolar);
    }
}

TEST(KorrelOscillator, ControlNamesPolarityAndChordsFollowTheEngine) {
    KorrelRig rig;
    EXPECT_STREQ(rig.param(1).get_name(), "Detune");
    EXPECT_STREQ(rig.param(2).get_name(), "Square Shape");
    EXPECT_STREQ(rig.param(3).get_name(), "Saw Shape");
    EXPECT_STREQ(rig.param(4).get_name(), "Sync Mix");
    EXPECT_TRUE(rig.param(1).is_bipolar());
    EXPECT_FALSE(rig.param(4).is_bipolar());
    rig.param(4).set_extend_range(true);
    EXPECT_STREQ(rig.param(4).get_name(), "Main<>Sync Pan");
    EXPECT_TRUE(rig.param(4).is_bipolar());
    rig.param(4).set_extend_range(false);
    // Each name is its own text: one asked for earlier is not overwritten by a later answer.
    const char* sync = rig.param(4).get_name();
    rig.param(0).value.i = 2;
    EXPECT_STREQ(rig.param(4).get_name(), "Sub Mix");
    EXPECT_STREQ(sync, "Sync Mix");

    struct Case {
        int engine;
        const char* harmonics;
        bool bipolar[3];
    };
    const Case cases[] = {{2, "Ratio", {false, false, true}},
                          {6, "Type", {false, true, true}},
                          {10, "Freq Random", {false, false, true}},
                          {15, "Tone<>Noise", {true, false, false}}};
    for (const auto& c : cases) {
        rig.param(0).value.i = c.engine;
        EXPECT_STREQ(rig.param(1).get_name(), c.harmonics);
        for (int s = 0; s < 3; ++s) EXPECT_EQ(rig.param(s + 1).is_bipolar(), c.bipolar[s]) << c.engine << s;
    }

    // Chords: (value + 1) / 2 picks one of eleven names.
    rig.param(0).value.i = 6;
    char txt[256];
    struct Chord {
        float value;
        const char* name;
    };
    for (const auto& c : {Chord{-1.f, "oct"}, Chord{1.f, "M"}, Chord{0.f, "m9"}, Chord{kNaN, "oct"}}) {
        std::strcpy(txt, "-");
        EXPECT_TRUE(etDynamicFormatter.formatAltValue(&rig.param(1), c.value, txt, 256));
        EXPECT_STREQ(txt, c.name);
    }
    rig.param(1).value.f = 0.f;
    rig.param(1).get_display_alt(txt);
    EXPECT_STREQ(txt, "m9");
    rig.param(0).value.i = 0;
    std::strcpy(txt, "-");
    EXPECT_FALSE(etDynamicFormatter.formatAltValue(&rig.param(1), 0.f, txt, 256));
    EXPECT_STREQ(txt, "-");

    // Out of range engines and other oscillator types.
    rig.param(0).value.i = 16;
    EXPECT_STREQ(rig.param(1).get_name(), "ERROR");
    EXPECT_FALSE(rig.param(1).is_bipolar());
    rig.param(0).value.i = 0;
    rig.param(0).ctrltype = ctl_percent;
    EXPECT_STREQ(rig.param(2).get_name(), "ERROR");
    EXPECT_TRUE(rig.param(2).is_bipolar());
    rig.param(0).ctrltype = ctl_korrel_engine;
    rig.slot().type.value.i = ot_classic;
    EXPECT_STREQ(rig.param(2).get_name(), "ERROR");
    EXPECT_FALSE(rig.param(1).is_bipolar());
    EXPECT_FALSE(etDynamicFormatter.formatAltValue(&rig.param(1), 0.f, txt, 256));
    rig.slot().type.value.i = ot_korrel;

    // LPG Decay is shown deactivated exactly while LPG Response is.
    EXPECT_TRUE(etDynamicDeact.getValue(&rig.param(6)));
    EXPECT_EQ(etDynamicDeact.getPrimaryDeactivationDriver(&rig.param(6)), &rig.param(5));
    rig.param(5).deactivated = false;
    EXPECT_FALSE(etDynamicDeact.getValue(&rig.param(6)));

    EXPECT_EQ(korrel_engine_name(16), "Error 16");
    EXPECT_EQ(korrel_engine_name(-3), "Error -3");
    EXPECT_EQ(korrel_engine_name(7), "Vowels/Speech");
}

TEST(KorrelOscillator, PlaysEngineZeroAtItsPitchAndMixesTheAuxiliaryOutput) {
    KorrelRig rig;
    rig.start(69.f);
    rig.render(600, 69.f, true);
    const double rate = rig.storage->sampleRateOversampled;
    ASSERT_EQ(rate, 96000.0);
    const double at = goertzel(rig.left, 440.0, rate);
    EXPECT_GT(at, 50 * goertzel(rig.left, 415.0, rate));
    EXPECT_GT(at, 50 * goertzel(rig.left, 466.0, rate));
    EXPECT_GT(osctest::rms(rig.left), 0.1);
    EXPECT_EQ(rig.left, rig.right);  // Aux Mix at -1: the main output on both channels

    // Extended range, m = 0: the auxiliary output left, the main output right.
    auto run = [](float aux, bool extended) {
        KorrelRig r;
        r.setFloat(KorrelOscillator::kr_harmonics, 1.f);  // detuned: the auxiliary output sounds
        r.setFloat(KorrelOscillator::kr_aux_mix, aux);
        r.param(KorrelOscillator::kr_aux_mix).extend_range = extended;
        r.start();
        r.render(40, 60.f, true);
        return std::make_pair(r.left, r.right);
    };
    const auto spread = run(-1.f, true);
    EXPECT_EQ(spread.first, run(1.f, false).first);
    EXPECT_EQ(spread.second, run(-1.f, false).first);
    EXPECT_NE(spread.first, spread.second);
}

TEST(KorrelOscillator, VoiceBlocksFollowTheGateAndTheVCOFlag) {
    KorrelRig rig;
    rig.start();
    EXPECT_EQ(rig.korrel().voiceBlockSize(false), 4);
    EXPECT_EQ(rig.korrel().voiceBlockSize(true), 1);
    rig.render(2, 60.f);
    EXPECT_FALSE(rig.korrel().voiceModulations().trigger_connected);  // engines free-run

    rig.param(KorrelOscillator::kr_lpg_response).deactivated = false;
    EXPECT_EQ(rig.korrel().voiceBlockSize(false), 1);
    rig.korrel().useFullLpgBlocks = true;
    EXPECT_EQ(rig.korrel().voiceBlockSize(true), 12);
    rig.osc().setGate(true);
    rig.render(1, 60.f);
    EXPECT_TRUE(rig.korrel().voiceModulations().trigger_connected);
    EXPECT_EQ(rig.korrel().voiceModulations().trigger, 1.f);

    // At a 48 kHz host a block needs 8 voice samples on average: 12-sample renders on two blocks of three.
    int total = 0;
    for (int b = 0; b < 30; ++b) {
        const int pushed = rig.pushesDuring(1);
        EXPECT_TRUE(pushed == 0 || pushed == 12) << pushed;
        total += pushed;
    }
    EXPECT_NEAR(total, 240, 12);
    rig.korrel().useFullLpgBlocks = false;
    EXPECT_NEAR(rig.pushesDuring(30), 240, 12);

    // Switching the gate off afterwards keeps the last trigger until the next init.
    rig.osc().setGate(false);
    rig.render(1, 60.f);
    rig.param(KorrelOscillator::kr_lpg_response).deactivated = true;
    rig.osc().setGate(true);
    rig.render(1, 60.f);
    EXPECT_TRUE(rig.korrel().voiceModulations().trigger_connected);
    EXPECT_EQ(rig.korrel().voiceModulations().trigger, 0.f);
    rig.start();
    EXPECT_FALSE(rig.korrel().voiceModulations().trigger_connected);
}

TEST(KorrelOscillator, FmRingIsReadAsFastAsItIsWritten) {
    KorrelRig rig;
    ASSERT_TRUE(rig.korrel().hasFmConverter());
    float source[16];
    for (int i = 0; i < 16; ++i) source[i] = 0.5f * std::sin(0.3f * static_cast<float>(i));
    rig.osc().assign_fm(source);
    rig.param(KorrelOscillator::kr_lpg_response).deactivated = false;
    rig.korrel().useFullLpgBlocks = true;
    rig.start();
    EXPECT_EQ(rig.korrel().fmWriteIndex(), 8);  // one block of FM at the voice rate ahead
    EXPECT_EQ(rig.korrel().fmReadIndex(), 0);

    // Twelve-sample voice blocks read the ring once but consume twelve of its samples: the distance
    // between writing and reading repeats every three blocks instead of drifting.
    std::vector<int> gaps;
    for (int b = 0; b < 60; ++b) {
        rig.osc().process_block(60.f, 0.f, false, true, 1.f);
        gaps.push_back((rig.korrel().fmWriteIndex() - rig.korrel().fmReadIndex() + 32) % 32);
    }
    for (size_t b = 6; b + 3 < gaps.size(); ++b) EXPECT_EQ(gaps[b], gaps[b + 3]) << b;
    EXPECT_NEAR(rig.korrel().voicePatch().fm_amount, 0.6668f, 1e-4);
    EXPECT_TRUE(rig.korrel().voiceModulations().frequency_connected);

    rig.osc().process_block(60.f, 0.f, false, true, 0.f);
    EXPECT_EQ(rig.korrel().voicePatch().fm_amount, 0.f);  // log2(0) = -inf: no FM
    // FM requested without a source: the plain variant still renders.
    rig.osc().assign_fm(nullptr);
    std::fill(std::begin(rig.osc().outputLeft), std::end(rig.osc().outputLeft), 7.f);
    rig.osc().process_block(60.f, 0.f, false, true, 1.f);
    EXPECT_NE(rig.osc().outputLeft[0], 7.f);
    EXPECT_FALSE(rig.korrel().voiceModulations().frequency_connected);
}

TEST(KorrelOscillator, NonFiniteInputsStayOutOfTheTables) {
    KorrelRig rig;
    float source[16];
    rig.osc().assign_fm(source);
    for (float bad : {kNaN, kInf, -kInf, 1e30f}) {
        rig.start(bad);
        for (float& s : source) s = bad;
        rig.render(4, bad, true);
        rig.render(4, 60.f, true, 0.f, true, bad);
        rig.render(4, 60.f, true, bad, true, 1.f);
        for (float v : rig.left) ASSERT_TRUE(std::isfinite(v)) << bad;
        for (float v : rig.right) ASSERT_TRUE(std::isfinite(v)) << bad;
    }
    EXPECT_EQ(rig.korrel().tuningAwarePitch(kNaN), -24.f);
    EXPECT_EQ(rig.korrel().tuningAwarePitch(-30.f), -24.f);
    EXPECT_EQ(rig.korrel().tuningAwarePitch(61.25f), 61.25f);
}

TEST(KorrelOscillator, RetunesThroughTheTuningTable) {
    KorrelRig rig;
    BrevoStorage& s = *rig.storage;
    s.tuningIsStandard = false;
    s.tuningApplicationMode = 0;
    // Twelve-tone table: retuning gives the pitch back; ends and far keys hold the table's ends.
    EXPECT_NEAR(rig.korrel().tuningAwarePitch(61.25f), 61.25f, 1e-4);
    double* t = s.currentTuning.log_pitch_table;
    t[256 + 60] = 5.5;  // key 60 a tritone sharp
    EXPECT_NEAR(rig.korrel().tuningAwarePitch(60.f), 66.f, 1e-4);
    EXPECT_NEAR(rig.korrel().tuningAwarePitch(59.5f), 0.5f * 12 * t[256 + 59] + 33.f, 1e-4);
    EXPECT_FLOAT_EQ(rig.korrel().tuningAwarePitch(1000.f), static_cast<float>(12.0 * t[511]));
    EXPECT_EQ(rig.korrel().tuningAwarePitch(-1000.f), -24.f);
    EXPECT_FALSE(std::isnan(rig.korrel().tuningAwarePitch(kInf)));
}

// Unless retriggered, a start lies at random one to two cycles in, at every pitch: two oscillators
// drawing different numbers start apart, down to the lowest note, whose cycle (47,000 oscillator
// samples at note -24) is many times the resampler's ring. Whatever the note, a start renders a
// few blocks of the voice (12 raised samples, then 16 at the note past what the resampler keeps
// ahead of a draw, up to 18), and the first draw reads only the newest of them (the phase left is a
// few samples).
TEST(KorrelOscillator, ARandomStartLiesOneToTwoCyclesInAtEveryPitch) {
    for (float note : {-60.f, -24.f, 0.f, 60.f, 100.f, 140.f}) {
        KorrelRig a, b;
        for (KorrelRig* r : {&a, &b}) {
            r->slot().retrigger.value.b = false;
            r->syncValues();
        }
        b.storage->random_unit();  // b draws the next number
        for (KorrelRig* r : {&a, &b}) {
            const int wp = r->korrel().lanczos().wp;
            r->osc().init(note, false, false);
            EXPECT_LE((r->korrel().lanczos().wp - wp + 4096) % 4096, 12 + 16 + 18) << note;
        }
        for (KorrelRig* r : {&a, &b}) {
            EXPECT_GT(r->korrel().lanczos().phaseI, 5.0) << note;
            EXPECT_LE(r->korrel().lanczos().phaseI, 18.0) << note;
            r->render(4, note);
            for (float v : r->left) ASSERT_TRUE(std::isfinite(v)) << note;
        }
        EXPECT_NE(a.left, b.left) << note;
    }
}

// Where a random start lies: r of a cycle past a retriggered start (which lies one cycle in), r the
// storage's draw. The random start's output is the retriggered one's read that far on: the lag at
// which the two correlate best, searched over one cycle, is r cycles to within a hundredth of a
// cycle, at low and middle notes and in several engines.
TEST(KorrelOscillator, ARandomStartLiesItsDrawnFractionOfACyclePastARetriggeredOne) {
    struct Case {
        float note;
        int engine, drawsBefore;
    };
    for (const Case& e : {Case{-24.f, 0, 0}, Case{12.f, 0, 1}, Case{60.f, 0, 2}, Case{0.f, 2, 3},
                          Case{36.f, 5, 4}, Case{48.f, 1, 5}}) {
        const float note = e.note;
        SCOPED_TRACE(testing::Message() << note << " engine " << e.engine);
        KorrelRig retriggered, random, twin;  // twin shows random's draw
        for (KorrelRig* r : {&retriggered, &random}) {
            r->param(KorrelOscillator::kr_engine).value.i = e.engine;
            r->syncValues();
        }
        random.slot().retrigger.value.b = false;
        random.syncValues();
        for (int d = 0; d < e.drawsBefore; ++d) random.storage->random_unit(), twin.storage->random_unit();
        const double r = twin.storage->random_unit();
        retriggered.osc().init(note, false, false);
        random.osc().init(note, false, false);
        // Oscillator samples per cycle (96 kHz), as the start reckons it.
        const double cycle = 96000.0 / (440.0 * std::pow(2.0, (note - 69.0) / 12.0));
        const int period = static_cast<int>(std::lround(cycle));
        const int blocks = (3 * period) / 16 + 2;
        retriggered.render(blocks, note);
        random.render(blocks, note);
        // Compared from a cycle on, over one cycle, at lags within one cycle (coarse, then fine).
        auto match = [&](int lag) {
            double sum = 0.0;
            for (int t = period; t < 2 * period; t += std::max(1, period / 2048))
                sum += static_cast<double>(random.left[static_cast<size_t>(t)]) *
                       retriggered.left[static_cast<size_t>(t + lag)];
            return sum;
        };
        const int coarse = std::max(1, period / 512);
        int best = 0;
        for (int lag = 0; lag < period; lag += coarse)
            if (match(lag) > match(best)) best = lag;
        for (int lag = std::max(0, best - coarse); lag < std::min(period, best + coarse); ++lag)
            if (match(lag) > match(best)) best = lag;
        double off = best / cycle - r;
        off -= std::round(off);
        EXPECT_LT(std::fabs(off), 0.01) << best << " of " << cycle << " for " << r;
    }
}

// A tuning whose table holds a pitch far below the voice's lowest note does not lengthen the
// pre-roll past that note's two cycles (it would otherwise run for hours on the audio thread).
TEST(KorrelOscillator, ATuningBelowTheLowestNoteKeepsThePreRollBounded) {
    KorrelRig rig;
    BrevoStorage& s = *rig.storage;
    s.tuningIsStandard = false;
    s.tuningApplicationMode = 0;
    std::fill(std::begin(s.pitchTable), std::end(s.pitchTable), 1e-30f);
    rig.osc().init(-24.f, true, false);
    EXPECT_GT(rig.korrel().lanczos().phaseI, 5.0);
    EXPECT_LE(rig.korrel().lanczos().phaseI, 18.0);
    rig.render(4, -24.f);
    for (float v : rig.left) EXPECT_TRUE(std::isfinite(v));
}

// Memory lent to an oscillator plays as the oscillator's own memory would, at the rate the
// oscillator runs at, whether it is fresh (made for another rate here) or played on before.
TEST(KorrelOscillator, LentMemoryStartsAsNewAtTheOscillatorsRate) {
    KorrelRig own;
    own.storage->setSamplerate(44100.f);
    own.spawn();
    own.start(40.f);
    own.render(64, 40.f);
    KorrelOscillator::Memory memory(192000.0);
    for (int use = 0; use < 2; ++use) {
        KorrelRig rig;
        rig.storage->setSamplerate(44100.f);
        rig.syncValues();
        osctest::OscillatorBuffer buffer;
        auto* k =
            new (buffer.bytes) KorrelOscillator(rig.storage.get(), &rig.slot(), rig.values.data(), memory);
        EXPECT_EQ(k->lanczos().sro, 88200.f) << use;
        k->init(40.f, true, false);
        std::vector<float> left;
        for (int b = 0; b < 64; ++b) {
            k->process_block(40.f, 0.f, false);
            left.insert(left.end(), std::begin(k->outputLeft), std::end(k->outputLeft));
        }
        k->~KorrelOscillator();
        EXPECT_EQ(left, own.left) << use;
    }
}

TEST(KorrelOscillator, ScratchCopiesWithoutValuesPlaySilence) {
    struct alignas(16) {
        unsigned char bytes[oscillator_buffer_size];
    } buf;
    OscillatorStorage slot;
    Oscillator* o = spawn_osc(ot_korrel, nullptr, &slot, nullptr, buf.bytes);
    ASSERT_NE(dynamic_cast<KorrelOscillator*>(o), nullptr);
    o->init(60.f);
    o->process_block(60.f);
    for (float v : o->outputLeft) EXPECT_EQ(v, 0.f);
    o->~Oscillator();
}
