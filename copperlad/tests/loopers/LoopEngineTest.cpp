#include "loopers/LoopEngine.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

using Outs = std::array<LoopEngine::HeadOut, LoopEngine::kMaxHeads>;

class LoopEngineTest : public ::testing::Test {
  protected:
    std::unique_ptr<LoopEngine> e = std::make_unique<LoopEngine>();
    Outs outs;

    void SetUp() override { ASSERT_EQ(e->reset(48000.f, 1.f), LoopEngine::ResetResult::Ok); }

    // Records `frames` frames of a ramp 0, 1, 2, ... (scaled) as the first pass.
    void recordRamp(uint32_t frames, bool keepOverdubbing = false) {
        e->toggleRecord(false);
        for (uint32_t i = 0; i < frames; ++i) e->process(i * 1e-3f, -(i * 1e-3f), outs);
        e->toggleRecord(keepOverdubbing);
    }
};

TEST_F(LoopEngineTest, FullBufferClosesTheLoopAndStopsRecording) {
    e->toggleRecord(true);
    for (uint32_t i = 0; i < 48000; ++i) e->process(0.1f, 0.2f, outs);
    EXPECT_EQ(e->loopLength(), 48000u);
    EXPECT_FALSE(e->recording());
    EXPECT_EQ(e->displaySnapshot().loopLength, 48000u);
}

TEST_F(LoopEngineTest, AnEngineWithoutRoomRefusesToRecord) {
    ASSERT_EQ(e->reset(48000.f, 0.f), LoopEngine::ResetResult::Ok);
    EXPECT_EQ(e->capacityFrames(), 0u);
    e->toggleRecord(false);
    EXPECT_FALSE(e->recording());
    for (int i = 0; i < 10; ++i) e->process(1.f, 1.f, outs);
    EXPECT_EQ(e->loopLength(), 0u);
}

TEST_F(LoopEngineTest, ResetRefusesImpossibleLengthsAndKeepsItsBuffers) {
    EXPECT_EQ(e->reset(48000.f, 1e6f), LoopEngine::ResetResult::TooLong);
    EXPECT_EQ(e->bufferL.size(), 48000u);
    EXPECT_EQ(e->capacityFrames(), 48000u);
}

TEST_F(LoopEngineTest, PlaysBackWhatWasRecorded) {
    e->setCrossfade(false);
    recordRamp(1000);
    ASSERT_EQ(e->loopLength(), 1000u);
    for (int i = 0; i < 2000; ++i) {
        e->process(0.f, 0.f, outs);
        ASSERT_NEAR(outs[0].left, (i % 1000) * 1e-3f, 1e-5) << i;
        ASSERT_NEAR(outs[0].right, -(i % 1000) * 1e-3f, 1e-5) << i;
    }
}

TEST_F(LoopEngineTest, WindowCases) {
    recordRamp(1000);
    LoopEngine::PlayHead h;
    double start, length;
    e->setGrid(8);
    h.size = 0.3f;
    h.position = 0.5f;
    e->windowBoundsUncached(h, 0.f, start, length);
    EXPECT_EQ(length, 250.0);
    EXPECT_EQ(start, 375.0);

    e->setGrid(1);
    EXPECT_EQ(e->grid(), 0);
    h.size = 0.001f;
    e->windowBoundsUncached(h, 0.f, start, length);
    EXPECT_EQ(length, 48.0);  // 1 ms at 48 kHz
    h.position = 1.f;
    h.size = 0.5f;
    e->windowBoundsUncached(h, 0.f, start, length);
    EXPECT_EQ(start, 500.0);
    EXPECT_EQ(start + length, 1000.0);

    e->clear();
    recordRamp(20);
    h.size = 0.01f;
    e->windowBoundsUncached(h, 0.f, start, length);
    EXPECT_EQ(length, 20.0);  // shorter than 1 ms: plays whole
}

TEST_F(LoopEngineTest, ReverseRestartAndJumpLandOnTheLastFrame) {
    recordRamp(1000);
    e->setSpeed(0, -1.f);
    e->restartHead(0);
    EXPECT_EQ(e->head(0).phase, 999.0);
    e->setSpeed(0, 1.f);
    e->jumpHead(0, 1.f);
    EXPECT_EQ(e->head(0).phase, 999.0);
    e->jumpHead(0, -3.f);
    EXPECT_EQ(e->head(0).phase, 0.0);
}

TEST_F(LoopEngineTest, OneShotHeadsRestAtTheirEdge) {
    recordRamp(1000);
    for (float speed : {1.f, -1.f}) {
        e->setOneShot(0, true);
        EXPECT_FALSE(e->head(0).running);
        e->setSpeed(0, speed);
        e->triggerOneShot(0);
        EXPECT_TRUE(e->head(0).running);
        for (int i = 0; i < 1100; ++i) e->process(0.f, 0.f, outs);
        EXPECT_FALSE(e->head(0).running);
        EXPECT_EQ(e->head(0).phase, speed > 0.f ? 999.0 : 0.0);
        EXPECT_EQ(outs[0].left, 0.f);
        e->setOneShot(0, false);
    }
}

TEST_F(LoopEngineTest, OverdubFadesAndASecondActionCancelsTheStop) {
    recordRamp(1000);
    e->toggleRecord(false);
    ASSERT_TRUE(e->recording());
    EXPECT_EQ(e->recordGain(), 0.f);
    for (int i = 0; i < 300; ++i) e->process(0.f, 0.f, outs);
    EXPECT_EQ(e->recordGain(), 1.f);
    e->toggleRecord(false);
    EXPECT_TRUE(e->stopPending());
    for (int i = 0; i < 10; ++i) e->process(0.f, 0.f, outs);
    e->toggleRecord(false);
    EXPECT_FALSE(e->stopPending());
    for (int i = 0; i < 300; ++i) e->process(0.f, 0.f, outs);
    EXPECT_TRUE(e->recording());
    EXPECT_EQ(e->recordGain(), 1.f);
}

TEST_F(LoopEngineTest, WriteModes) {
    struct Case {
        LoopEngine::WriteMode mode;
        float expected;  // old 1, input 0.5, full gain
    };
    for (const Case& c : {Case{LoopEngine::WriteMode::Add, 1.5f}, Case{LoopEngine::WriteMode::Replace, 0.5f},
                          Case{LoopEngine::WriteMode::Layer, 1.4f}}) {
        ASSERT_EQ(e->reset(48000.f, 1.f), LoopEngine::ResetResult::Ok);
        e->setCrossfade(false);
        e->updateRateScalars(50.f);  // no fade-in frames at this rate: the overdub starts at full gain
        e->toggleRecord(false);
        for (int i = 0; i < 100; ++i) e->process(1.f, 1.f, outs);
        e->toggleRecord(false);
        e->changeWriteMode(c.mode);
        e->toggleRecord(false);
        e->process(0.5f, 0.5f, outs);
        EXPECT_NEAR(e->bufferL[0], c.expected, 1e-6) << static_cast<int>(c.mode);
    }
}

TEST_F(LoopEngineTest, RateChangeKeepsALoop) {
    recordRamp(1000);
    e->setSampleRate(44100.f);
    EXPECT_EQ(e->loopLength(), 1000u);
    EXPECT_EQ(e->sampleRate(), 44100.f);
    e->clear();
    e->setSampleRate(96000.f);
    EXPECT_EQ(e->capacityFrames(), 96000u);  // an empty engine reallocates
}

TEST_F(LoopEngineTest, JitterZeroKeepsWindowsFixedAndChangesOnlyLimitThePending) {
    recordRamp(1000);
    e->setSize(0, 0.2f);
    for (int i = 0; i < 1000; ++i) e->process(0.f, 0.f, outs);
    EXPECT_EQ(e->head(0).jitterOffset, 0.f);
    e->setJitter(0, 1.f);
    const float next = e->head(0).jitterNext;
    EXPECT_LE(std::fabs(next), 0.5f);
    e->setJitter(0, 0.1f);
    EXPECT_EQ(e->head(0).jitterOffset, 0.f);
    EXPECT_LE(std::fabs(e->head(0).jitterNext), 0.05f);
}

TEST_F(LoopEngineTest, NonFiniteInputRecordsSilence) {
    e->toggleRecord(false);
    e->process(NAN, INFINITY, outs);
    EXPECT_EQ(e->bufferL[0], 0.f);
    EXPECT_EQ(e->bufferR[0], 0.f);
}

}  // namespace
