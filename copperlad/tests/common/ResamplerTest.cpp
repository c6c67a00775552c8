#include "common/Resampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using copperlad_rivor::KernelShape;
using copperlad_rivor::Resampler;

TEST(Resampler, KernelShapeIsAKaiserWindowedSinc) {
    const auto& shape = Resampler<2, 0>::Shape();
    EXPECT_EQ(shape[0], 1.0);
    EXPECT_NEAR(shape[128], 0.0, 1e-12);  // first zero crossing
    EXPECT_EQ(shape[2048], 0.0);
    EXPECT_EQ(shape[2049], 0.0);
    // I0(7) summed as its series.
    EXPECT_NEAR(KernelShape::BesselI0Half(3.5), 168.5939085, 1e-6);
}

TEST(Resampler, ConverterLayouts) {
    struct Case {
        float in, out;
        bool polyphase;
        int32_t half_width, phases;
    };
    for (Case c : {Case{48000, 24000, true, 36, 1}, Case{48000, 32000, true, 27, 2},
                   Case{44100, 48000, true, 18, 160}, Case{44100, 32000, true, 25, 320},
                   Case{32000, 44100, true, 18, 441}, Case{44100.5f, 48000, false, 18, 1}}) {
        auto r = std::make_unique<Resampler<2, 1>>();
        r->Reset(c.in, c.out);
        EXPECT_FALSE(r->bypass());
        EXPECT_EQ(r->polyphase_ready(), c.polyphase) << c.in << " " << c.out;
        EXPECT_EQ(r->half_width(), c.half_width) << c.in << " " << c.out;
        if (c.polyphase) {
            EXPECT_EQ(r->phases(), c.phases) << c.in << " " << c.out;
        }
        EXPECT_EQ(r->polyphase_capacity(), 16384u);
    }
}

TEST(Resampler, BypassPassesFramesThrough) {
    auto r = std::make_unique<Resampler<2, 1>>();
    r->Reset(48000, 48000);
    EXPECT_FALSE(r->CanRead());
    r->Write({0.5f, -0.25f, 1.0f});
    ASSERT_TRUE(r->CanRead());
    auto f = r->Read();
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[2], 1.0f);
    EXPECT_FALSE(r->CanRead());
}

TEST(Resampler, ConstantLevelSurvivesConversionAndGatesAreNotSmeared) {
    for (auto rates :
         {std::pair{44100.0f, 32000.0f}, std::pair{32000.0f, 44100.0f}, std::pair{44100.5f, 48000.0f}}) {
        auto r = std::make_unique<Resampler<1, 1>>();
        r->Reset(rates.first, rates.second);
        float last = 0.0f;
        int gates_seen = 0;
        for (int i = 0; i < 4000; ++i) {
            r->Write({0.5f, (i / 100) % 2 ? 1.0f : 0.0f});
            while (r->CanRead()) {
                auto f = r->Read();
                last = f[0];
                EXPECT_TRUE(f[1] == 0.0f || f[1] == 1.0f);
                gates_seen += f[1] == 1.0f;
            }
        }
        EXPECT_NEAR(last, 0.5f, 2e-3) << rates.first << " " << rates.second;
        EXPECT_GT(gates_seen, 0);
    }
}

TEST(Resampler, OutputWaitsForTheNewestTapFrame) {
    auto r = std::make_unique<Resampler<2, 0>>();
    r->Reset(48000, 24000);
    int written = 0;
    while (!r->CanRead()) {
        r->Write({0.0f, 0.0f});
        ++written;
    }
    EXPECT_EQ(written, r->half_width() + 1);
}
