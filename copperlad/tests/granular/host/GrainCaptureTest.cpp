#include "granular/host/EngineHost.hpp"
#include "granular/host/GrainCapture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using copperlad_rivor::BlockControls;
using copperlad_rivor::ControlSource;
using copperlad_rivor::EngineHost;
using copperlad_rivor::GrainCaptureShared;
using copperlad_rivor::GrainLiveFrame;

namespace {

// Steady grains (seed latched, density left of centre) or, for the delay lock, repeating taps.
struct Controls final : ControlSource {
    BlockControls fixed{};
    Controls() {
        fixed.parameters.time = {0.2f, 0.0f, 0.0f, false};
        fixed.parameters.size = {0.6f, 0.0f, 0.0f, false};
        fixed.parameters.shape = {0.5f, 0.0f, 0.0f, false};
        fixed.modulated = {0.2f, 0.0f};
        fixed.mix.dry_wet = 1.0f;
        fixed.seed_button = rivor::SEED_BUTTON_LOCKED;
    }
    void ReadControls(BlockControls* c) override { *c = fixed; }
};

struct Watched {
    std::unique_ptr<EngineHost> host = std::make_unique<EngineHost>();
    std::unique_ptr<GrainCaptureShared> record = std::make_unique<GrainCaptureShared>();
    Controls controls;
    explicit Watched(rivor::Processor::ModeLock lock) {
        EXPECT_TRUE(host->Init(lock, true, 48000.0f));
        host->SetInputs(true, true);
        host->grain_capture().shared = record.get();
        host->grain_capture().primed = false;
    }
    void run(int samples) {
        for (int i = 0; i < samples; ++i) {
            float x = 0.5f * static_cast<float>((i / 40) % 2 ? 1 : -1);
            host->Process({x, x, false, false}, &controls);
        }
    }
    GrainLiveFrame snapshot() const { return record->frame.Load(); }
};

}  // namespace

TEST(GrainCapture, PeakPairs) {
    struct Case {
        float lo, hi;
        int8_t low, high;
    };
    for (Case c : {Case{-1.0f, 1.0f, -127, 127}, Case{-2.0f, 3.0f, -127, 127}, Case{0.0f, 0.5f, 0, 64},
                   Case{-0.5f, -0.004f, -64, -1}}) {
        uint16_t pair = copperlad_rivor::PeakPair(c.lo, c.hi);
        EXPECT_EQ(copperlad_rivor::PeakLow(pair), c.low);
        EXPECT_EQ(copperlad_rivor::PeakHigh(pair), c.high);
    }
}

TEST(GrainCapture, NothingIsWrittenWhileNobodyWatches) {
    Watched w(rivor::Processor::MODE_LOCK_GRANULAR);
    w.run(48000);
    EXPECT_EQ(w.record->snapshotSeq.load(), 0u);
    EXPECT_EQ(w.record->eventCount.load(), 0u);
    EXPECT_EQ(w.record->overviewGeneration.load(), 0u);
}

TEST(GrainCapture, GrainModePublishesStartsSnapshotsAndTheOverview) {
    Watched w(rivor::Processor::MODE_LOCK_GRANULAR);
    w.run(12 * 1001);
    w.record->enabled.store(true);
    w.run(48000);
    EXPECT_EQ(w.record->overviewGeneration.load(), 1u);
    EXPECT_GT(w.record->eventCount.load(), 3u);
    uint32_t seq = w.record->snapshotSeq.load();
    EXPECT_EQ(seq % 2, 0u);
    GrainLiveFrame f = w.snapshot();
    EXPECT_EQ(f.tapMode, 0u);
    EXPECT_EQ(f.length, 192000);
    int sounding = 0;
    for (const auto& g : f.grains) {
        sounding += !g.idle;
        EXPECT_GE(g.position, 0);
        EXPECT_LT(g.position, 192000);
    }
    EXPECT_GT(sounding, 0);
    // The overview holds the square wave around the write position.
    int loud = 0;
    for (auto& o : w.record->overview) loud += copperlad_rivor::PeakHigh(o.load()) > 30;
    EXPECT_GT(loud, 0);
    // Pausing and enabling again starts over with a full reset.
    w.record->enabled.store(false);
    w.run(240);
    w.record->enabled.store(true);
    w.run(24);
    EXPECT_EQ(w.record->overviewGeneration.load(), 2u);
}

TEST(GrainCapture, DelayModePublishesTapsAndTheScope) {
    Watched w(rivor::Processor::MODE_LOCK_DELAY);
    w.controls.fixed.modulated = {0.5f, 0.0f};
    w.controls.fixed.seed_button = rivor::SEED_BUTTON_RELEASED;  // clocked by the initial quarter second
    w.run(12 * 1001);
    w.record->enabled.store(true);
    w.run(24000);
    EXPECT_EQ(w.record->scopeGeneration.load(), 1u);
    EXPECT_EQ(w.record->scopeSpan.load(), 24u);  // 192000 / 8192, rounded up
    EXPECT_EQ(w.record->scopeCount.load(), 8192u + 24000u / 24u - 1u);
    GrainLiveFrame f = w.snapshot();
    EXPECT_EQ(f.tapMode, 1u);
    int audible = 0;
    for (const auto& t : f.taps) audible += t.gain > 0.01f;
    EXPECT_GT(audible, 0);
    for (const auto& g : f.grains) {
        EXPECT_EQ(g.idle, 1u);
        EXPECT_EQ(g.position, f.head);
    }
}

// The writer on the audio thread and a display reading under the sequence lock at the same time:
// every accepted snapshot is whole.
TEST(GrainCapture, SnapshotsReadWhileWritingAreConsistent) {
    Watched w(rivor::Processor::MODE_LOCK_GRANULAR);
    w.run(12 * 1001);
    w.record->enabled.store(true);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        w.run(48000);
        done.store(true);
    });
    int accepted = 0;
    uint32_t lastEvents = 0;
    while (!done.load()) {
        uint32_t s = w.record->snapshotSeq.load();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (s == 0 || (s & 1)) continue;
        GrainLiveFrame f = w.record->frame.Load();
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (w.record->snapshotSeq.load() != s) continue;
        ++accepted;
        ASSERT_EQ(f.length, 192000);
        ASSERT_EQ(f.tapMode, 0u);
        for (const auto& g : f.grains) {
            ASSERT_GE(g.position, 0);
            ASSERT_LT(g.position, 192000);
        }
        uint32_t events = w.record->eventCount.load();
        ASSERT_GE(events, lastEvents);
        lastEvents = events;
    }
    writer.join();
    EXPECT_GT(accepted, 0);
}
