#include "MSEGModulationHelper.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Brevo::MSEG::EvaluatorState;

MSEGStorage ramp(float duration, uint8_t type, float cpv = 0.f) {
    MSEGStorage ms;
    ms.editMode = 0;
    ms.loopMode = 1;
    ms.n_activeSegments = 1;
    ms.segments[0].duration = duration;
    ms.segments[0].v0 = -1.f;
    ms.segments[0].nv1 = 1.f;
    ms.segments[0].type = type;
    ms.segments[0].cpv = cpv;
    ms.endpointMode = 2;
    Brevo::MSEG::rebuildCache(&ms);
    return ms;
}

TEST(MSEG, NoSegmentsGivesTheDeform) {
    MSEGStorage ms;
    EvaluatorState es(1);
    EXPECT_EQ(Brevo::MSEG::valueAt(0, 0.3f, 0.42f, &ms, &es, false), 0.42f);
}

TEST(MSEG, CurvedRampWithZeroControlIsStraightAndOneShotHoldsItsEnd) {
    MSEGStorage ms = ramp(2.f, MSEGStorage::CURVED_RAMP, 0.f);
    EvaluatorState es(1);
    EXPECT_NEAR(Brevo::MSEG::valueAt(0, 0.5f, 0.f, &ms, &es, false), -0.5f, 1e-5);
    EXPECT_NEAR(Brevo::MSEG::valueAt(1, 0.0f, 0.f, &ms, &es, false), 0.f, 1e-5);
    EXPECT_EQ(Brevo::MSEG::valueAt(5, 0.0f, 0.f, &ms, &es, false), 1.f);
    MSEGStorage fast = ramp(1.f, MSEGStorage::CURVED_RAMP, 0.95f);
    EXPECT_GT(Brevo::MSEG::valueAt(0, 0.1f, 0.f, &fast, &es, false), 0.f);
}

TEST(MSEG, LfoModeForcesALengthOfOne) {
    MSEGStorage ms;
    ms.editMode = 1;
    ms.n_activeSegments = 3;
    for (int i = 0; i < 3; ++i) ms.segments[i].duration = 0.3f;
    Brevo::MSEG::rebuildCache(&ms);
    EXPECT_EQ(ms.totalDuration, 1.f);
    EXPECT_EQ(ms.segmentEnd[2], 1.f);
    EXPECT_FLOAT_EQ(ms.segments[2].duration, 0.3f);
}

TEST(MSEG, RebuildRepairsValuesAndLoopPoints) {
    MSEGStorage ms;
    ms.n_activeSegments = 2;
    ms.loopStart = 5;
    ms.loopEnd = 2;
    ms.segments[0].duration = NAN;
    ms.segments[0].v0 = INFINITY;
    ms.segments[1].duration = 1.f;
    ms.segments[1].cpv = 7.f;
    ms.segments[1].cpduration = NAN;
    Brevo::MSEG::rebuildCache(&ms);
    EXPECT_EQ(ms.loopStart, -1);
    EXPECT_EQ(ms.loopEnd, -1);
    ms.loopStart = -7;
    ms.loopEnd = -3;
    Brevo::MSEG::rebuildCache(&ms);
    EXPECT_EQ(ms.loopStart, -1);
    EXPECT_EQ(ms.loopEnd, -1);
    EXPECT_FLOAT_EQ(ms.segments[0].duration, 0.1f);
    EXPECT_EQ(ms.segments[0].v0, 0.f);
    EXPECT_EQ(ms.segments[1].cpv, 1.f);
    EXPECT_FLOAT_EQ(ms.segments[1].cpduration, 0.6f);
    EXPECT_FLOAT_EQ(ms.totalDuration, 1.1f);
}

// The release latches the last output and the tail continues from it. The sustain loop here is
// flat (0.5 to 0.5), and a flat ramp's value is not counted as the last output: the tail starts
// from the last value a shaped segment gave.
TEST(MSEG, GatedLoopReleasesIntoTheTailFromTheLastShapedOutput) {
    MSEGStorage ms;
    Brevo::MSEG::createInitVoiceMSEG(&ms);
    for (const float before : {0.99f, 1.75f}) {  // in the attack; in the decay towards the loop
        EvaluatorState es(7);
        const float shaped =
            Brevo::MSEG::valueAt(static_cast<int>(before), before - std::floor(before), 0.f, &ms, &es, false);
        // Segment 2 loops (0.5 held) while the gate is on.
        for (int cycle = 2; cycle < 6; ++cycle)
            EXPECT_NEAR(Brevo::MSEG::valueAt(cycle, 0.5f, 0.f, &ms, &es, false), 0.5f, 1e-5);
        es.released = true;
        const float atRelease = Brevo::MSEG::valueAt(6, 0.25f, 0.f, &ms, &es, false);
        EXPECT_EQ(atRelease, shaped) << before;
        const float later = Brevo::MSEG::valueAt(6, 0.75f, 0.f, &ms, &es, false);
        EXPECT_LT(later, atRelease);
        EXPECT_GT(later, 0.f);
        EXPECT_EQ(Brevo::MSEG::valueAt(8, 0.0f, 0.f, &ms, &es, false), 0.f);
    }
}

TEST(MSEG, GatedTailAfterTheLastSegmentDoesNotReadPastIt) {
    MSEGStorage ms;
    Brevo::MSEG::createInitVoiceMSEG(&ms);
    ms.loopStart = 3;
    ms.loopEnd = 3;
    ms.segments[4].v0 = 0.9f;  // an inactive record that must not be heard
    ms.segments[4].duration = 5.f;
    Brevo::MSEG::rebuildCache(&ms);
    EvaluatorState es(7);
    Brevo::MSEG::valueAt(3, 0.5f, 0.f, &ms, &es, false);
    es.released = true;
    EXPECT_EQ(Brevo::MSEG::valueAt(3, 0.6f, 0.f, &ms, &es, false), ms.segments[3].nv1);
    EXPECT_EQ(Brevo::MSEG::valueAt(4, 0.6f, 0.f, &ms, &es, false), ms.segments[3].nv1);
}

TEST(MSEG, ZeroLengthLoopsAndTotalsDoNotDivideByZero) {
    MSEGStorage ms;
    ms.editMode = 0;
    ms.loopMode = 2;
    ms.n_activeSegments = 2;
    ms.segments[0].duration = 0.f;
    ms.segments[1].duration = 0.f;
    Brevo::MSEG::rebuildCache(&ms);
    EvaluatorState es(1);
    float v = Brevo::MSEG::valueAt(3, 0.5f, 0.f, &ms, &es, false);
    EXPECT_TRUE(std::isfinite(v));
    ms.loopMode = 3;
    ms.loopStart = 1;
    ms.loopEnd = 1;
    Brevo::MSEG::rebuildCache(&ms);
    EXPECT_TRUE(std::isfinite(Brevo::MSEG::valueAt(3, 0.5f, 0.f, &ms, &es, false)));
    // A loop far shorter than the time reached: more whole loops than an int holds.
    ms.loopMode = 2;
    ms.loopStart = ms.loopEnd = -1;
    ms.segments[0].duration = 1e-9f;
    ms.segments[1].duration = 1e-9f;
    Brevo::MSEG::rebuildCache(&ms);
    EvaluatorState fresh(1);
    EXPECT_TRUE(std::isfinite(Brevo::MSEG::valueAt(2000000000, 0.5f, 0.f, &ms, &fresh, false)));
}

TEST(MSEG, LoopEndBeforeLoopStartHoldsTheLoopEndSegment) {
    MSEGStorage ms;
    Brevo::MSEG::createInitVoiceMSEG(&ms);
    ms.loopMode = 2;
    ms.loopStart = 2;
    ms.loopEnd = 1;
    Brevo::MSEG::rebuildCache(&ms);
    EvaluatorState es(1);
    float t;
    EXPECT_EQ(Brevo::MSEG::timeToSegment(&ms, 7.0, false, t), 1);
    EXPECT_FLOAT_EQ(t, 1.f);
}

TEST(MSEG, CycleShapesAtTheirCountEnds) {
    // cpv -1 gives no extra cycles: half a sine from v0 to nv1, one saw.
    MSEGStorage ms = ramp(1.f, MSEGStorage::SINE, -1.f);
    EvaluatorState es(1);
    EXPECT_NEAR(Brevo::MSEG::valueAt(0, 0.0f, 0.f, &ms, &es, false), -1.f, 1e-5);
    EXPECT_NEAR(Brevo::MSEG::valueAt(0, 0.5f, 0.f, &ms, &es, false), 0.f, 1e-5);
    MSEGStorage stairs = ramp(1.f, MSEGStorage::STAIRS, -1.f);
    EXPECT_NEAR(Brevo::MSEG::valueAt(0, 0.25f, 0.f, &stairs, &es, false), -1.f, 1e-5);
    EXPECT_NEAR(Brevo::MSEG::valueAt(0, 0.75f, 0.f, &stairs, &es, false), 1.f, 1e-5);
}

TEST(MSEG, QuadraticBezierWithCentredControlStillEvaluates) {
    MSEGStorage ms = ramp(1.f, MSEGStorage::QUAD_BEZIER, 0.f);
    ms.segments[0].cpduration = 0.5f;
    EvaluatorState es(1);
    float v = Brevo::MSEG::valueAt(0, 0.5f, 0.f, &ms, &es, false);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, 0.f, 0.01f);
}

TEST(MSEG, RandomWalksRepeatWithTheSameSeedAndQuantiseWithNegativeControl) {
    MSEGStorage ms = ramp(1.f, MSEGStorage::BROWNIAN, -0.5f);
    ms.segments[0].cpduration = 0.5f;
    EvaluatorState a(2112), b(2112);
    const int g = static_cast<int>(std::floor(24.f * 0.5f) + 1.f);
    for (float p = 0.05f; p < 1.f; p += 0.1f) {
        float va = Brevo::MSEG::valueAt(0, p, 0.f, &ms, &a, false);
        float vb = Brevo::MSEG::valueAt(0, p, 0.f, &ms, &b, false);
        EXPECT_EQ(va, vb);
        EXPECT_NEAR(va * g, std::round(va * g), 1e-4);
    }
}

TEST(MSEG, DefaultSceneShapeIsATriangleCycle) {
    MSEGStorage ms;
    Brevo::MSEG::createInitSceneMSEG(&ms);
    EvaluatorState es(1);
    EXPECT_NEAR(Brevo::MSEG::valueAt(0, 0.25f, 0.f, &ms, &es, false), 1.f, 1e-5);
    EXPECT_NEAR(Brevo::MSEG::valueAt(3, 0.75f, 0.f, &ms, &es, false), -1.f, 1e-5);
    EXPECT_TRUE(ms.segments[1].invertDeform);
}

}  // namespace
