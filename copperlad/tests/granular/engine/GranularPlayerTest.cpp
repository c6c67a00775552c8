#include "granular/engine/DelayLine.hpp"
#include "granular/engine/GranularPlayer.hpp"
#include "common/Random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using rivor::DelayGranularPlayer;
using rivor::Frame;
using rivor::TriggerGenerator;

namespace {
using Line = rivor::DelayLine<rivor::RESOLUTION_16_BIT, 192000, 2, 262144u, 3u>;

struct Fixture {
    std::vector<uint8_t> memory = std::vector<uint8_t>(3 * 262144);
    uint8_t* blocks[3] = {memory.data(), memory.data() + 262144, memory.data() + 524288};
    Line line;
    DelayGranularPlayer player;
    rivor::Parameters p;
    Fixture() {
        line.Init(blocks, reinterpret_cast<Frame<float>*>(blocks[2] + 260096));
        line.Clear();
        player.Init(48000.0f);
        p.time = {0.5f, 0.0f, 0.0f, false};
        p.size = {0.5f, 0.0f, 0.0f, false};
        p.shape = {0.5f, 0.0f, 0.0f, false};
        p.pitch = {0.0f, 0.0f, 0.0f, false};
    }
    Frame<float> step(bool trigger, float input = 0.25f, float regularity = 1.0f) {
        line.Write({input, input}, false);
        Frame<float> out{0.0f, 0.0f};
        TriggerGenerator::Output t{trigger, trigger, 0.0f, regularity, 0.0f};
        player.Render(line, t, p, &out);
        return out;
    }
    // The grain started most recently: the fewest samples played.
    const rivor::DelayGrain& front_started() const {
        const rivor::DelayGrain* best = nullptr;
        for (int i = 0; i < 32; ++i) {
            const rivor::DelayGrain& g = player.grains()[i];
            if (g.serial > 0 && g.active() &&
                (!best || g.duration - g.remaining < best->duration - best->remaining))
                best = &g;
        }
        return *best;
    }
};
}  // namespace

TEST(GranularPlayer, LoneRegularGrainHasUnitGainAndCentrePan) {
    copperlad_dsputil::Random::Seed(11);
    Fixture f;
    f.step(true);
    int started = 0;
    for (int i = 0; i < 32; ++i) started += f.player.grains()[i].serial;
    EXPECT_EQ(started, 1);
    for (int i = 0; i < 32; ++i) {
        const auto& g = f.player.grains()[i];
        if (g.serial == 1) {
            EXPECT_EQ(g.pan, 0.5f);
            EXPECT_EQ(g.gain_ll, 1.0f);
            EXPECT_EQ(g.gain_rr, 1.0f);
            EXPECT_EQ(g.gain_lr, 0.0f);
        }
    }
}

TEST(GranularPlayer, GainFallsWithOverlappingGrains) {
    copperlad_dsputil::Random::Seed(11);
    Fixture f;
    f.p.size.base = 0.9f;  // grains of about 1.5 s
    for (int i = 0; i < 3; ++i) {
        f.step(true);
        for (int k = 0; k < 2000; ++k) f.step(false);
    }
    f.step(true);
    // With three others playing the new grain gets 1/sqrt(4); no randomisation and a regular
    // stream keep it in the centre.
    const auto& g = f.front_started();
    EXPECT_EQ(g.pan, 0.5f);
    EXPECT_EQ(g.gain_ll, 0.5f);
    EXPECT_EQ(g.gain_rr, 0.5f);
}

TEST(GranularPlayer, SizeMapsToLengthAndDirection) {
    struct Case {
        float size;
        int32_t duration;
        bool reverse;
    };
    // 4 s at both ends of the range (reversed at 0), 4 s / 512 around a third. Reversed on a
    // running line the grain moves two samples per sample, so it may last half a line length.
    for (Case c : {Case{0.0f, 96000, true}, Case{1.0f, 192000, false}, Case{1.0f / 3.0f, 375, false}}) {
        copperlad_dsputil::Random::Seed(3);
        Fixture f;
        f.p.size.base = c.size;
        f.step(true);
        const auto& g = f.front_started();
        EXPECT_EQ(g.duration, c.duration) << c.size;
        EXPECT_EQ(g.position_increment < 0, c.reverse) << c.size;
    }
}

TEST(GranularPlayer, UnisonGrainOnARunningLinePlaysTheInputDelayed) {
    copperlad_dsputil::Random::Seed(3);
    Fixture f;
    f.p.time.base = 0.0f;  // 257 samples behind the write position
    f.p.size.base = 0.9f;
    f.p.shape.base = 0.0f;  // flat window
    f.step(true, 0.0f);
    const auto& g = f.front_started();
    int32_t start = g.position;
    Frame<float> out{};
    for (int i = 0; i < 400; ++i) out = f.step(false, 0.5f);
    EXPECT_EQ(g.position, start);
    EXPECT_NEAR(out.l, 0.5f, 1e-3);
    EXPECT_NEAR(out.r, 0.5f, 1e-3);
}

TEST(GranularPlayer, FastTriggersRotateAndFadeTheSlotNextInLine) {
    copperlad_dsputil::Random::Seed(3);
    Fixture f;
    f.p.size.base = 1.0f;  // 4 s grains
    for (int n = 0; n < 32; ++n) {
        f.step(true);
        for (int k = 0; k < 99; ++k) f.step(false);
    }
    // The first slot is at the front again. It began fading when it came second in line (over
    // the short fade), so it is silent before the next trigger can reuse it.
    const rivor::DelayGrain* next = f.player.grain_list()[0];
    EXPECT_EQ(next, &f.player.grains()[0]);
    EXPECT_FLOAT_EQ(next->amplitude_decrement, 1.0f / 240.0f);
    EXPECT_LE(next->remaining, 101);
}

TEST(GranularPlayer, ShapeBlend) {
    struct Case {
        float shape, blend;
    };
    for (Case c : {Case{0.2f, 0.0f}, Case{2.0f / 3.0f, 1.0f}, Case{1.0f, 0.0f}}) {
        copperlad_dsputil::Random::Seed(3);
        Fixture f;
        f.p.shape.base = c.shape;
        f.step(true);
        EXPECT_NEAR(f.front_started().blend, c.blend, 1e-5) << c.shape;
    }
}

// The count the host shows comes from the player's own bookkeeping: it must agree with the grains'
// states while grains start, are stolen, end and leave the recording, and after a reset.
TEST(GranularPlayer, ActiveCountMatchesTheGrains) {
    copperlad_dsputil::Random::Seed(5);
    Fixture f;
    auto counted = [&f] {
        uint32_t n = 0;
        for (int i = 0; i < 32; ++i) n += f.player.grains()[i].active();
        return n;
    };
    f.p.size = {0.2f, -0.8f, 0.0f, false};  // short and randomised, some played backwards
    f.p.pitch = {12.0f, 1.0f, 0.0f, false};
    uint32_t most = 0;
    for (int k = 0; k < 30000; ++k) {
        // Bursts of fast triggers steal slots; the gaps let grains end on their own.
        bool trigger = (k / 3000) % 2 == 0 ? k % 40 == 0 : k % 1500 == 0;
        f.step(trigger, 0.25f, 0.0f);
        ASSERT_EQ(f.player.active_count(), counted()) << "sample " << k;
        most = std::max(most, counted());
    }
    EXPECT_GT(most, 8u);
    f.player.ResetSlots();
    EXPECT_EQ(f.player.active_count(), 0u);
    EXPECT_EQ(counted(), 0u);
}
