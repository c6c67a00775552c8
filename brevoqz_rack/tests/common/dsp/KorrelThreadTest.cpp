#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "basic_blocks/dsp/LanczosResampler.h"
#include "dsputil/Random.h"
#include "mvoice/Voice.h"

// Voices on several module threads share the random sequence: every draw is one whole step.
TEST(KorrelThreads, ConcurrentDrawsWalkOneSequenceWithoutLosingSteps) {
    constexpr int kThreads = 4, kDraws = 20000;
    dsputil::Random::Seed(33);
    std::vector<std::vector<uint32_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (int i = 0; i < kDraws; ++i) drawn[t].push_back(dsputil::Random::GetWord());
        });
    for (auto& th : threads) th.join();

    std::set<uint32_t> expected;
    uint32_t s = 33;
    for (int i = 0; i < kThreads * kDraws; ++i) expected.insert(s = dsputil::Random::Step(s));
    std::set<uint32_t> got;
    for (const auto& d : drawn) got.insert(d.begin(), d.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(dsputil::Random::rng_state_.load(), s);
}

// The first resamplers of several modules may be built at once; they share one set of tables.
TEST(KorrelThreads, ResamplerTablesAreBuiltOnceForConcurrentFirstUsers) {
    using Resampler = vlk::basic_blocks::dsp::LanczosResampler<8>;
    std::vector<const vlk::basic_blocks::dsp::LanczosTables*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&seen, t] {
            auto r = std::make_unique<Resampler>(48000.f, 96000.f);
            seen[t] = &r->tables;
            r->pushSample(1.f, 1.f);
        });
    for (auto& th : threads) th.join();
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(seen[0]->table[0][4], 1.f);
}

// Voices render on their own threads: nothing but the random state is shared.
TEST(KorrelThreads, VoicesOnSeparateThreadsRenderAlike) {
    auto render = [](std::vector<mvoice::Voice::Frame>& out) {
        alignas(16) static thread_local unsigned char buffer[16384];
        dsputil::BufferAllocator allocator(buffer, sizeof(buffer));
        auto voice = std::make_unique<mvoice::Voice>();
        voice->Init(&allocator);
        mvoice::Patch patch{57.f, 0.2f, 0.7f, 0.3f, 0.f, 0.f, 0.f, 0, 0.5f, 0.5f};
        mvoice::Modulations mods{};
        mvoice::Voice::Frame frames[12];
        for (int b = 0; b < 500; ++b) {
            voice->Render(patch, mods, frames, 12);
            out.insert(out.end(), frames, frames + 12);
        }
    };
    std::vector<mvoice::Voice::Frame> a, b;
    std::thread ta([&] { render(a); }), tb([&] { render(b); });
    ta.join();
    tb.join();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(),
                           [](const auto& x, const auto& y) { return x.out == y.out && x.aux == y.aux; }));
}

// A drum engine takes a block's noise in one update while other voices draw singly: each block is an
// unbroken run of the sequence and no step is lost.
TEST(KorrelThreads, BlockDrawsStayWholeBesideSingleDraws) {
    constexpr int kBlocks = 4000, kBlockSize = 24, kSingles = 40000;
    dsputil::Random::Seed(33);
    std::vector<std::vector<uint32_t>> blocks(kBlocks, std::vector<uint32_t>(kBlockSize));
    std::vector<uint32_t> singles;
    std::thread blockDrawer([&blocks] {
        for (auto& b : blocks) dsputil::Random::GetWords(b.data(), kBlockSize);
    });
    std::thread singleDrawer([&singles] {
        for (int i = 0; i < kSingles; ++i) singles.push_back(dsputil::Random::GetWord());
    });
    blockDrawer.join();
    singleDrawer.join();

    std::set<uint32_t> expected;
    uint32_t s = 33;
    for (int i = 0; i < kBlocks * kBlockSize + kSingles; ++i) expected.insert(s = dsputil::Random::Step(s));
    std::set<uint32_t> got(singles.begin(), singles.end());
    for (const auto& b : blocks) {
        for (int i = 1; i < kBlockSize; ++i) ASSERT_EQ(b[i], dsputil::Random::Step(b[i - 1]));
        got.insert(b.begin(), b.end());
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(dsputil::Random::rng_state_.load(), s);
}

// Speech voices on several threads each decode and play their own word banks.
TEST(KorrelThreads, SpeechVoicesOnSeparateThreadsKeepTheirOwnBanks) {
    auto render = [](float harmonics, std::vector<mvoice::Voice::Frame>& out) {
        alignas(16) static thread_local unsigned char buffer[16384];
        dsputil::BufferAllocator allocator(buffer, sizeof(buffer));
        auto voice = std::make_unique<mvoice::Voice>();
        voice->Init(&allocator);
        mvoice::Patch patch{50.f, harmonics, 0.5f, 0.3f, 0.f, 0.f, 0.f, 7, 0.5f, 0.5f};
        mvoice::Modulations mods{};
        mvoice::Voice::Frame frames[12];
        for (int b = 0; b < 2000; ++b) {
            patch.morph = static_cast<float>(b) / 2000.f;
            voice->Render(patch, mods, frames, 12);
            out.insert(out.end(), frames, frames + 12);
        }
    };
    const float harmonics[4] = {0.2f, 0.6f, 0.8f, 1.f};
    std::vector<std::vector<mvoice::Voice::Frame>> out(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { render(harmonics[t], out[t]); });
    for (auto& th : threads) th.join();
    for (const auto& o : out)
        EXPECT_TRUE(
            std::any_of(o.begin(), o.end(), [](const auto& f) { return f.out < -100 || f.out > 100; }));
}
