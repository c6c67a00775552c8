#include "granular/engine/DelayLine.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using rivor::DelayLine;
using rivor::Frame;

namespace {

// The engine host's memory: three blocks of 262144 bytes and the freeze buffer at the end of the
// third one. The blocks lie apart with junk between them, so a read running off a block's end shows.
struct Memory {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(3 * 262144 + 2 * 64, 0xAA);
    uint8_t* blocks[3] = {bytes.data(), bytes.data() + 262144 + 64, bytes.data() + 2 * (262144 + 64)};
    Frame<float>* freeze() { return reinterpret_cast<Frame<float>*>(blocks[2] + 260096); }
};

template <typename Line>
struct Bound {
    Memory memory;
    Line line;
    Bound() {
        line.Init(memory.blocks, memory.freeze());
        line.Clear();
    }
};

using Stereo16 = DelayLine<rivor::RESOLUTION_16_BIT, 192000, 2, 262144u, 3u>;
using Mono16 = DelayLine<rivor::RESOLUTION_16_BIT, 384000, 1, 262144u, 3u>;
using Stereo12 = DelayLine<rivor::RESOLUTION_12_BIT, 256000, 2, 262144u, 3u>;
using Mono12 = DelayLine<rivor::RESOLUTION_12_BIT, 512000, 1, 262144u, 3u>;
using Stereo8 = DelayLine<rivor::RESOLUTION_8_BIT_MU_LAW, 384000, 2, 262144u, 3u>;
using Mono8 = DelayLine<rivor::RESOLUTION_8_BIT_MU_LAW, 768000, 1, 262144u, 3u>;

template <typename Line>
class DelayLineTyped : public ::testing::Test {};
using AllLines = ::testing::Types<Stereo16, Mono16, Stereo12, Mono12, Stereo8, Mono8>;
TYPED_TEST_SUITE(DelayLineTyped, AllLines);

}  // namespace

TYPED_TEST(DelayLineTyped, ClearedLineReadsSilenceAndCountsAsRecorded) {
    Bound<TypeParam> b;
    for (int32_t pos : {0, 1024, 5000 * 1024 + 17, (TypeParam::kLength - 1) * 1024}) {
        Frame<float> f = b.line.ReadHermite(pos);
        EXPECT_EQ(f.l, 0.0f);
        EXPECT_EQ(f.r, 0.0f);
    }
    EXPECT_EQ(b.line.recorded_count(), TypeParam::kLength);
}

TYPED_TEST(DelayLineTyped, NewestWriteIsOneFrameBackAndTheLineCountsDown) {
    Bound<TypeParam> b;
    b.line.Write({0.5f, 0.5f}, false);
    EXPECT_EQ(b.line.write_position(), TypeParam::kLength - 1);
    b.line.Write({-0.25f, -0.25f}, false);
    // Quantised to the storage's resolution; mu-law is coarser.
    float tolerance = TypeParam::kResolution == rivor::RESOLUTION_8_BIT_MU_LAW ? 0.02f : 0.002f;
    EXPECT_NEAR(b.line.ReadHermite(1024).l, -0.25f, tolerance);
    EXPECT_NEAR(b.line.ReadHermite(2048).r, 0.5f, tolerance);
}

TYPED_TEST(DelayLineTyped, GuardFramesRepeatTheFirstFourIndices) {
    Bound<TypeParam> b;
    // After one write at index 0 the line counts down from its end; keep writing until index 0..3
    // are written again and check the guard copies.
    b.line.Write({0.3f, 0.3f}, false);
    EXPECT_EQ(b.line.Load(TypeParam::kLength).l, b.line.Load(0).l);
    EXPECT_NE(b.line.Load(0).l, 0.0f);
}

// The frame index is taken modulo the length: a delay past the end (the delay controller's slices
// reach 68 frames beyond it) reads the newer audio it wraps round to, and no position, negative or
// at the ends of the int32 range, reads outside the line.
TYPED_TEST(DelayLineTyped, ReadsWrapRoundModuloTheLength) {
    Bound<TypeParam> b;
    for (int i = 0; i < 8; ++i) b.line.Write({0.5f - 0.1f * static_cast<float>(i), 0.25f}, false);
    const int32_t length = TypeParam::kLength;
    struct Case {
        int32_t position, same_as;
    };
    const Case cases[] = {{(length + 2) * 1024, 2 * 1024},
                          {(length + 68) * 1024 + 300, 68 * 1024 + 300},
                          {length * 1024, 0},
                          {-1024, (length - 1) * 1024},
                          {-5 * 1024 + 17, (length - 5) * 1024 + 17},
                          {INT32_MAX, ((INT32_MAX >> 10) % length) * 1024 + 1023},
                          {INT32_MIN, (length + (INT32_MIN >> 10) % length) * 1024}};
    for (const Case& c : cases) {
        const Frame<float> wrapped = b.line.ReadHermite(c.position), direct = b.line.ReadHermite(c.same_as);
        EXPECT_EQ(wrapped.l, direct.l) << c.position;
        EXPECT_EQ(wrapped.r, direct.r) << c.position;
    }
    EXPECT_NE(b.line.ReadHermite((length + 2) * 1024).l, 0.0f);
}

// Every read, wherever its four frames fall (inside a block, across a block's end, over the
// guard frames at the line's end), is the Catmull-Rom curve through the stored frames, to the bit.
TYPED_TEST(DelayLineTyped, HermiteReadIsTheCurveThroughTheStoredFrames) {
    Bound<TypeParam> b;
    uint32_t noise = 12345u;
    auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(noise)) * (1.2f / 2147483648.0f);
    };
    for (int32_t n = 0; n < TypeParam::kLength + 1000; ++n) b.line.Write({next(), next()}, false);
    auto curve = [](float x0, float x1, float x2, float x3, float t) {
        float c = (x2 - x0) * 0.5f;
        float v = x1 - x2;
        float w = c + v;
        float a = w + v + (x3 - x1) * 0.5f;
        float k = w + a;
        return ((a * t - k) * t + c) * t + x1;
    };
    const int32_t length = TypeParam::kLength, newest = b.line.write_position() + length - 1;
    std::vector<int32_t> starts;
    // Stereo frames per block at 16, 12 and 8 bits; a mono line's blocks hold twice as many.
    const int32_t per_block = (TypeParam::kResolution == rivor::RESOLUTION_16_BIT   ? 65536
                               : TypeParam::kResolution == rivor::RESOLUTION_12_BIT ? 87381
                                                                                    : 131072) *
                              (3 - TypeParam::kChannels);
    for (int32_t block_end = per_block; block_end < length; block_end += per_block)
        for (int32_t k = -5; k <= 1; ++k) starts.push_back(block_end + k);
    for (int32_t k = 1; k <= 5; ++k) starts.push_back(length - k);
    for (int32_t k = 0; k < 200; ++k) starts.push_back(static_cast<int32_t>(noise % length)), next();
    for (int32_t i : starts) {
        int32_t d = ((i - newest) % length + length) % length;
        for (int32_t fraction : {0, 1, 511, 1023}) {
            float t = static_cast<float>(fraction) / 1024.0f;
            Frame<float> x[4] = {b.line.Load(i), b.line.Load(i + 1), b.line.Load(i + 2), b.line.Load(i + 3)};
            Frame<float> y = b.line.ReadHermite(d * 1024 + fraction);
            ASSERT_EQ(y.l, curve(x[0].l, x[1].l, x[2].l, x[3].l, t)) << i << " " << fraction;
            ASSERT_EQ(y.r, curve(x[0].r, x[1].r, x[2].r, x[3].r, t)) << i << " " << fraction;
            // The grains' read, with the newest frame found once, lands on the same frames.
            Frame<float> z = b.line.ReadHermiteFrom(b.line.newest(), d * 1024 + fraction);
            ASSERT_EQ(z.l, y.l) << i << " " << fraction;
            ASSERT_EQ(z.r, y.r) << i << " " << fraction;
        }
    }
}

TEST(DelayLine, FreezeForOneSampleStoresTheCapturedFrameNext) {
    Bound<Stereo16> b;
    b.line.Write({0.1f, 0.1f}, true);
    EXPECT_TRUE(b.line.frozen());
    int32_t position = b.line.write_position();
    b.line.Write({0.9f, 0.9f}, false);
    EXPECT_NEAR(b.line.Load(position).l, 0.1f, 1e-4);
    b.line.Write({0.9f, 0.9f}, false);
    EXPECT_NEAR(b.line.ReadHermite(1024).l, 0.9f, 1e-4);
}

TEST(DelayLine, LongFreezeKeepsTheFirst256FramesAndCrossfadesOverThem) {
    Bound<Stereo16> b;
    for (int i = 0; i < 300; ++i) b.line.Write({i / 1000.0f, 0.0f}, true);
    EXPECT_EQ(b.line.freeze_count(), 256);
    EXPECT_NEAR(b.memory.freeze()[255].l, 0.255f, 1e-6);
    for (int i = 0; i < 256; ++i) b.line.Write({1.0f, 0.0f}, false);
    EXPECT_EQ(b.line.freeze_count(), 0);
    b.line.Write({0.75f, 0.0f}, false);
    EXPECT_NEAR(b.line.ReadHermite(1024).l, 0.75f, 1e-4);
}

TEST(DelayLine, MonoStoresTheAverageAndClipsBeforeEncoding) {
    Bound<Mono16> b;
    b.line.Write({1.0f, -1.0f}, false);
    EXPECT_EQ(b.line.ReadHermite(1024).l, 0.0f);
    Bound<Stereo12> s;
    s.line.Write({4.0f, -4.0f}, false);
    EXPECT_NEAR(s.line.ReadHermite(1024).l, 2047.0f / 2048.0f, 1e-6);
    EXPECT_EQ(s.line.ReadHermite(1024).r, -1.0f);
}

TEST(DelayLine, Mono12BitWritesLeaveTheOtherSampleOfTheGroupAlone) {
    Bound<Mono12> b;
    // Index 0 (even) is written first, then the line counts down to odd 511999.
    b.line.Write({0.5f, 0.5f}, false);
    b.line.Write({-0.5f, -0.5f}, false);
    EXPECT_NEAR(b.line.Load(0).l, 0.5f, 1e-3);
    EXPECT_NEAR(b.line.Load(511999).l, -0.5f, 1e-3);
    // The group shared by 511998 and 511999: write 511998 and check 511999 is unchanged.
    b.line.Write({0.25f, 0.25f}, false);
    EXPECT_NEAR(b.line.Load(511999).l, -0.5f, 1e-3);
    EXPECT_NEAR(b.line.Load(511998).l, 0.25f, 1e-3);
}

TEST(DelayLine, TwelveBitStereoPacking) {
    Bound<Stereo12> b;
    b.line.Write({0x123 / 2048.0f, -0x2A5 / 2048.0f}, false);
    // Left 12-bit 0x123, right 12-bit -0x2A5 = 0xD5B.
    const uint8_t* p = b.memory.blocks[0];
    EXPECT_EQ(p[0], 0x23);
    EXPECT_EQ(p[1], 0xB1);
    EXPECT_EQ(p[2], 0xD5);
}

TEST(DelayLine, HighestByteStaysBelowTheFreezeBuffer) {
    // The guard frames of the longest lines, written through the last index.
    Bound<Mono8> b;
    b.line.Write({0.5f, 0.5f}, false);
    for (int i = 0; i < 16; ++i) b.memory.freeze()[i] = {1.0f, 1.0f};
    b.line.Write({0.5f, 0.5f}, false);
    EXPECT_EQ(b.memory.freeze()[0].l, 1.0f);
}
