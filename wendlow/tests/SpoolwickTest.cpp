#include "Spoolwick.hpp"
#include "plugin.hpp"

#include <gtest/gtest.h>
#include <zazivi/testing/ModuleFixture.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using zazivi::testing::ModuleFixture;
using zazivi::testing::PluginFixture;

namespace {

// One Spoolwick run through the module fixture, with its buttons already
// settled low so that the next press is an edge.
struct SpoolwickRig {
    PluginFixture plugin{&::init, "Wendlow"};
    std::unique_ptr<ModuleFixture> fx;

    explicit SpoolwickRig(float sampleRate = 48000.f) {
        fx = std::make_unique<ModuleFixture>(plugin.model("spoolwick-seq"), sampleRate);
        fx->run(1);
    }
    Spoolwick& module() { return fx->as<Spoolwick>(); }
    SpoolwickLane& lane(int i) { return i == 0 ? module().laneA : module().laneB; }
    const Spoolwick::LaneWiring& wiring(int i) { return Spoolwick::kLaneWiring[i]; }

    // Processes one sample with the button held, then lets go.
    void press(int param) {
        fx->setParam(param, 1.f);
        fx->run(1);
        fx->setParam(param, 0.f);
    }
    // A note starts where the envelope rises: from 0, or straight from the
    // tail of a fall that a boundary cut short.
    bool stepForNote(int laneIndex, float& previous) {
        fx->run(1);
        const float env = fx->output(wiring(laneIndex).envelopeOutput);
        const bool started = env > previous;
        previous = env;
        return started;
    }
    // Runs until a note starts; returns the samples run, or -1.
    int runUntilNote(int laneIndex, int limit) {
        float previous = fx->output(wiring(laneIndex).envelopeOutput);
        for (int n = 1; n <= limit; ++n) {
            if (stepForNote(laneIndex, previous)) return n;
        }
        return -1;
    }
    int countNotes(int laneIndex, int samples) {
        int notes = 0;
        float previous = fx->output(wiring(laneIndex).envelopeOutput);
        for (int n = 0; n < samples; ++n) notes += stepForNote(laneIndex, previous);
        return notes;
    }
};

struct ParamRow {
    int id;
    const char* name;
    float min, max, def;
    const char* unit;
};

}  // namespace

TEST(Spoolwick, ConfiguresItsParametersPortsAndLights) {
    const ParamRow rows[] = {
        {0, "Lane A Run toggle", 0, 1, 0, ""},
        {1, "Lane A Randomize", 0, 1, 0, ""},
        {2, "Lane A Length (2-16 steps)", 2, 16, 3, ""},
        {3, "Lane B Run toggle", 0, 1, 0, ""},
        {4, "Lane B Randomize", 0, 1, 0, ""},
        {5, "Lane B Length (2-16 steps)", 2, 16, 3, ""},
        {6, "Lane A BPM", 1, 240, 120, " BPM"},
        {7, "Lane B BPM", 1, 240, 120, " BPM"},
        {8, "Lane A Dynamics. CW: held gates, CCW: note drops", -1, 1, 0, ""},
        {9, "Lane B Dynamics. CW: held gates, CCW: note drops", -1, 1, 0, ""},
        {10, "Lane A Rise time", 0, 4, 0, " s"},
        {11, "Lane A Fall time", 0, 4, 0.5f, " s"},
        {12, "Lane B Rise time", 0, 4, 0, " s"},
        {13, "Lane B Fall time", 0, 4, 0.5f, " s"},
    };
    SpoolwickRig rig;
    rack::engine::Module& m = rig.fx->module();
    ASSERT_EQ(m.getNumParams(), 14);
    EXPECT_EQ(m.getNumInputs(), 0);
    ASSERT_EQ(m.getNumOutputs(), 4);
    ASSERT_EQ(m.getNumLights(), 2);
    for (const ParamRow& s : rows) {
        SCOPED_TRACE(s.name);
        rack::engine::ParamQuantity* q = m.getParamQuantity(s.id);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->name, s.name);
        EXPECT_EQ(q->unit, s.unit);
        EXPECT_FLOAT_EQ(q->minValue, s.min);
        EXPECT_FLOAT_EQ(q->maxValue, s.max);
        EXPECT_FLOAT_EQ(q->defaultValue, s.def);
        EXPECT_FALSE(q->snapEnabled);
    }
    const char* outputs[] = {"Pitch CV A (1V/Oct)", "Envelope CV A (0-10V)", "Pitch CV B (1V/Oct)",
                             "Envelope CV B (0-10V)"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.getOutputInfo(i)->name, outputs[i]);
    EXPECT_EQ(m.getLightInfo(0)->name, "Lane A running");
    EXPECT_EQ(m.getLightInfo(1)->name, "Lane B running");
}

TEST(Spoolwick, StartsStoppedWithTablesInRangeAndSavesNothing) {
    SpoolwickRig rig;
    for (int lane = 0; lane < 2; ++lane) {
        EXPECT_FALSE(rig.lane(lane).running);
        for (float v : rig.lane(lane).pitchTable) {
            EXPECT_GE(v, 0.f);
            EXPECT_LT(v, 5.f);
        }
    }
    EXPECT_EQ(rig.fx->dataToJson(), nullptr);
}

TEST(Spoolwick, ShowsLengthTwoUntilTheFirstSampleThenTheRoundedKnob) {
    PluginFixture plugin(&::init, "Wendlow");
    ModuleFixture fx(plugin.model("spoolwick-seq"));
    auto& m = fx.as<Spoolwick>();
    EXPECT_EQ(m.laneA.length, 2);
    EXPECT_EQ(m.laneB.length, 2);
    fx.setParam(Spoolwick::LANE_B_LENGTH_PARAM, 7.6f);
    fx.run(1);
    EXPECT_EQ(m.laneA.length, 3);
    EXPECT_EQ(m.laneB.length, 8);
}

// The panel's length displays read the step counts on the interface thread while the module
// writes them every sample; under the thread sanitizer a plain field is reported as a race.
TEST(Spoolwick, ThePanelReadsTheLengthsWhileTheModuleRuns) {
    PluginFixture plugin(&::init, "Wendlow");
    ModuleFixture fx(plugin.model("spoolwick-seq"));
    auto& m = fx.as<Spoolwick>();
    std::atomic<bool> stop = false;
    std::thread panel([&] {
        int outside = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            for (const SpoolwickLane* lane : {&m.laneA, &m.laneB}) {
                const int length = lane->length;
                if (length < 1 || length > SpoolwickLane::kTableSize) ++outside;
            }
        }
        EXPECT_EQ(outside, 0);
    });
    for (int i = 0; i < 2000; ++i) {
        fx.setParam(Spoolwick::LANE_A_LENGTH_PARAM, float(1 + i % SpoolwickLane::kTableSize));
        fx.run(1);
    }
    stop = true;
    panel.join();
    EXPECT_EQ(m.laneA.length, 1 + 1999 % SpoolwickLane::kTableSize);
}

class SpoolwickLaneTest : public ::testing::TestWithParam<int> {};

TEST_P(SpoolwickLaneTest, FirstNoteComesOnePeriodAfterRunAndPlaysEntryOne) {
    const int lane = GetParam();
    SpoolwickRig rig;
    const auto& w = rig.wiring(lane);
    rig.press(w.run);
    EXPECT_EQ(rig.fx->light(w.runningLight), 1.f);
    EXPECT_EQ(rig.fx->light(1 - w.runningLight), 0.f);
    // 0.5 s at 120 BPM, the press sample counting as the first of the period, as the clock's
    // single-precision sum of sample times reaches it: two samples after 24000 at 48 kHz.
    int period = 0;
    for (float phase = 0.f; phase < 0.5f; phase += 1.f / 48000.f) ++period;
    EXPECT_EQ(period, 24002);
    const int samples = rig.runUntilNote(lane, 30000);
    EXPECT_EQ(samples + 1, period);
    EXPECT_EQ(rig.fx->output(w.envelopeOutput), 10.f);  // rise 0 reaches the top on the boundary sample
    EXPECT_EQ(rig.fx->output(w.pitchOutput), rig.lane(lane).pitchTable[1]);
    EXPECT_EQ(rig.lane(lane).stepIndex, 1);
    // The other lane is untouched.
    EXPECT_EQ(rig.fx->output(rig.wiring(1 - lane).envelopeOutput), 0.f);
}

INSTANTIATE_TEST_SUITE_P(BothLanes, SpoolwickLaneTest, ::testing::Values(0, 1));

TEST(Spoolwick, PlaysTheTableInStepOrderAndWraps) {
    SpoolwickRig rig;
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    const int expected[] = {1, 2, 0, 1, 2};
    for (int entry : expected) {
        ASSERT_GT(rig.runUntilNote(0, 30000), 0);
        EXPECT_EQ(rig.fx->output(Spoolwick::PITCH_A_OUTPUT), rig.module().laneA.pitchTable[entry]);
        rig.fx->run(100);  // past the start of the note
    }
}

// At the defaults (rise 0 s, fall 0.5 s, 120 BPM) the fall is as long as the step period and ends
// within a sample of the next boundary: the roundings of the single-precision clock and envelope
// decide whether that boundary finds the envelope idle. 6.5 periods hold six boundaries.
TEST(Spoolwick, DefaultPatchPlaysEveryStepOrEverySecondByTheSampleRate) {
    const struct {
        float rate;
        int notes;
    } cases[] = {{48000.f, 6}, {44100.f, 3}, {96000.f, 3}};
    for (const auto& c : cases) {
        SpoolwickRig rig(c.rate);
        rig.press(Spoolwick::LANE_A_RUN_PARAM);
        EXPECT_EQ(rig.countNotes(0, static_cast<int>(c.rate * 0.5f * 6.5f)), c.notes) << c.rate;
    }
}

class SpoolwickRateTest : public ::testing::TestWithParam<float> {};

TEST_P(SpoolwickRateTest, FallShorterThanThePeriodPlaysEveryStep) {
    const float rate = GetParam();
    SpoolwickRig rig(rate);
    rig.fx->setParam(Spoolwick::LANE_A_FALL_PARAM, 0.45f);
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    EXPECT_EQ(rig.countNotes(0, static_cast<int>(rate * 0.5f * 6.5f)), 6);
}

TEST_P(SpoolwickRateTest, FallLongerThanThePeriodSkipsEverySecondStep) {
    const float rate = GetParam();
    SpoolwickRig rig(rate);
    rig.fx->setParam(Spoolwick::LANE_A_FALL_PARAM, 0.55f);
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    EXPECT_EQ(rig.countNotes(0, static_cast<int>(rate * 0.5f * 6.5f)), 3);
}

INSTANTIATE_TEST_SUITE_P(SampleRates, SpoolwickRateTest,
                         ::testing::Values(22050.f, 32000.f, 44100.f, 48000.f, 88200.f, 96000.f, 192000.f));

// A note rises linearly from the boundary sample itself, turns at 10 V and
// falls linearly; each lane reads its own rise and fall knobs.
TEST(Spoolwick, ANoteRisesOverTheRiseTimeThenFallsOverTheFallTime) {
    struct Case {
        int lane;
        float rise, fall;  // seconds
    };
    const Case cases[] = {{0, 0.1f, 0.2f}, {1, 0.05f, 0.3f}, {1, 0.f, 0.4f}, {0, 0.2f, 0.f}};
    const float rate = 1000.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lane " << c.lane << " rise " << c.rise << " fall " << c.fall);
        SpoolwickRig rig(rate);
        const auto& w = rig.wiring(c.lane);
        rig.fx->setParam(w.rise, c.rise);
        rig.fx->setParam(w.fall, c.fall);
        rig.press(w.run);
        ASSERT_GT(rig.runUntilNote(c.lane, 1000), 0);
        // Envelope from the boundary sample until it is back at 0 V.
        std::vector<float> trace{rig.fx->output(w.envelopeOutput)};
        while (trace.back() > 0.f && trace.size() < 1000) {
            rig.fx->run(1);
            trace.push_back(rig.fx->output(w.envelopeOutput));
        }
        const auto peak = std::find(trace.begin(), trace.end(), 10.f);
        ASSERT_NE(peak, trace.end());
        const int riseSamples = static_cast<int>(peak - trace.begin()) + 1;
        const int fallSamples = static_cast<int>(trace.end() - peak) - 1;
        EXPECT_NEAR(riseSamples, std::max(1.f, c.rise * rate), 1);
        EXPECT_NEAR(fallSamples, std::max(1.f, c.fall * rate), 1);
        if (riseSamples > 2) {
            EXPECT_NEAR(trace[riseSamples / 2 - 1], 5.f, 10.f / riseSamples);
        }
        if (fallSamples > 2) {
            EXPECT_NEAR(peak[fallSamples / 2], 5.f, 10.f / fallSamples);
        }
    }
}

TEST(Spoolwick, FullyClockwiseDynamicsHoldsEveryNoteForAboutOneCycle) {
    const float rate = 1000.f;
    SpoolwickRig rig(rate);
    rig.fx->setParam(Spoolwick::LANE_A_DYNAMICS_PARAM, 1.f);
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    // Length 3 at 120 BPM: a cycle is 1.5 s, so holds last 1.35 to 1.65 s.
    std::vector<float> holds;
    int atTop = 0;
    float heldPitch = 0.f;
    for (int n = 0; n < static_cast<int>(rate * 200.f); ++n) {
        rig.fx->run(1);
        const float env = rig.fx->output(Spoolwick::ENVELOPE_A_OUTPUT);
        if (env >= 10.f) {
            if (atTop == 0) heldPitch = rig.fx->output(Spoolwick::PITCH_A_OUTPUT);
            // Boundaries during the hold play nothing.
            ASSERT_EQ(rig.fx->output(Spoolwick::PITCH_A_OUTPUT), heldPitch);
            ++atTop;
        } else if (atTop > 0) {
            holds.push_back(atTop / rate);
            atTop = 0;
        }
    }
    ASSERT_GE(holds.size(), 40u);
    float lo = 10.f, hi = 0.f;
    for (float h : holds) {
        EXPECT_GE(h, 1.35f - 0.002f);
        EXPECT_LE(h, 1.65f + 0.002f);
        lo = std::min(lo, h);
        hi = std::max(hi, h);
    }
    EXPECT_LT(lo, 1.42f);
    EXPECT_GT(hi, 1.58f);
}

TEST(Spoolwick, FullyCounterClockwiseDynamicsDropsEveryNote) {
    SpoolwickRig rig(1000.f);
    rig.fx->setParam(Spoolwick::LANE_A_DYNAMICS_PARAM, -1.f);
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    int steps = 0;
    int lastIndex = rig.module().laneA.stepIndex;
    for (int n = 0; n < 10000; ++n) {
        rig.fx->run(1);
        ASSERT_EQ(rig.fx->output(Spoolwick::PITCH_A_OUTPUT), 0.f);
        ASSERT_EQ(rig.fx->output(Spoolwick::ENVELOPE_A_OUTPUT), 0.f);
        if (rig.module().laneA.stepIndex != lastIndex) {
            ++steps;
            lastIndex = rig.module().laneA.stepIndex;
            EXPECT_TRUE(rig.module().laneA.dropped);
        }
    }
    EXPECT_EQ(steps, 20);
}

// At half dynamics the held or dropped share of the decided notes is 0.5^3.
class SpoolwickHalfDynamicsTest : public ::testing::TestWithParam<float> {};

TEST_P(SpoolwickHalfDynamicsTest, HoldsOrDropsOneNoteInEight) {
    const float dynamics = GetParam();
    rack::random::seed(1234);
    SpoolwickRig rig(400.f);
    rig.fx->setParam(Spoolwick::LANE_A_BPM_PARAM, 240.f);
    rig.fx->setParam(Spoolwick::LANE_A_FALL_PARAM, 0.f);
    rig.fx->setParam(Spoolwick::LANE_A_DYNAMICS_PARAM, dynamics);
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    SpoolwickLane& lane = rig.module().laneA;
    int decisions = 0, special = 0;
    float previousEnv = 0.f;
    int lastIndex = lane.stepIndex;
    while (decisions < 4000) {
        rig.fx->run(1);
        const float env = rig.fx->output(Spoolwick::ENVELOPE_A_OUTPUT);
        const bool boundary = lane.stepIndex != lastIndex;
        lastIndex = lane.stepIndex;
        if (previousEnv <= 0.f && env > 0.f) {
            ++decisions;
            if (lane.holdTimer > 0.0) ++special;
        } else if (boundary && lane.dropped) {
            ++decisions;
            ++special;
        }
        previousEnv = env;
    }
    EXPECT_NEAR(special / static_cast<double>(decisions), 0.125, 0.025);
}

INSTANTIATE_TEST_SUITE_P(HalfWays, SpoolwickHalfDynamicsTest, ::testing::Values(-0.5f, 0.5f));

TEST(Spoolwick, StoppingSilencesAtOnceAndRestartShowsTheLastPitch) {
    SpoolwickRig rig;
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    ASSERT_GT(rig.runUntilNote(0, 30000), 0);
    const float played = rig.fx->output(Spoolwick::PITCH_A_OUTPUT);
    rig.fx->run(100);
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    EXPECT_EQ(rig.fx->output(Spoolwick::PITCH_A_OUTPUT), 0.f);
    EXPECT_EQ(rig.fx->output(Spoolwick::ENVELOPE_A_OUTPUT), 0.f);
    EXPECT_EQ(rig.fx->light(Spoolwick::LANE_A_RUNNING_LIGHT), 0.f);
    EXPECT_EQ(rig.module().laneA.stepIndex, 0);
    rig.fx->run(1000);
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    rig.fx->run(1000);
    EXPECT_EQ(rig.fx->output(Spoolwick::PITCH_A_OUTPUT), played);
    EXPECT_EQ(rig.fx->output(Spoolwick::ENVELOPE_A_OUTPUT), 0.f);
}

TEST(Spoolwick, RandomizeKeepsTheSoundingNoteAndFeedsTheNextOne) {
    SpoolwickRig rig;
    SpoolwickLane& lane = rig.module().laneA;
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    ASSERT_GT(rig.runUntilNote(0, 30000), 0);
    const float sounding = rig.fx->output(Spoolwick::PITCH_A_OUTPUT);
    std::vector<float> before(std::begin(lane.pitchTable), std::end(lane.pitchTable));
    rig.press(Spoolwick::LANE_A_RANDOMIZE_PARAM);
    EXPECT_EQ(rig.fx->output(Spoolwick::PITCH_A_OUTPUT), sounding);
    int changed = 0;
    for (int k = 0; k < SpoolwickLane::kTableSize; ++k) {
        changed += lane.pitchTable[k] != before[k];
        EXPECT_GE(lane.pitchTable[k], 0.f);
        EXPECT_LT(lane.pitchTable[k], 5.f);
    }
    EXPECT_GT(changed, 12);
    rig.fx->run(100);
    ASSERT_GT(rig.runUntilNote(0, 30000), 0);
    EXPECT_EQ(rig.fx->output(Spoolwick::PITCH_A_OUTPUT), lane.pitchTable[2]);
}

TEST(Spoolwick, ShorterLengthWrapsTheNextStepThroughTheModulo) {
    SpoolwickRig rig(1000.f);
    SpoolwickLane& lane = rig.module().laneA;
    rig.fx->setParam(Spoolwick::LANE_A_LENGTH_PARAM, 8.f);
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    while (lane.stepIndex != 6) rig.fx->run(1);
    rig.fx->setParam(Spoolwick::LANE_A_LENGTH_PARAM, 3.f);
    while (lane.stepIndex == 6) rig.fx->run(1);
    EXPECT_EQ(lane.stepIndex, 1);
}

TEST(Spoolwick, ClampsATempoOutsideTheKnobRange) {
    SpoolwickRig rig(1000.f);
    rig.fx->setParam(Spoolwick::LANE_A_FALL_PARAM, 0.f);
    rig.module().params[Spoolwick::LANE_A_BPM_PARAM].setValue(1000.f);
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    // 240 BPM at most: four notes a second.
    EXPECT_EQ(rig.countNotes(0, 10100), 40);
}

TEST(Spoolwick, AReloadedModuleStartsStoppedWithFreshTables) {
    SpoolwickRig rig;
    rig.press(Spoolwick::LANE_A_RUN_PARAM);
    rig.fx->setParam(Spoolwick::LANE_A_BPM_PARAM, 90.f);
    rig.fx->run(10);
    std::unique_ptr<ModuleFixture> restored = rig.fx->roundTrip();
    auto& copy = restored->as<Spoolwick>();
    EXPECT_FALSE(copy.laneA.running);
    EXPECT_FLOAT_EQ(restored->param(Spoolwick::LANE_A_BPM_PARAM), 90.f);
    int same = 0;
    for (int k = 0; k < SpoolwickLane::kTableSize; ++k)
        same += copy.laneA.pitchTable[k] == rig.module().laneA.pitchTable[k];
    EXPECT_LT(same, 4);
}
