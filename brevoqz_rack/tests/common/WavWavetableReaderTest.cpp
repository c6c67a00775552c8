#include "WavWavetableReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "StorageTestSupport.h"

using brevotest::appendTag;
using brevotest::appendU16;
using brevotest::appendU32;

namespace {

struct Chunk {
    std::string id;
    std::vector<uint8_t> body;
};

std::vector<uint8_t> fmtBody(int tag, int channels, int bits) {
    std::vector<uint8_t> b;
    appendU16(b, static_cast<uint16_t>(tag));
    appendU16(b, static_cast<uint16_t>(channels));
    appendU32(b, 48000);
    appendU32(b, 48000u * channels * bits / 8);
    appendU16(b, static_cast<uint16_t>(channels * bits / 8));
    appendU16(b, static_cast<uint16_t>(bits));
    return b;
}

std::vector<uint8_t> pcm16(size_t samples, int channels = 1) {
    std::vector<uint8_t> b;
    for (size_t i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c) appendU16(b, static_cast<uint16_t>(c == 0 ? 16384 : -1));
    return b;
}

std::vector<uint8_t> float32(size_t samples) {
    std::vector<uint8_t> b(samples * 4);
    for (size_t i = 0; i < samples; ++i) {
        float v = 0.25f;
        std::memcpy(b.data() + 4 * i, &v, 4);
    }
    return b;
}

std::vector<uint8_t> riff(const std::vector<Chunk>& chunks, const char* form = "WAVE") {
    std::vector<uint8_t> body;
    appendTag(body, form);
    for (const auto& c : chunks) {
        appendTag(body, c.id.c_str());
        appendU32(body, static_cast<uint32_t>(c.body.size()));
        body.insert(body.end(), c.body.begin(), c.body.end());
        if (c.body.size() & 1) body.push_back(0);
    }
    std::vector<uint8_t> file;
    appendTag(file, "RIFF");
    appendU32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> cueBody(const std::vector<uint32_t>& offsets) {
    std::vector<uint8_t> b;
    appendU32(b, static_cast<uint32_t>(offsets.size()));
    for (size_t i = 0; i < offsets.size(); ++i) {
        appendU32(b, static_cast<uint32_t>(i));
        for (int k = 0; k < 4; ++k) appendU32(b, 0);
        appendU32(b, offsets[i]);
    }
    return b;
}

std::vector<uint8_t> u32pair(uint32_t a, uint32_t b) {
    std::vector<uint8_t> out;
    appendU32(out, a);
    appendU32(out, b);
    return out;
}

const char* const kNoData =
    "'t.wav' holds no sample data: its data chunk is missing or cut short, so it cannot be read.";

WavWavetableReader::Result parse(const std::vector<uint8_t>& file, int untagged = -1) {
    return WavWavetableReader::parse("t.wav", file, untagged);
}

TEST(WavWavetableReader, ToolChunkGives2048SampleFrames) {
    std::vector<uint8_t> clm{'<', '!', '>', '2', '0', '4', '8', ' ', '0'};
    auto r = parse(riff({{"fmt ", fmtBody(1, 1, 16)}, {"clm ", clm}, {"data", pcm16(262144)}}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.header.n_samples, 2048);
    EXPECT_EQ(r.header.n_tables, 128);
    EXPECT_EQ(r.header.flags, wtf_int16);
}

TEST(WavWavetableReader, UntaggedFrameSizeIsUsedOnceWithFullRange) {
    int untagged = 256;
    auto r = WavWavetableReader::parse("t.wav", riff({{"fmt ", fmtBody(1, 1, 16)}, {"data", pcm16(262144)}}),
                                       untagged);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.header.n_samples, 256);
    EXPECT_EQ(r.header.n_tables, 512);
    EXPECT_EQ(r.header.flags, wtf_int16 | wtf_int16_is_16);
    EXPECT_EQ(untagged, -1);
}

TEST(WavWavetableReader, FrameSizeFromMetadata) {
    std::vector<uint8_t> smplLoop(60, 0), smplNone(36, 0);
    smplLoop[28] = 1;
    smplLoop[48] = 0xFF;
    smplLoop[49] = 0x07;  // loop 0..2047
    struct Case {
        const char* what;
        Chunk meta;
        int expected;
    };
    for (const Case& c :
         {Case{"smpl loop", {"smpl", smplLoop}, 2048}, Case{"smpl without loop", {"smpl", smplNone}, 2048},
          Case{"cue evenly spaced", {"cue ", cueBody({0, 1024, 2048, 3072})}, 1024},
          Case{"brve", {"brve", u32pair(0, 512)}, 512}}) {
        auto r = parse(riff({{"fmt ", fmtBody(3, 1, 32)}, c.meta, {"data", float32(8192)}}));
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.header.n_samples, c.expected) << c.what;
        EXPECT_EQ(r.header.flags, 0) << c.what;
    }
    // Uneven cue points are ignored: the file is split automatically.
    auto r = parse(
        riff({{"fmt ", fmtBody(3, 1, 32)}, {"cue ", cueBody({0, 1000, 2048})}, {"data", float32(8192)}}));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.header.flags, wtf_is_sample);
}

TEST(WavWavetableReader, AutomaticSplit) {
    auto r = parse(riff({{"fmt ", fmtBody(3, 1, 32)}, {"data", float32(48000)}}));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.header.n_samples, 1024);
    EXPECT_EQ(r.header.n_tables, 46);
    EXPECT_EQ(r.header.flags, wtf_is_sample);
    // Halving stops at 8 samples; the "brvo" size is taken as it is, a power of two or not, and one
    // below 1 gives no frame (the builder refuses its size).
    const struct {
        const char* what;
        std::vector<Chunk> extra;
        size_t samples;
        int frameSize, frames;
    } cases[] = {
        {"100 samples", {}, 100, 16, 6},
        {"5 samples", {}, 5, 8, 0},
        {"no samples", {}, 0, 8, 0},
        {"0 channels count no samples", {{"fmt ", fmtBody(1, 0, 16)}}, 64, 8, 0},
        {"brvo 1000", {{"brvo", u32pair(0, 1000)}}, 4096, 1000, 4},
        {"brvo 1000, halved", {{"brvo", u32pair(0, 1000)}}, 3000, 500, 6},
        {"brvo 3", {{"brvo", u32pair(0, 3)}}, 100, 3, 33},
        {"brvo 0", {{"brvo", u32pair(0, 0)}}, 4096, 0, 0},
        {"brvo negative", {{"brvo", u32pair(0, 0xFFFFFFF0u)}}, 4096, -16, 0},
    };
    for (const auto& c : cases) {
        std::vector<Chunk> chunks{{"fmt ", fmtBody(1, 1, 16)}};
        chunks.insert(chunks.end(), c.extra.begin(), c.extra.end());
        chunks.push_back({"data", pcm16(c.samples)});
        r = parse(riff(chunks));
        ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.header.n_samples, c.frameSize) << c.what;
        EXPECT_EQ(r.header.n_tables, c.frames) << c.what;
        EXPECT_EQ(r.header.flags, wtf_is_sample | wtf_int16) << c.what;
        EXPECT_EQ(r.samples.size(), 2u * size_t(std::max(c.frameSize, 0)) * size_t(c.frames)) << c.what;
    }
}

// A chunk the file does not hold in full ends the scan unread; the chunks before it still count.
TEST(WavWavetableReader, AChunkCutShortEndsTheScan) {
    auto cutAfterData = riff({{"fmt ", fmtBody(1, 1, 16)},
                              {"brve", u32pair(0, 64)},
                              {"data", pcm16(128)},
                              {"brve", u32pair(0, 32)}});
    cutAfterData.resize(cutAfterData.size() - 3);
    auto r = parse(cutAfterData);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.header.n_samples, 64);
    EXPECT_EQ(r.header.n_tables, 2);

    // The data chunk (128 bytes, last) announces about 2 GB: the file holds no data chunk, and a
    // file without sample data is refused.
    auto hugeData = riff({{"fmt ", fmtBody(1, 1, 16)}, {"data", pcm16(64)}});
    hugeData[hugeData.size() - 132] = 0xFF;
    hugeData[hugeData.size() - 129] = 0x7F;
    // An odd size whose pad byte is missing is cut short too.
    auto missingPad = riff({{"fmt ", fmtBody(1, 1, 16)}, {"data", std::vector<uint8_t>(129, 0)}});
    missingPad.pop_back();
    for (const auto& file : {hugeData, missingPad}) {
        r = parse(file);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, kNoData);
    }
}

TEST(WavWavetableReader, StereoUsesTheLeftChannel) {
    auto r = parse(riff({{"fmt ", fmtBody(1, 2, 16)}, {"brve", u32pair(0, 64)}, {"data", pcm16(128, 2)}}));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.samples.size(), 128u * 2u);
    for (size_t i = 0; i < 128; ++i) {
        int16_t v;
        std::memcpy(&v, r.samples.data() + 2 * i, 2);
        ASSERT_EQ(v, 16384);
    }
}

TEST(WavWavetableReader, RefusalsCarryTheirMessages) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* messageStart;
    };
    std::vector<uint8_t> shortHeader{'R', 'I', 'F', 'F', 0, 0};
    std::vector<Case> cases{
        {"short header", shortHeader, "'t.wav' does not contain a valid RIFF header chunk!"},
        {"not WAVE", riff({}, "AVI "), "'t.wav' is not a standard RIFF/WAVE file. Header is: RIFF AVI ."},
        {"24-bit stereo", riff({{"fmt ", fmtBody(1, 2, 24)}}),
         "Currently, Brevo QZ only supports 16-bit PCM or 32-bit float mono WAV files. You have provided a "
         "24-bit PCM "
         "2-channel file."},
        {"unknown format", riff({{"fmt ", fmtBody(2, 1, 16)}}),
         "Currently, Brevo QZ only supports 16-bit PCM or 32-bit float mono WAV files. You have provided a "
         "16-bit Unknown (2) 1-channel file."},
        {"frame 3000",
         riff({{"fmt ", fmtBody(3, 1, 32)}, {"brve", u32pair(0, 3000)}, {"data", float32(6000)}}),
         "Currently, Brevo QZ only supports wavetables with at least a single frame, with up to 4096 samples "
         "per frame "
         "in power-of-two increments. You have provided a wavetable with 2 frames of 3000 samples. 't.wav'"},
        {"frame 0", riff({{"fmt ", fmtBody(3, 1, 32)}, {"brve", u32pair(0, 0)}, {"data", float32(64)}}),
         "Brevo QZ cannot understand this particular .wav file."},
        {"no fmt", riff({{"data", float32(64)}}),
         "Currently, Brevo QZ only supports 16-bit PCM or 32-bit floating point"},
        {"no data chunk", riff({{"fmt ", fmtBody(1, 1, 16)}}), kNoData},
        {"0 channels, frame size given",
         riff({{"fmt ", fmtBody(1, 0, 16)}, {"brve", u32pair(0, 64)}, {"data", pcm16(64)}}),
         "Currently, Brevo QZ only supports wavetables with at least a single frame, with up to 4096 samples "
         "per frame in power-of-two increments. You have provided a wavetable with 0 frames of 64 samples."},
    };
    for (const auto& c : cases) {
        auto r = parse(c.file);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.error.rfind(c.messageStart, 0), 0u) << c.what << ": " << r.error;
    }
}

TEST(WavWavetableReader, DamagedFilesAreRefusedNotTrusted) {
    // None of these may be believed: chunks too short for their fields and cue counts beyond the
    // chunk.
    auto hugeCue = riff({{"fmt ", fmtBody(1, 1, 16)}, {"cue ", u32pair(0x10000000, 0)}, {"data", pcm16(64)}});
    std::vector<std::vector<uint8_t>> files{
        riff({{"fmt ", std::vector<uint8_t>(8, 1)}, {"data", pcm16(64)}}),
        riff({{"fmt ", fmtBody(1, 1, 16)}, {"smpl", std::vector<uint8_t>(12, 0)}, {"data", pcm16(64)}}),
        riff({{"fmt ", fmtBody(1, 1, 16)}, {"brve", std::vector<uint8_t>(4, 0)}, {"data", pcm16(64)}}),
        riff({{"fmt ", fmtBody(1, 1, 16)}, {"clm ", std::vector<uint8_t>(3, '2')}, {"data", pcm16(64)}}),
        hugeCue,
    };
    for (size_t i = 0; i < files.size(); ++i) {
        auto r = parse(files[i]);
        EXPECT_FALSE(r.ok) << "case " << i;
        EXPECT_FALSE(r.error.empty()) << "case " << i;
    }
}

// Sizes and counts chosen so that 32-bit arithmetic would wrap them back inside the file.
TEST(WavWavetableReader, CraftedSizesCannotReachPastTheFile) {
    // 4 + 24 * 0x0AAAAAAB is 12 modulo 2^32: the 12-byte chunk would seem to hold all its points.
    std::vector<uint8_t> wrappingCue = u32pair(0x0AAAAAABu, 0);
    wrappingCue.resize(12, 0);
    // An odd size of 0xFFFFFFFF padded to even is 2^32, which is 0 in 32 bits.
    auto fourGigabytes = riff({{"fmt ", fmtBody(1, 1, 16)}, {"data", pcm16(64)}});
    for (int k = 0; k < 4; ++k) fourGigabytes[fourGigabytes.size() - 132 + k] = 0xFF;
    // A loop ending before it starts gives a negative frame size.
    std::vector<uint8_t> backwardsLoop(60, 0);
    backwardsLoop[28] = 1;
    backwardsLoop[44] = 0xFF;
    std::vector<std::vector<uint8_t>> refused{
        riff({{"fmt ", fmtBody(1, 1, 16)}, {"cue ", wrappingCue}, {"data", pcm16(64)}}),
        riff({{"fmt ", fmtBody(1, 1, 16)}, {"smpl", backwardsLoop}, {"data", pcm16(4096)}}),
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        auto r = parse(refused[i]);
        EXPECT_FALSE(r.ok) << "case " << i;
        EXPECT_FALSE(r.error.empty()) << "case " << i;
    }
    // The 4 GB chunk is one the file does not hold: the scan ends before it.
    auto cut = parse(fourGigabytes);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.error, kNoData);

    // A second fmt chunk after the data widens each sample to 65535 four-byte channels: the data was
    // counted as mono 16-bit, but only what lies inside the data chunk may be copied.
    auto widened =
        parse(riff({{"fmt ", fmtBody(1, 1, 16)}, {"data", pcm16(64)}, {"fmt ", fmtBody(3, 65535, 32)}}));
    ASSERT_TRUE(widened.ok) << widened.error;
    ASSERT_GE(widened.samples.size(), 8u);
    EXPECT_EQ(widened.samples[1], 0x40);
    EXPECT_EQ(widened.samples[3], 0x40);
    for (size_t i = 4; i < widened.samples.size(); ++i) ASSERT_EQ(widened.samples[i], 0) << i;
}

}  // namespace
