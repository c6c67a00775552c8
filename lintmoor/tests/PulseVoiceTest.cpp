#include "tarnwail/PulseVoice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace lintmoor;

namespace {

// Band-limiting corrections last 8 samples; beyond that the output is the naive level exactly.
constexpr int SETTLE = 8;

std::vector<float> run(PulseVoice& voice, float d, int samples) {
    std::vector<float> out;
    for (int i = 0; i < samples; ++i) out.push_back(voice.step(d));
    return out;
}

// Naive level of a pulse of this width at this phase.
float naive(float width, float phase) {
    const float h = width / 2.f;
    return (phase < h || phase >= 1.f - h) ? 1.f : -1.f;
}

}  // namespace

TEST(PulseVoice, SettlesToTheNaivePulseBetweenEdges) {
    for (float width : {0.5f, 0.25f, 0.125f}) {
        PulseVoice voice;
        voice.width = voice.pendingWidth = width;
        const float d = 1.f / 200.f;
        const std::vector<float> out = run(voice, d, 400);
        for (int i = 0; i < 400; ++i) {
            const float phaseAtEnd = std::fmod(float(i + 1) * d, 1.f);
            // Skip samples within reach of an edge.
            const float edges[] = {width / 2.f, 1.f - width / 2.f, 1.f};
            bool nearEdge = false;
            for (float e : edges) {
                const float sinceEdge = (phaseAtEnd - e) / d;
                const float wrapped = sinceEdge < -100.f ? sinceEdge + 200.f : sinceEdge;
                nearEdge = nearEdge || (wrapped > -1.f && wrapped < SETTLE + 1);
            }
            if (!nearEdge) {
                EXPECT_NEAR(out[size_t(i)], naive(width, phaseAtEnd), 1e-6)
                    << "width " << width << " sample " << i;
            }
        }
    }
}

TEST(PulseVoice, EdgesAreSmoothAndKeepTheirArea) {
    PulseVoice voice;
    const float d = 1.f / 100.3f;
    const std::vector<float> out = run(voice, d, 40);
    // The fall from +1 to -1 at phase 0.25 happens inside sample 25 (0-based); the band-limited
    // version passes through intermediate values instead of jumping.
    int intermediate = 0;
    for (int i = 20; i < 35; ++i) intermediate += std::fabs(out[size_t(i)]) < 0.95f;
    EXPECT_GE(intermediate, 2);
    // A minimum-phase step starts late and overshoots: the output before the edge stays high.
    EXPECT_NEAR(out[24], 1.f, 1e-3);
    EXPECT_GT(out[30], -1.1f);
    EXPECT_LT(out[30], -0.9f);
}

TEST(PulseVoice, GateOffFinishesTheCycleThenStaysLow) {
    PulseVoice voice;
    const float d = 1.f / 100.f;
    run(voice, d, 30);  // past the fall at phase 0.25
    voice.pendingGate = false;
    const std::vector<float> rest = run(voice, d, 200);
    // Still rises at phase 0.75 (sample 75) ...
    EXPECT_NEAR(rest[size_t(75 - 30 + SETTLE + 5)], 1.f, 1e-6);
    // ... then one -2 step at the end of the cycle, and silence at -1 after it.
    for (size_t i = size_t(100 - 30 + SETTLE); i < rest.size(); ++i) EXPECT_NEAR(rest[i], -1.f, 1e-6) << i;
    EXPECT_FALSE(voice.gate);

    // Turned back on, the next cycle starts with a +2 step at its start.
    voice.pendingGate = true;
    const std::vector<float> on = run(voice, d, 120);
    const size_t cycleStart = size_t(100 - (230 % 100));  // samples until the next cycle start
    EXPECT_NEAR(on[cycleStart - 2], -1.f, 1e-6);
    EXPECT_NEAR(on[cycleStart + SETTLE + 2], 1.f, 1e-6);
}

TEST(PulseVoice, WidthChangesAtTheNextCycleStart) {
    PulseVoice voice;
    const float d = 1.f / 100.f;
    run(voice, d, 10);
    voice.pendingWidth = 0.125f;
    const std::vector<float> out = run(voice, d, 110);
    // Rest of the current cycle: still width 0.5, so low at phase 0.5 and high again at 0.8.
    EXPECT_NEAR(out[size_t(50 - 10)], -1.f, 1e-6);
    EXPECT_NEAR(out[size_t(90 - 10)], 1.f, 1e-6);
    // Next cycle: width 0.125, so low from phase 0.0625; at phase 0.2 (sample 120) it is low.
    EXPECT_EQ(voice.width, 0.125f);
    EXPECT_NEAR(out[size_t(120 - 10 - 1)], -1.f, 1e-6);
}

TEST(PulseVoice, ReportsWhenItPassesTheMiddleOfTheCycle) {
    PulseVoice voice;
    const float d = 0.3f;
    voice.step(d);
    EXPECT_EQ(voice.syncTime, -1.f);  // phase 0 -> 0.3
    voice.step(d);                    // phase 0.3 -> 0.6, passing 0.5 two thirds into the sample
    EXPECT_NEAR(voice.syncTime, 2.f / 3.f, 1e-6);
}

TEST(PulseVoice, SyncRestartsTheCycleWithAStepOnlyFromTheLowPart) {
    const float d = 0.05f;
    {
        PulseVoice low;  // phase 0.4: low part of a width-0.5 pulse
        low.phase = 0.4f;
        low.step(d, 0.5f);
        EXPECT_NEAR(low.phase, d * 0.5f, 1e-6);
        // The +2 step from -1 to +1 leaves a correction still pending after this sample.
        float pending = 0.f;
        for (float c : low.blep.correction) pending += std::fabs(c);
        EXPECT_GT(pending, 0.1f);
    }
    {
        PulseVoice high;  // phase 0.8: high part, so the restart makes no step
        high.phase = 0.8f;
        high.step(d, 0.5f);
        EXPECT_NEAR(high.phase, d * 0.5f, 1e-6);
        for (float c : high.blep.correction) EXPECT_EQ(c, 0.f);
    }
}

TEST(PulseVoice, SyncLatchesPendingWidthAndGate) {
    PulseVoice voice;
    voice.phase = 0.6f;
    voice.pendingWidth = 0.25f;
    voice.step(0.01f, 0.2f);
    EXPECT_EQ(voice.width, 0.25f);
}

TEST(PulseVoice, AtMostSixteenEventsPerSample) {
    // At 4.5 cycles per sample a width-0.5 pulse has 4 events per cycle: the 16th ends the fourth
    // cycle at phase 0, and the remaining half cycle of the sample is dropped.
    PulseVoice voice;
    voice.step(4.5f);
    EXPECT_EQ(voice.phase, 0.f);
}

// Each event of one sample puts its step into the band-limiting buffer at the time the phase
// reaches the threshold: falls at h, rises at 1 - h, the cycle end (where pending width and gate
// are taken up) and a sync restart.
TEST(PulseVoice, StepsLandAtTheirThresholdTimes) {
    struct Case {
        const char* what;
        float phase, width;
        bool gate;
        float pendingWidth;
        bool pendingGate;
        float d, sync;
        std::vector<std::pair<float, float>> steps;  // (time in the sample, jump)
        float endPhase, level;
    };
    const Case cases[] = {
        {"fall at h", 0.f, 0.5f, true, 0.5f, true, 0.4f, -1.f, {{0.625f, -2.f}}, 0.4f, -1.f},
        {"rise, then the cycle ends with the gate turned off",
         0.5f,
         0.5f,
         true,
         0.5f,
         false,
         0.5f,
         -1.f,
         {{0.5f, 2.f}, {1.f, -2.f}},
         0.f,
         -1.f},
        {"cycle end with the gate turned on",
         0.875f,
         0.5f,
         false,
         0.5f,
         true,
         0.25f,
         -1.f,
         {{0.5f, 2.f}},
         0.125f,
         1.f},
        {"the pending width waits for the cycle end",
         0.f,
         0.5f,
         true,
         0.125f,
         true,
         0.25f,
         -1.f,
         {{1.f, -2.f}},
         0.25f,
         -1.f},
        {"gate off: no steps inside the cycle", 0.f, 0.5f, false, 0.5f, false, 0.4f, -1.f, {}, 0.4f, -1.f},
        {"sync from the low part", 0.5f, 0.5f, true, 0.5f, true, 0.125f, 0.5f, {{0.5f, 2.f}}, 0.0625f, 1.f},
        {"sync from the high part", 0.875f, 0.5f, true, 0.5f, true, 0.0625f, 0.5f, {}, 0.03125f, 1.f},
        {"sync before a fall that would come later",
         0.125f,
         0.5f,
         true,
         0.5f,
         true,
         0.25f,
         0.25f,
         {},
         0.1875f,
         1.f},
    };
    for (const Case& c : cases) {
        PulseVoice voice;
        voice.phase = c.phase;
        voice.width = c.width;
        voice.gate = c.gate;
        voice.pendingWidth = c.pendingWidth;
        voice.pendingGate = c.pendingGate;
        const float out = voice.step(c.d, c.sync);

        MinBlepBuffer reference;
        for (const auto& [time, jump] : c.steps) reference.insert(MinBlepBuffer::positionOf(time), jump);
        EXPECT_FLOAT_EQ(out, reference.read() + c.level) << c.what;
        for (int j = 1; j < MinBlepBuffer::LENGTH; ++j)
            EXPECT_FLOAT_EQ(voice.blep.read(), reference.read()) << c.what << ", sample " << j;
        EXPECT_FLOAT_EQ(voice.phase, c.endPhase) << c.what;
    }
}
