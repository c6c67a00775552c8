#include "granular/engine/Processor.hpp"
#include "common/Random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using rivor::Frame;
using rivor::Processor;

namespace {

// A processor on the engine host's memory plan: three blocks and a reverb buffer.
struct Engine {
    std::vector<uint8_t> memory = std::vector<uint8_t>(786432, 0x5A);
    std::vector<uint16_t> reverb = std::vector<uint16_t>(32768, 7);
    uint8_t* blocks[3] = {memory.data(), memory.data() + 262144, memory.data() + 524288};
    std::unique_ptr<Processor> p = std::make_unique<Processor>();
    rivor::Parameters parameters;
    rivor::ModulatedParameter modulated{0.5f, 0.0f};
    Processor::MixParameters mix;

    Engine(uint8_t lock, Processor::Media media = Processor::MEDIA_16_BIT_48K, bool mono = false) {
        copperlad_dsputil::Random::Seed(33);
        p->Init(blocks, reverb.data());
        p->mode_lock = lock;
        p->Configure(media, mono, false);
        parameters.time = {0.0f, 0.0f, 0.0f, false};
        parameters.size = {0.5f, 0.0f, 0.0f, false};
        parameters.shape = {0.0f, 0.0f, 0.0f, false};
        parameters.pitch = {0.0f, 0.0f, 0.0f, false};
    }

    std::vector<Frame<float>> run(const std::vector<Frame<float>>& in, size_t block,
                                  rivor::SeedButtonState seed = rivor::SEED_BUTTON_RELEASED,
                                  const uint8_t* gates = nullptr) {
        std::vector<Frame<float>> out(in.size());
        std::vector<bool> freeze_storage(block, false);
        bool freeze[64] = {};
        for (size_t done = 0; done < in.size(); done += block) {
            size_t n = std::min(block, in.size() - done);
            p->Process(seed, gates ? gates + done : nullptr, freeze, modulated, parameters, mix,
                       in.data() + done, out.data() + done, n);
        }
        return out;
    }
};

}  // namespace

TEST(Processor, InitLeavesSixteenBitSilenceAndTheStartingState) {
    Engine e(Processor::MODE_LOCK_NONE);
    EXPECT_TRUE(std::all_of(e.memory.begin(), e.memory.begin() + 260096, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(e.reverb.begin(), e.reverb.end(), [](uint16_t w) { return w == 0; }));
    EXPECT_EQ(e.p->mode_crossfade, -1.5f);
    EXPECT_TRUE(e.p->reverb_enabled);
}

TEST(Processor, ConfigureSetsTheMaximumDelayAndLimiters) {
    struct Case {
        Processor::Media media;
        bool mono;
        int32_t max_delay;
        float rate;
    };
    for (Case c : {Case{Processor::MEDIA_8_BIT_24K, true, 768000, 24000.0f},
                   Case{Processor::MEDIA_12_BIT_48K_HALF_RATE, false, 512000, 48000.0f},
                   Case{Processor::MEDIA_12_BIT_48K_HALF_RATE, true, 1024000, 48000.0f},
                   Case{Processor::MEDIA_12_BIT_32K, true, 512000, 32000.0f},
                   Case{Processor::MEDIA_16_BIT_48K, false, 192000, 48000.0f}}) {
        Engine e(Processor::MODE_LOCK_DELAY, c.media, c.mono);
        EXPECT_EQ(e.p->max_delay(), c.max_delay);
        EXPECT_FLOAT_EQ(e.p->limiters[0].release, 0.25f / c.rate);
        EXPECT_FLOAT_EQ(e.p->limiters[1].release, (1.0f / 6.0f) / c.rate);
    }
}

TEST(Processor, DryWetGainTargets) {
    struct Case {
        float dry_wet, dry, wet;
    };
    for (Case c : {Case{0.0f, 0.75f, 0.0f}, Case{1.0f, 0.0f, 1.5f}, Case{0.5f, 0.5625f, 1.125f}}) {
        Engine e(Processor::MODE_LOCK_GRANULAR);
        e.mix.dry_wet = c.dry_wet;
        e.run(std::vector<Frame<float>>(12), 12);
        EXPECT_FLOAT_EQ(e.p->dry_gain, c.dry) << c.dry_wet;
        EXPECT_FLOAT_EQ(e.p->wet_gain, c.wet) << c.dry_wet;
    }
}

TEST(Processor, ModeHysteresisWithoutALock) {
    Engine e(Processor::MODE_LOCK_NONE);
    e.parameters.size.base = 0.99f;
    e.run(std::vector<Frame<float>>(4800), 12);
    EXPECT_EQ(e.p->mode_crossfade, -1.5f);  // exactly the granular threshold stays granular
    e.parameters.size.base = 1.0f;
    e.run(std::vector<Frame<float>>(48000 * 4), 12);  // 1.0 per second from -1.5
    EXPECT_EQ(e.p->mode_crossfade, 1.5f);
    e.parameters.size.base = 0.985f;  // above the delay threshold: stays in delay mode
    e.run(std::vector<Frame<float>>(4800), 12);
    EXPECT_EQ(e.p->mode_crossfade, 1.5f);
}

TEST(Processor, TwelveBitDryPathIsTruncatedToTheStorageResolution) {
    Engine e(Processor::MODE_LOCK_GRANULAR, Processor::MEDIA_12_BIT_32K);
    e.mix.dry_wet = 0.0f;
    auto out = e.run(std::vector<Frame<float>>(96, Frame<float>{0.30001f, 0.30001f}), 8);
    EXPECT_FLOAT_EQ(out.back().l, 0.75f * (1228.0f / 4096.0f));
}

TEST(Processor, DelayModeEchoesAtTheInitialQuarterSecond) {
    Engine e(Processor::MODE_LOCK_DELAY);
    e.mix.dry_wet = 1.0f;
    std::vector<Frame<float>> in(14400);
    in[0] = {0.5f, 0.5f};
    auto out = e.run(in, 12);
    size_t peak = 0;
    for (size_t i = 1; i < out.size(); ++i)
        if (std::fabs(out[i].l) > std::fabs(out[peak].l)) peak = i;
    EXPECT_EQ(peak, 11999u);
    EXPECT_NEAR(out[peak].l, 0.75f, 1e-3);
}

TEST(Processor, GranularModeRecordsAndPlaysGrainsWhileTheSeedIsHeld) {
    for (auto media : {Processor::MEDIA_8_BIT_24K, Processor::MEDIA_12_BIT_48K_HALF_RATE,
                       Processor::MEDIA_12_BIT_32K, Processor::MEDIA_16_BIT_48K}) {
        Engine e(Processor::MODE_LOCK_GRANULAR, media);
        e.mix.dry_wet = 1.0f;
        e.modulated.value = 0.2f;
        std::vector<Frame<float>> in(24000);
        for (size_t i = 0; i < in.size(); ++i) in[i].l = in[i].r = 0.4f * std::sin(0.05f * i);
        auto out = e.run(in, 12, rivor::SEED_BUTTON_PRESSED);
        float loudest = 0.0f;
        for (auto& f : out) loudest = std::max(loudest, std::fabs(f.l));
        EXPECT_GT(loudest, 0.05f) << int(media);
        EXPECT_LT(loudest, 2.0f) << int(media);  // the limiters' slow stages catch up within the block
    }
}

TEST(Processor, OnlyTheFirst32GateFlagsOfALongBlockAreKept) {
    Engine e(Processor::MODE_LOCK_GRANULAR);
    e.modulated.value = 0.5f;
    e.p->trigger_flags[31] = false;
    e.run(std::vector<Frame<float>>(48), 48, rivor::SEED_BUTTON_PRESSED);
    // Grains by hand in the centre band: the gate is high while the seed is held.
    EXPECT_TRUE(e.p->trigger_flags[0]);
    EXPECT_TRUE(e.p->trigger_flags[31]);
}
