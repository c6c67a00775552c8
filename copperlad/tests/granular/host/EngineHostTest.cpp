#include "granular/host/EngineHost.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using copperlad_rivor::BlockControls;
using copperlad_rivor::ControlSource;
using copperlad_rivor::EngineHost;
using copperlad_rivor::HostFrameIn;
using copperlad_rivor::HostFrameOut;

namespace {

// Fixed controls: full wet delay with one clean echo, as Revvan at rest sends them.
struct Controls final : ControlSource {
    BlockControls fixed{};
    int calls = 0;
    bool clock_patched = false;
    Controls() {
        fixed.parameters.size = {0.5f, 0.0f, 0.0f, false};
        fixed.parameters.shape = {0.0f, 0.0f, 0.0f, false};
        fixed.modulated = {0.5f, 0.0f};
        fixed.mix.dry_wet = 0.0f;
    }
    void ReadControls(BlockControls* c) override {
        ++calls;
        *c = fixed;
        c->clock_patched = clock_patched;
    }
};

struct Host {
    std::unique_ptr<EngineHost> host = std::make_unique<EngineHost>();
    Controls controls;
    explicit Host(float rate = 48000.0f,
                  rivor::Processor::ModeLock lock = rivor::Processor::MODE_LOCK_DELAY) {
        EXPECT_TRUE(host->Init(lock, true, rate));
        host->SetInputs(true, true);
    }
    HostFrameOut step(float in, bool freeze = false, bool clock = false) {
        return host->Process(HostFrameIn{in, in, freeze, clock}, &controls);
    }
    // Runs until the clearing after a reconfiguration is over.
    void settle() {
        for (int i = 0; i < 48000 && host->clear_steps_left() + (host->mono() ? 1 : 0) > 0; ++i) step(0.0f);
    }
};

}  // namespace

TEST(EngineHost, WithoutInitItIsSilentAndReportsNoGain) {
    auto host = std::make_unique<EngineHost>();
    EXPECT_EQ(host->gain_db(), -120.0f);
    Controls controls;
    HostFrameOut out = host->Process({1.0f, 1.0f, false, false}, &controls);
    EXPECT_EQ(out.left, 0.0f);
    EXPECT_FALSE(out.gate);
    EXPECT_EQ(controls.calls, 0);
}

TEST(EngineHost, QualitySelectsRateAndBlock) {
    struct Case {
        copperlad_rivor::Quality quality;
        float rate;
        uint32_t block;
        uint32_t prime;
    };
    for (Case c : {Case{copperlad_rivor::QUALITY_BRIGHT_DIGITAL, 48000, 12, 12},
                   Case{copperlad_rivor::QUALITY_COLD_DIGITAL, 32000, 8, 14},
                   Case{copperlad_rivor::QUALITY_SUNNY_TAPE, 48000, 12, 12},
                   Case{copperlad_rivor::QUALITY_SCORCHED_CASSETTE, 24000, 6, 14}}) {
        Host h;
        EXPECT_EQ(h.host->gain_db(), 0.0f);
        h.host->SetQuality(c.quality);
        for (int i = 0; i < 200; ++i) h.step(0.0f);
        EXPECT_EQ(h.host->engine_rate(), c.rate);
        EXPECT_EQ(h.host->block_size(), c.block);
        EXPECT_EQ(h.host->prime_target(), c.prime);
    }
}

TEST(EngineHost, SilentForAThousandBlocksAfterEveryReconfiguration) {
    Host h;
    h.controls.fixed.mix.dry_wet = 0.0f;  // dry: the input comes straight back
    for (int i = 0; i < 12 * 1002; ++i) {
        HostFrameOut out = h.step(0.5f);
        if (h.host->clear_steps_left() > 1) {
            ASSERT_EQ(out.left, 0.0f) << i;
        }
    }
    // Inputs were patched after Init (mono to stereo): one reconfiguration, then the clearing.
    bool heard = false;
    for (int i = 0; i < 48000; ++i) heard |= h.step(0.5f).left != 0.0f;
    EXPECT_TRUE(heard);
    EXPECT_EQ(h.host->clear_progress(), 589826u);
}

TEST(EngineHost, BypassLatencyIsElevenSamples) {
    Host h;
    h.settle();
    h.controls.fixed.mix.dry_wet = 0.0f;
    for (int i = 0; i < 48000; ++i) h.step(0.0f);  // let gains and limiters settle on silence
    std::vector<float> out;
    for (int i = 0; i < 64; ++i) out.push_back(h.step(i == 20 ? 0.4f : 0.0f).left);
    size_t at = std::max_element(out.begin(), out.end()) - out.begin();
    EXPECT_EQ(at, 31u);
}

TEST(EngineHost, FreezeHeldAcrossAQualityChangePostponesIt) {
    Host h;
    h.settle();
    h.host->SetQuality(copperlad_rivor::QUALITY_SCORCHED_CASSETTE);
    for (int i = 0; i < 480; ++i) h.step(0.0f, true);
    EXPECT_EQ(h.host->active_quality(), copperlad_rivor::QUALITY_BRIGHT_DIGITAL);
    // A patch change during freeze still reconfigures at once, keeping the old quality.
    h.host->SetInputs(true, false);
    for (int i = 0; i < 24; ++i) h.step(0.0f, true);
    EXPECT_TRUE(h.host->mono());
    EXPECT_EQ(h.host->active_quality(), copperlad_rivor::QUALITY_BRIGHT_DIGITAL);
    for (int i = 0; i < 24; ++i) h.step(0.0f, false);
    EXPECT_EQ(h.host->active_quality(), copperlad_rivor::QUALITY_SCORCHED_CASSETTE);
}

TEST(EngineHost, ClearBufferEmptiesTheMemoryAndMarksItSilent) {
    Host h;
    h.settle();
    for (int i = 0; i < 4800; ++i) h.step(0.5f);
    EXPECT_FALSE(h.host->buffer_silent());
    h.host->RequestClear();
    for (int i = 0; i < 12; ++i) h.step(0.0f);
    EXPECT_TRUE(h.host->buffer_silent());
    const uint8_t* m = h.host->memory();
    EXPECT_TRUE(std::all_of(m, m + 4 * 4800, [](uint8_t b) { return b == 0; }));
}

TEST(EngineHost, NonFiniteInputBecomesSilenceNotAPoisonedHistory) {
    Host h(44100.0f);
    h.settle();
    h.controls.fixed.mix.dry_wet = 0.0f;
    for (int i = 0; i < 100; ++i) h.host->Process({NAN, INFINITY, false, false}, &h.controls);
    HostFrameOut out{};
    for (int i = 0; i < 4410; ++i) out = h.step(0.25f);
    EXPECT_TRUE(std::isfinite(out.left));
    EXPECT_GT(out.left, 0.1f);
}

TEST(EngineHost, SetHostRateToTheSameRateLeavesTheStreams) {
    Host h;
    h.settle();
    for (int i = 0; i < 100; ++i) h.step(0.3f);
    h.host->SetHostRate(48000.0f);
    EXPECT_NE(h.step(0.3f).left, 0.0f);
    h.host->SetHostRate(44100.0f);
    EXPECT_EQ(h.step(0.3f).left, 0.0f);  // new streams: silent until primed again
    EXPECT_EQ(h.host->prime_target(), 14u);
}

TEST(EngineHostClock, AClockEdgeReachesTheEngineTenBlocksLater) {
    Host h;
    h.controls.clock_patched = true;
    h.controls.fixed.seed_button = rivor::SEED_BUTTON_RELEASED;
    h.settle();
    // Align to a block boundary: the next host sample starts a block.
    while (h.host->processor()->delay_controller.clock.counter % 12 != 0) h.step(0.0f);
    for (int i = 0; i < 120; ++i) h.step(0.0f);
    int32_t before = h.host->processor()->delay_controller.clock.counter;
    for (int i = 0; i < 12 * 9; ++i) h.step(0.0f, false, true);
    // Nine blocks on, the edge has not arrived: the clock still counts from before.
    EXPECT_GT(h.host->processor()->delay_controller.clock.counter, before);
    for (int i = 0; i < 12 * 2; ++i) h.step(0.0f, false, true);
    EXPECT_LT(h.host->processor()->delay_controller.clock.counter, 24);
}
