#include "LFOModulationSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "BrevoPatch.h"
#include "StorageTestSupport.h"

// Counts every allocation through operator new in this test program, so a test can assert that the
// audio-thread operations allocate nothing.
namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Not inlined, so the optimiser does not pair an inlined free with the operator new above and warn.
__attribute__((noinline)) void operator delete(void* p) noexcept {
    std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

struct LFOTest : ::testing::Test {
    BrevoStorage s{brevotest::testConfig()};
    LFOStorage& lfo = s.getPatch().scenes[0].lfos[0];
    StepSequencerStorage& ss = s.getPatch().step_sequences[0][0];
    MSEGStorage& ms = s.getPatch().mseg_shapes[0][0];
    FormulaModulatorStorage& fs = s.getPatch().formulas[0][0];
    std::vector<pdata> block = std::vector<pdata>(n_scene_params);
    LFOModulationSource src;

    void SetUp() override {
        s.getPatch().copy_scenedata(block.data(), 0);
        setShape(lt_sine);
        lfo.trigmode.value.i = lm_keytrigger;
        // No envelope stages: straight to sustain at full level.
        set(lfo.delay, lfo.delay.min_value.f);
        set(lfo.attack, lfo.attack.min_value.f);
        set(lfo.hold, lfo.hold.min_value.f);
        set(lfo.sustain, 1.f);
        set(lfo.magnitude, 1.f);
        set(lfo.deform, 0.f);
        set(lfo.start_phase, 0.f);
        set(lfo.rate, 0.f);
        lfo.deform.deform_type = 0;
        lfo.unipolar.value.b = false;
        lfo.rate.deactivated = false;
        lfo.delay.deactivated = false;
    }
    void set(Parameter& p, float v) {
        p.value.f = v;
        block[p.scene_index].f = v;
    }
    void setShape(int shape) { lfo.shape.value.i = shape; }
    void bind(bool display = false) { src.assign(&s, &lfo, block.data(), nullptr, &ss, &ms, &fs, display); }
};

TEST_F(LFOTest, DeactivatedRateHoldsPhaseKeytriggerFollowsStartPhase) {
    lfo.rate.deactivated = true;
    lfo.trigmode.value.i = lm_freerun;
    bind();
    src.attack();
    const float start = src.phase;
    for (int i = 0; i < 10; ++i) src.process_block();
    EXPECT_EQ(src.phase, start);
    lfo.trigmode.value.i = lm_keytrigger;
    set(lfo.start_phase, 0.4f);
    src.process_block();
    EXPECT_FLOAT_EQ(src.phase, 0.4f);
}

TEST_F(LFOTest, TempoSyncedRateAdvancesBySixteenBeatsPerOversampledSecond) {
    lfo.rate.temposync = true;
    bind();
    src.attack();
    const float start = src.phase;
    src.process_block();
    EXPECT_NEAR(src.phase - start, 16.f / 96000.f, 1e-7);
    lfo.rate.temposync = false;
}

TEST_F(LFOTest, SkippedStagesGoStraightToDecayAtFullLevel) {
    bind();
    src.attack();
    EXPECT_EQ(src.envelopeStage, LFOModulationSource::lfoeg_decay);
    EXPECT_EQ(src.envelopeLevel, 1.f);
    set(lfo.delay, 0.f);
    src.attack();
    EXPECT_EQ(src.envelopeStage, LFOModulationSource::lfoeg_delay);
    EXPECT_EQ(src.envelopeLevel, 0.f);
}

TEST_F(LFOTest, EndlessReleaseKeepsSineSustainingAndReleasesAnMseg) {
    lfo.release.value.f = lfo.release.max_value.f;
    set(lfo.decay, lfo.decay.min_value.f);
    bind();
    src.attack();
    for (int i = 0; i < 2000; ++i) src.process_block();
    src.release();
    EXPECT_EQ(src.envelopeStage, LFOModulationSource::lfoeg_stuck);
    EXPECT_EQ(src.envelopeLevel, 1.f);
    setShape(lt_mseg);
    src.release();
    EXPECT_EQ(src.envelopeStage, LFOModulationSource::lfoeg_msegrelease);
    src.process_block();
    EXPECT_TRUE(src.msegState.released);
}

TEST_F(LFOTest, PhaseWraps) {
    lfo.rate.deactivated = true;
    lfo.trigmode.value.i = lm_freerun;
    bind();
    src.attack();
    src.cycleCount = 3;
    src.phase = 2.5f;
    src.process_block();
    EXPECT_FLOAT_EQ(src.phase, 0.5f);
    EXPECT_EQ(src.cycleCount, 5);
    src.phase = -0.25f;
    src.process_block();
    EXPECT_FLOAT_EQ(src.phase, 0.75f);
    EXPECT_EQ(src.cycleCount, 4);
}

TEST_F(LFOTest, BasicShapesAndOutputScaling) {
    lfo.rate.deactivated = true;
    setShape(lt_tri);
    lfo.rate.deactivated = false;
    bind();
    src.attack();
    src.phaseInitialised = 1;
    lfo.rate.deactivated = true;
    lfo.trigmode.value.i = lm_freerun;
    src.phase = 0.5f;
    src.process_block();
    EXPECT_FLOAT_EQ(src.waveValue, 1.f);
    src.phase = 0.f;
    src.process_block();
    EXPECT_FLOAT_EQ(src.waveValue, -1.f);

    setShape(lt_square);
    set(lfo.deform, 1.f);
    for (float p : {0.1f, 0.6f, 0.99f}) {
        src.phase = p;
        src.process_block();
        EXPECT_EQ(src.waveValue, 1.f) << p;
    }
    set(lfo.magnitude, 0.5f);
    lfo.lfoExtraAmplitude = 0;
    src.process_block();
    EXPECT_FLOAT_EQ(src.outputs[0], 0.5f);
    EXPECT_FLOAT_EQ(src.outputs[1], 1.f);
    EXPECT_FLOAT_EQ(src.outputs[2], 1.f);
    lfo.lfoExtraAmplitude = 1;
    src.process_block();
    EXPECT_FLOAT_EQ(src.outputs[1], 0.5f);
    EXPECT_FLOAT_EQ(src.outputs[2], 0.5f);
    lfo.unipolar.value.b = true;
    set(lfo.deform, -1.f);
    src.phase = 0.5f;
    src.process_block();
    EXPECT_EQ(src.outputs[1], 0.f);
}

TEST_F(LFOTest, SineDeformOutsideItsVariantsKeepsTheLastValue) {
    bind();
    src.attack();
    src.process_block();
    const float last = src.waveValue;
    lfo.deform.deform_type = 5;
    src.phase = 0.1f;
    src.process_block();
    EXPECT_EQ(src.waveValue, last);
}

TEST_F(LFOTest, DisplaySourcesDrawTheSameNoise) {
    setShape(lt_noise);
    set(lfo.rate, 4.f);
    LFOModulationSource other;
    bind(true);
    other.assign(&s, &lfo, block.data(), nullptr, &ss, &ms, &fs, true);
    src.attack();
    other.attack();
    for (int i = 0; i < 200; ++i) {
        src.process_block();
        other.process_block();
        ASSERT_EQ(src.outputs[0], other.outputs[0]);
    }
}

TEST_F(LFOTest, StepSequencerLoops) {
    setShape(lt_stepseq);
    for (int i = 0; i < 16; ++i) ss.steps[i] = i / 16.f;
    struct Case {
        int loopStart, loopEnd;
        std::vector<int> expected;
    };
    // The step position after each cycle is the step that plays next.
    for (const Case& c : {Case{4, 7, {5, 6, 7, 4, 5, 6}}, Case{7, 4, {5, 6, 5, 6, 5}}}) {
        ss.loop_start = c.loopStart;
        ss.loop_end = c.loopEnd;
        bind();
        src.attack();
        src.stepPosition = 4;
        std::vector<int> played;
        lfo.rate.deactivated = true;  // drive the cycles by hand
        for (size_t k = 0; k < c.expected.size(); ++k) {
            src.phase = 1.f;
            lfo.rate.deactivated = false;
            set(lfo.rate, -20.f);
            src.process_block();
            played.push_back(src.stepPosition);
        }
        EXPECT_EQ(played, c.expected) << c.loopStart << ".." << c.loopEnd;
    }
}

TEST_F(LFOTest, FrozenStepSequencerStartsOnItsFirstStepAndTriggersOnChange) {
    setShape(lt_stepseq);
    lfo.rate.deactivated = true;
    ss.trigmask = (uint64_t(1) << 5) | (uint64_t(1) << (16 + 4));
    for (int i = 0; i < 16; ++i) ss.steps[i] = i < 8 ? 0.5f : -0.5f;
    bind();
    src.process_block();
    EXPECT_FLOAT_EQ(src.phase, 0.001f);
    set(lfo.start_phase, 0.30f);
    src.process_block();
    EXPECT_TRUE(src.triggerA);
    EXPECT_FALSE(src.triggerB);
    set(lfo.start_phase, 0.32f);
    src.process_block();
    EXPECT_TRUE(src.triggerA && src.triggerB);
    src.process_block();
    EXPECT_FALSE(src.triggerA || src.triggerB);
    lfo.unipolar.value.b = true;
    set(lfo.start_phase, 0.7f);
    src.process_block();
    EXPECT_EQ(src.waveValue, 0.f);
}

TEST_F(LFOTest, FormulaLeavesOutputsAndReportsEightOutputs) {
    setShape(lt_formula);
    bind();
    src.outputs[5] = 0.25f;
    src.attack();
    for (int i = 0; i < 4; ++i) src.process_block();
    EXPECT_EQ(src.get_active_outputs(), 8);
    EXPECT_EQ(src.outputs[5], 0.25f);
    EXPECT_FALSE(src.triggerA || src.triggerB);
    setShape(lt_sine);
    EXPECT_EQ(src.get_active_outputs(), 3);
    EXPECT_STREQ(src.get_title(), "LFO");
    EXPECT_EQ(src.get_type(), 3);
}

TEST_F(LFOTest, MsegAttacksAreRepeatableFromTheStorageSeed) {
    setShape(lt_mseg);
    ms.n_activeSegments = 1;
    ms.editMode = 1;
    ms.loopMode = 2;
    ms.segments[0].type = MSEGStorage::BROWNIAN;
    ms.segments[0].duration = 1.f;
    ms.segments[0].cpduration = 0.2f;
    ms.segments[0].cpv = 1.f;
    Brevo::MSEG::rebuildCache(&ms);
    set(lfo.rate, 3.f);
    auto run = [&](BrevoStorage& storage) {
        LFOModulationSource l;
        l.assign(&storage, &lfo, block.data(), nullptr, &ss, &ms, &fs, false);
        l.attack();
        std::vector<float> out;
        for (int i = 0; i < 64; ++i) {
            l.process_block();
            out.push_back(l.outputs[1]);
        }
        return out;
    };
    BrevoStorage a(brevotest::testConfig()), b(brevotest::testConfig());
    EXPECT_EQ(run(a), run(b));
}

TEST_F(LFOTest, ReleaseRampsDown) {
    set(lfo.release, -2.f);
    bind();
    src.attack();
    src.process_block();
    src.release();
    EXPECT_EQ(src.envelopeStage, LFOModulationSource::lfoeg_release);
    float last = 2.f;
    for (int i = 0; i < 20000 && src.envelopeStage == LFOModulationSource::lfoeg_release; ++i) {
        src.process_block();
        EXPECT_LE(src.envelopeLevel, last);
        last = src.envelopeLevel;
    }
    EXPECT_EQ(src.envelopeStage, LFOModulationSource::lfoeg_stuck);
    EXPECT_EQ(src.envelopeLevel, 0.f);
}

// A retrigger from full level keeps the plain offset rather than a shaped one: the wave output
// holds at 1 and the mixed output is the shape's value times the amplitude, (1 - d) + d L for the
// first deform type (the attack runs from zero, so L stays small).
TEST_F(LFOTest, AnEnvelopeRetriggeredFromFullLevelIsItsValueTimesTheAmplitude) {
    setShape(lt_envelope);
    set(lfo.attack, 2.f);
    set(lfo.magnitude, 0.5f);
    for (float deform : {0.f, -1.f, 0.5f}) {
        set(lfo.deform, deform);
        bind();
        src.retriggerFromCurrent = 1;
        src.smoothingFactor = 0.f;
        src.attackFrom(1.f);
        for (int i = 0; i < 50; ++i) {
            src.process_block();
            ASSERT_EQ(src.envelopeStage, LFOModulationSource::lfoeg_attack);
            const float L = src.envelopeLevel;
            EXPECT_NEAR(src.outputs[0], 0.5f * ((1.f - deform) + deform * L), 1e-6f) << deform << " " << i;
            EXPECT_EQ(src.outputs[1], 1.f) << deform << " block " << i;
        }
    }
}

// A saved smoothing factor past the smoother's stable range, or of no number, leaves the Envelope
// shape's outputs within the envelope's own reach instead of growing block by block.
TEST_F(LFOTest, ASmoothingFactorPastItsStableRangeKeepsTheOutputsBounded) {
    setShape(lt_envelope);
    set(lfo.attack, -2.f);
    for (float f : {1.5f, -3.f, 1e30f, NAN}) {
        bind();
        src.retriggerFromCurrent = 1;
        src.smoothingFactor = f;
        src.attackFrom(0.5f);
        for (int i = 0; i < 2000; ++i) {
            src.process_block();
            ASSERT_LE(std::fabs(src.outputs[0]), 2.f) << "factor " << f << " block " << i;
            ASSERT_LE(std::fabs(src.outputs[1]), 2.f) << "factor " << f << " block " << i;
        }
    }
}

// A deform of no number reaches the noise filter's correlation; once the deform is a number again,
// the noise is drawn afresh instead of staying undefined for good.
TEST_F(LFOTest, NoiseRecoversFromADeformOfNoNumber) {
    set(lfo.rate, 8.f);  // a new cycle, and a new draw, on every block
    for (int shape : {lt_noise, lt_snh, lt_envelope}) {
        setShape(shape);
        lfo.deform.deform_type = 2;  // the Envelope shape's noise; the others ignore it
        set(lfo.deform, -0.5f);
        bind();
        src.attack();
        set(lfo.deform, NAN);
        for (int i = 0; i < 8; ++i) src.process_block();
        set(lfo.deform, -0.5f);
        for (int i = 0; i < 8; ++i) src.process_block();
        EXPECT_TRUE(std::isfinite(src.outputs[0])) << "shape " << shape;
        EXPECT_TRUE(std::isfinite(src.outputs[1])) << "shape " << shape;
    }
}

// The Envelope shape's curve (second deform type) is the power of the level wherever that is a
// number: past full level, and below zero under a whole exponent; below zero under any other
// exponent it bends as its mirror, and a power past the float range continues as the level. Both
// the wave and the mixed output (amplitude 1) are the curve.
TEST_F(LFOTest, EnvelopeCurveIsThePowerWhereverItIsANumber) {
    setShape(lt_envelope);
    lfo.deform.deform_type = 1;
    set(lfo.decay, lfo.decay.min_value.f);
    struct Row {
        float sustain, deform, curve;
    };
    const Row rows[] = {
        {1.41421356f, 1.f, 32.f},       // exponent 10 past full level
        {0.5f, 1.f, 0.0009765625f},     // within 0..1, as always
        {-0.5f, 1.f, 0.0009765625f},    // a whole exponent below zero: (-0.5)^10
        {-0.5f, 0.5f, -0.0220970869f},  // exponent 5.5 below zero: the mirror, -(0.5^5.5)
        {5.f, 9.f, 5.f},                // 5^82 is past the float range: the level itself
    };
    for (const Row& row : rows) {
        set(lfo.sustain, row.sustain);
        set(lfo.deform, row.deform);
        bind();
        src.attack();
        for (int i = 0; i < 200; ++i) src.process_block();
        ASSERT_EQ(src.envelopeLevel, row.sustain);
        for (int o = 0; o < 2; ++o)
            EXPECT_NEAR(src.outputs[o], row.curve, 4e-6f * std::fabs(row.curve))
                << "output " << o << " at " << row.sustain << ", " << row.deform;
    }
}

// The Envelope shape's noise (third deform type, deform below 0) takes its correlation as
// 1 - |deform| with no limit: past deform -2 the draws grow smoother, then less correlated, then
// alternate, and where the filter's poles reach the unit circle (deform -2.25, and below about
// -4.02) they are uncorrelated. The wave output is 1 + 0.2 x the draw at full level, a draw a block.
TEST_F(LFOTest, EnvelopeNoiseTakesItsCorrelationPastTheDeformRange) {
    setShape(lt_envelope);
    lfo.deform.deform_type = 2;
    struct Row {
        float deform, pole;  // the poles of the two-stage filter; lag-one correlation 2p / (1 + p^2)
    };
    const Row rows[] = {{-0.5f, -0.64f}, {-1.f, 0.f},    {-2.f, 0.96f}, {-2.25f, 0.f}, {-3.f, 0.64f},
                        {-3.5f, 0.f},    {-4.f, -0.96f}, {-4.1f, 0.f},  {-9.f, 0.f}};
    for (const Row& row : rows) {
        set(lfo.deform, row.deform);
        bind();
        src.attack();
        std::vector<double> draws;
        for (int i = 0; i < 6000; ++i) {
            src.process_block();
            ASSERT_TRUE(std::isfinite(src.outputs[1])) << row.deform;
            if (i >= 1000) draws.push_back((src.outputs[1] - 1.0) / 0.2);
        }
        double mean = 0, lag0 = 0, lag1 = 0;
        for (double v : draws) mean += v / static_cast<double>(draws.size());
        for (size_t i = 0; i < draws.size(); ++i) {
            lag0 += (draws[i] - mean) * (draws[i] - mean);
            if (i > 0) lag1 += (draws[i] - mean) * (draws[i - 1] - mean);
        }
        const double p = row.pole;
        EXPECT_NEAR(lag1 / lag0, 2 * p / (1 + p * p), 0.05) << "deform " << row.deform;
    }
}

// Every shape, trigger mode and deform type through attack, blocks, release and a retrigger: the
// audio thread's operations allocate nothing, and no output becomes a NaN or an infinity (the
// Envelope shape's noise with a deform past its range is where a zero gain could be divided by).
TEST_F(LFOTest, AudioThreadOperationsAllocateNothingAndStayFinite) {
    set(lfo.delay, -6.f);
    set(lfo.attack, -4.f);
    set(lfo.hold, -5.f);
    set(lfo.decay, -3.f);
    set(lfo.sustain, 0.5f);
    set(lfo.release, -3.f);
    set(lfo.rate, 5.f);
    for (int i = 0; i < 16; ++i) ss.steps[i] = (i % 3) * 0.5f - 0.5f;
    ss.trigmask = 0x0001000100010001ull;
    for (int shape = 0; shape < n_lfo_types; ++shape)
        for (int mode = 0; mode < n_lfo_trigger_modes; ++mode)
            for (int type = 0; type < 3; ++type)
                for (float deform : {-2.25f, 0.3f, 1.f}) {
                    setShape(shape);
                    lfo.trigmode.value.i = mode;
                    lfo.deform.deform_type = type;
                    set(lfo.deform, deform);
                    lfo.unipolar.value.b = (type == 1);
                    bind();
                    src.retriggerFromCurrent = 1;
                    src.smoothingFactor = 0.5f;
                    const long before = allocations.load();
                    src.attack();
                    for (int i = 0; i < 40; ++i) src.process_block();
                    src.retriggerEnvelopeFrom(0.5f);
                    for (int i = 0; i < 20; ++i) src.process_block();
                    src.release();
                    for (int i = 0; i < 40; ++i) src.process_block();
                    src.completedModulation();
                    EXPECT_EQ(allocations.load(), before)
                        << "shape " << shape << " mode " << mode << " type " << type;
                    for (float o : src.outputs)
                        ASSERT_TRUE(std::isfinite(o))
                            << "shape " << shape << " type " << type << " deform " << deform;
                }
}

}  // namespace
