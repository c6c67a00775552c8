#include <bit>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/effects/grain/AlignedWindowPlayer.h"
#include "dsp/effects/grain/GranularSamplePlayer.h"
#include "dsp/effects/grain/LoopPlayer.h"

using namespace grainfx;

namespace {
// Two 16-bit recordings of `size` samples holding a sine (left) and its negative (right).
struct Recordings {
    explicit Recordings(int32_t size) : memory(2, std::vector<int16_t>(static_cast<size_t>(size + 8))) {
        for (int c = 0; c < 2; ++c) buffers[c].Init(memory[c].data(), memory[c].size() * 2, tails[c]);
    }
    void record(int frames, float period = 100.f) {
        std::vector<float> x(2 * static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            x[2 * i] = 0.5f * std::sin(2.f * 3.14159265f * static_cast<float>(written + i) / period);
            x[2 * i + 1] = -x[2 * i];
        }
        written += frames;
        for (int c = 0; c < 2; ++c) buffers[c].Record(x.data() + c, frames, true);
    }
    std::vector<std::vector<int16_t>> memory;
    int16_t tails[2][kFadeTailLength]{};
    AudioBuffer<RESOLUTION_16_BIT> buffers[2];
    int written = 0;
};

Parameters defaults() {
    Parameters p{};
    p.size = 0.5f;
    p.dry_wet = 1.f;
    return p;
}
}  // namespace

TEST(GrainCorrelatorTest, FindsTheShiftedBitImageAndKeepsTheFirstOfEqualScores) {
    uint32_t source[4], destination[8];
    // A pseudo-random bit stream; the source is the destination read from bit 37 on.
    uint32_t state = 12345;
    for (auto& w : destination) w = state = state * 1664525u + 1013904223u;
    auto bitsAt = [&](int offset, int w) {
        const int first = (offset >> 5) + w, shift = offset & 31;
        return shift ? (destination[first] << shift) | (destination[first + 1] >> (32 - shift))
                     : destination[first];
    };
    for (int w = 0; w < 4; ++w) source[w] = bitsAt(37, w);
    Correlator c;
    c.Init(source, destination);
    EXPECT_TRUE(c.done());
    for (int32_t size : {96, 128}) {         // an odd and an even number of words
        c.StartSearch(size, 1000, 2 << 16);  // 2 samples per bit
        while (!c.done()) c.EvaluateNextCandidate();
        EXPECT_EQ(c.candidate(), size);
        EXPECT_EQ(c.best_match(), 1000 + 37 * 2) << size;
    }

    // All-equal images: every candidate scores the same, the first one wins.
    for (auto& w : destination) w = 0;
    for (auto& w : source) w = 0;
    c.StartSearch(64, 0, 1 << 16);
    for (int i = 0; i < 64; ++i) c.EvaluateNextCandidate();
    EXPECT_EQ(c.best_match(), 0);
}

TEST(GrainCorrelatorTest, ScoresAsTheBitByBitCountForAnyNumberOfWords) {
    // Word counts around the four-word groups and the longest window: each search finds the first
    // best candidate of a plain bit-by-bit count.
    for (const int32_t size : {32 * 4 + 31, 32 * 5, 32 * 7 + 3, 32 * AlignedWindowPlayer::kSourceWords}) {
        const int32_t words = size / 32;
        std::vector<uint32_t> source(static_cast<size_t>(words));
        std::vector<uint32_t> destination(static_cast<size_t>(2 * words + 1));
        uint32_t state = static_cast<uint32_t>(size);
        for (auto& w : destination) w = state = state * 1664525u + 1013904223u;
        // Unrelated random images: the best candidate turns on every word's count.
        for (auto& w : source) w = state = state * 1664525u + 1013904223u;
        auto bit = [&](int32_t n) {
            return (destination[static_cast<size_t>(n >> 5)] >> (31 - (n & 31))) & 1u;
        };
        int32_t expected = 0, best = 0;
        for (int32_t candidate = 0; candidate < size; ++candidate) {
            int32_t score = 0;
            for (int32_t n = 0; n < 32 * words; ++n)
                score +=
                    ((source[static_cast<size_t>(n >> 5)] >> (31 - (n & 31))) & 1u) == bit(n + candidate);
            if (score > best) best = score, expected = candidate;
        }
        Correlator c;
        c.Init(source.data(), destination.data());
        c.StartSearch(size, 0, 1 << 16);  // 1 sample per bit: best_match is the candidate
        while (!c.done()) c.EvaluateNextCandidate();
        EXPECT_EQ(c.best_match(), expected) << size;
    }
}

TEST(GrainCorrelatorTest, CountBitsAgreesWithTheLibraryCount) {
    uint64_t state = 0x9e3779b97f4a7c15u;
    std::vector<uint64_t> words{0u, ~uint64_t{0}, 0x5555555555555555u, 0x8000000000000001u,
                                0xff00000000000000u};
    for (int i = 0; i < 64; ++i) words.push_back(state = state * 6364136223846793005u + 1442695040888963407u);
    for (const uint64_t w : words) EXPECT_EQ(CountBits(w), static_cast<uint32_t>(std::popcount(w))) << w;
}

TEST(GrainAlignedWindowPlayerTest, WindowSizePitchAndTapFollowTheirSteps) {
    Recordings rec(8192);
    rec.record(8192);
    uint32_t source[AlignedWindowPlayer::kSourceWords], destination[AlignedWindowPlayer::kDestinationWords];
    Correlator correlator;
    correlator.Init(source, destination);
    AlignedWindowPlayer player;
    player.Init(&correlator, 2);
    Parameters p = defaults();
    p.size = 0.f;
    p.pitch = 24.f;
    float out[64];
    std::vector<int32_t> sizes{player.window_size()};
    std::vector<float> pitches;
    for (int block = 0; block < 2000; ++block) {
        if (!player.correlator_loaded()) {
            player.FillCorrelator(rec.buffers);
            for (int i = 0; i < correlator.size() / 4 + 16; ++i) correlator.EvaluateNextCandidate();
        }
        player.Play(rec.buffers, p, out, 32);
        rec.record(32);
        if (player.window_size() != sizes.back()) sizes.push_back(player.window_size());
        if (pitches.empty() || player.smoothed_pitch() != pitches.back())
            pitches.push_back(player.smoothed_pitch());
        for (float v : out) ASSERT_TRUE(std::isfinite(v));
    }
    EXPECT_EQ((std::vector<float>{12.f, 24.f}), pitches);
    // 2048 toward 128 by a 32nd of the difference, kept a multiple of 4, stopping within 64.
    ASSERT_GT(sizes.size(), 3u);
    EXPECT_EQ(sizes[1], 1988);  // 2048 + (-1920 >> 5) = 1988
    for (size_t i = 1; i < sizes.size(); ++i) {
        EXPECT_EQ(sizes[i] % 4, 0);
        EXPECT_LT(sizes[i], sizes[i - 1]);
    }
    EXPECT_LE(std::abs(sizes.back() - 128), 64);

    // Taps 100 blocks apart set the sweep increment to 1/100; far apart it clamps.
    p.trigger = true;
    player.Play(rec.buffers, p, out, 32);
    p.trigger = false;
    for (int i = 0; i < 99; ++i) player.Play(rec.buffers, p, out, 32);
    p.trigger = true;
    player.Play(rec.buffers, p, out, 32);
    EXPECT_FLOAT_EQ(player.tap_increment(), 0.01f);
    p.trigger = false;
    for (int i = 0; i < 10001; ++i) player.Play(rec.buffers, p, out, 2);
    p.trigger = true;
    player.Play(rec.buffers, p, out, 2);
    EXPECT_EQ(player.tap_increment(), 0.0001f);
}

TEST(GrainLoopPlayerTest, TapsSynchronizeOnlyPast128SamplesAndAFullLoopStartsAtZero) {
    Recordings rec(4096);
    rec.record(4096);
    LoopPlayer loop;
    loop.Init(2);
    Parameters p = defaults();
    float out[64];
    p.trigger = true;
    loop.Play(rec.buffers, p, out, 32);
    p.trigger = false;
    for (int i = 0; i < 3; ++i) loop.Play(rec.buffers, p, out, 32);
    p.trigger = true;
    loop.Play(rec.buffers, p, out, 32);  // 128 counted: not enough
    EXPECT_FALSE(loop.synchronized());
    p.trigger = false;
    for (int i = 0; i < 4; ++i) loop.Play(rec.buffers, p, out, 32);
    p.trigger = true;
    loop.Play(rec.buffers, p, out, 32);  // 160
    EXPECT_TRUE(loop.synchronized());
    EXPECT_EQ(loop.tap_delay(), 160);

    LoopPlayer frozen;
    frozen.Init(2);
    p = defaults();
    p.freeze = true;
    p.size = 1.f;
    p.position = 0.5f;
    frozen.Play(rec.buffers, p, out, 32);
    EXPECT_EQ(frozen.loop_duration(), 4096.f - 64.f);
    EXPECT_EQ(frozen.loop_point(), 0.f);
    for (float v : out) EXPECT_TRUE(std::isfinite(v));
}

TEST(GrainSamplePlayerTest, OverlapZeroSeedsOnlyOnTriggerAndDrawsEveryFrame) {
    Recordings rec(32768);
    rec.record(32768);
    GranularSamplePlayer player;
    player.Init(2, 32, 24);
    Parameters p = defaults();
    p.pitch = -12.f;
    p.granular = {0.f, 1.f, false};
    float out[64];
    dsputil::Random::Seed(33);
    player.Play(rec.buffers, p, out, 32);
    for (int i = 0; i < 32; ++i) EXPECT_FALSE(player.grain(i).active);
    uint32_t expected = 33;
    for (int i = 0; i < 32; ++i) expected = dsputil::Random::Step(expected);
    EXPECT_EQ(dsputil::Random::rng_state_.load(), expected);  // one draw per frame

    p.trigger = true;
    player.Play(rec.buffers, p, out, 32);
    // The last free slot goes first; half speed; one more draw for the pan.
    const GrainVoice& g = player.grain(31);
    EXPECT_TRUE(g.active);
    EXPECT_EQ(g.increment, 32768u);
    EXPECT_EQ(g.size, 4096);  // size 0.5: 1024 * 2^(128/64)
    for (int i = 0; i < 31; ++i) EXPECT_FALSE(player.grain(i).active);
    for (int i = 0; i < 33; ++i) expected = dsputil::Random::Step(expected);
    EXPECT_EQ(dsputil::Random::rng_state_.load(), expected);
}
