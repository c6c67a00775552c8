#include "recorders/TakeFile.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

std::string le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

std::string chunk(const std::string& id, const std::string& body) {
    std::string s = id + le(static_cast<uint32_t>(body.size()), 4) + body;
    if (body.size() & 1) s.push_back('\0');
    return s;
}

std::string fmtBody(int format, int channels, uint32_t rate, int bits, bool extensible = false) {
    std::string b = le(extensible ? 0xFFFE : format, 2) + le(channels, 2) + le(rate, 4) +
                    le(rate * channels * bits / 8, 4) + le(channels * bits / 8, 2) + le(bits, 2);
    if (extensible) b += le(22, 2) + le(bits, 2) + le(0, 4) + le(format, 2) + std::string(14, '\x01');
    return b;
}

std::string riff(const std::string& chunks) {
    return "RIFF" + le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

/** First-channel frames given as values -1..1, encoded at a depth; the other channels hold 0.9. */
std::string pcmData(int format, int bits, int channels, size_t frames,
                    const std::function<double(size_t)>& value) {
    std::string d;
    for (size_t k = 0; k < frames; ++k) {
        for (int c = 0; c < channels; ++c) {
            double v = c == 0 ? value(k) : 0.9;
            if (format == 3 && bits == 32) {
                float f = static_cast<float>(v);
                uint32_t u;
                std::memcpy(&u, &f, 4);
                d += le(u, 4);
            } else if (format == 3) {
                uint64_t u;
                std::memcpy(&u, &v, 8);
                d += le(static_cast<uint32_t>(u), 4) + le(static_cast<uint32_t>(u >> 32), 4);
            } else if (bits == 8) {
                d.push_back(static_cast<char>(static_cast<int>(std::lround(v * 128)) + 128));
            } else {
                double scale = std::ldexp(1.0, bits - 1);
                auto s = static_cast<int64_t>(std::llround(std::min(v * scale, scale - 1)));
                d += le(static_cast<uint32_t>(s), bits / 8);
            }
        }
    }
    return d;
}

class TakeFiles : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char pattern[] = "/tmp/copperlad-takes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

void fillOneBar(recorders::Take& t) {
    t.length = 2000;
    t.bars = 1.0;
    t.seconds = 2.0;
    t.bpm = 120.0;
    for (int i = 0; i < 2000; ++i) t.samples[i] = static_cast<float>(std::sin(i * 0.01) * 9.0);
    t.samples[3] = 12.f;
    t.samples[4] = NAN;
}

}  // namespace

TEST_F(TakeFiles, WrittenTakeHasTheStatedLayoutAndReadsBack) {
    recorders::Take t;
    fillOneBar(t);
    EXPECT_EQ(recorders::takeMetaJson(t), R"({"version":1,"mode":"sync","bars":1.0,"bpm":120.0})");
    std::string path = (dir / "QUILLOW-001.wav").string();
    ASSERT_TRUE(recorders::writeTakeWav(path, t));
    EXPECT_EQ(fs::file_size(path), 8102u);
    std::string bytes = recorders::takeWavBytes(t);
    EXPECT_EQ(bytes.substr(36, 4), "qulw");
    EXPECT_EQ(bytes.substr(94, 4), "data");
    EXPECT_EQ(static_cast<uint8_t>(bytes[24]) | (static_cast<uint8_t>(bytes[25]) << 8), 1000);

    recorders::Take back;
    recorders::TakeReadResult r = recorders::readTakeWav(path, back);
    EXPECT_EQ(r.code, recorders::TAKE_READ_OK);
    EXPECT_FALSE(r.truncated);
    EXPECT_EQ(back.length, 2000);
    EXPECT_EQ(back.mode, recorders::TAKE_SYNC);
    EXPECT_DOUBLE_EQ(back.bars, 1.0);
    EXPECT_DOUBLE_EQ(back.seconds, 2.0);
    EXPECT_DOUBLE_EQ(back.bpm, 120.0);
    EXPECT_EQ(back.name.get(), "QUILLOW-001");
    EXPECT_FALSE(back.modified.load());
    EXPECT_FLOAT_EQ(back.samples[3], 10.f);
    EXPECT_FLOAT_EQ(back.samples[4], 0.f);
    for (int i = 5; i < 2000; ++i) ASSERT_NEAR(back.samples[i], t.samples[i], 1e-5) << i;
}

TEST_F(TakeFiles, OddMetadataGetsAPadByte) {
    recorders::Take t;
    fillOneBar(t);
    t.mode = recorders::TAKE_FREE;
    t.seconds = 2.5;  // {"version":1,"mode":"free","seconds":2.5,"bpm":120.0} is 53 bytes
    std::string bytes = recorders::takeWavBytes(t);
    ASSERT_EQ(recorders::takeMetaJson(t).size() % 2, 1u);
    size_t m = recorders::takeMetaJson(t).size();
    EXPECT_EQ(bytes[44 + m], '\0');
    EXPECT_EQ(bytes.substr(44 + m + 1, 4), "data");
}

TEST_F(TakeFiles, AFailedWriteLeavesTheOldFileWhole) {
    std::string path = (dir / "QUILLOW-001.wav").string();
    recorders::Take small;
    fillOneBar(small);
    small.length = 100;
    ASSERT_TRUE(recorders::writeTakeWav(path, small));
    const auto before = fs::file_size(path);

    // A file-size limit makes the write of a longer take fail part-way.
    recorders::Take big;
    fillOneBar(big);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = 4000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool ok = recorders::writeTakeWav(path, big);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(fs::file_size(path), before);
    recorders::Take back;
    EXPECT_EQ(recorders::readTakeWav(path, back).code, recorders::TAKE_READ_OK);
    EXPECT_EQ(back.length, 100);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(TakeFiles, ImportsEveryDepthAsAFreeTake) {
    struct Case {
        int format, bits;
        bool extensible;
    };
    const Case cases[] = {{1, 8, false},  {1, 16, false}, {1, 24, false}, {1, 32, false},
                          {3, 32, false}, {3, 64, false}, {1, 16, true},  {3, 32, true}};
    for (const Case& c : cases) {
        auto value = [](size_t k) { return k < 1000 ? 0.5 : -0.25; };
        std::string bytes = riff(chunk("fmt ", fmtBody(c.format, 1, 1000, c.bits, c.extensible)) +
                                 chunk("data", pcmData(c.format, c.bits, 1, 2000, value)));
        recorders::Take t;
        ASSERT_EQ(recorders::readTakeWav(write("in.wav", bytes), t).code, recorders::TAKE_READ_OK) << c.bits;
        EXPECT_EQ(t.mode, recorders::TAKE_FREE);
        EXPECT_EQ(t.length, 2000);
        EXPECT_NEAR(t.samples[10], 5.0, 0.1) << c.format << "/" << c.bits;
        EXPECT_NEAR(t.samples[1500], -2.5, 0.1) << c.format << "/" << c.bits;
        EXPECT_EQ(t.name.get(), "in");
    }
}

TEST_F(TakeFiles, ResamplesToOneSamplePerMillisecond) {
    // 48 kHz 16-bit stereo, 2 s: each sample the mean of 48 left frames.
    std::string stereo =
        riff(chunk("fmt ", fmtBody(1, 2, 48000, 16)) +
             chunk("data", pcmData(1, 16, 2, 96000, [](size_t k) { return (k % 48) / 48.0; })));
    recorders::Take t;
    ASSERT_EQ(recorders::readTakeWav(write("stereo.wav", stereo), t).code, recorders::TAKE_READ_OK);
    EXPECT_EQ(t.length, 2000);
    EXPECT_DOUBLE_EQ(t.seconds, 2.0);
    EXPECT_DOUBLE_EQ(t.bpm, 120.0);
    EXPECT_NEAR(t.samples[700], 10.0 * 23.5 / 48.0, 1e-3);

    // 500 Hz doubles by interpolation; the last sample repeats the last frame.
    std::string slow = riff(chunk("fmt ", fmtBody(3, 1, 500, 32)) +
                            chunk("data", pcmData(3, 32, 1, 10, [](size_t k) { return k * 0.1; })));
    ASSERT_EQ(recorders::readTakeWav(write("slow.wav", slow), t).code, recorders::TAKE_READ_OK);
    EXPECT_EQ(t.length, 20);
    EXPECT_NEAR(t.samples[3], 1.5, 1e-5);
    EXPECT_NEAR(t.samples[19], 9.0, 1e-5);
}

TEST_F(TakeFiles, LongFilesAreCutToThreeMinutes) {
    auto silence = [](size_t) { return 0.0; };
    for (auto [frames, truncated] : {std::pair{1440008u, true}, std::pair{1440000u, false}}) {
        std::string bytes =
            riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", pcmData(1, 8, 1, frames, silence)));
        recorders::Take t;
        recorders::TakeReadResult r = recorders::readTakeWav(write("long.wav", bytes), t);
        ASSERT_EQ(r.code, recorders::TAKE_READ_OK);
        EXPECT_EQ(r.truncated, truncated);
        EXPECT_EQ(t.length, recorders::kTakeCapacity);
        EXPECT_DOUBLE_EQ(t.seconds, 180.0);
    }
}

TEST_F(TakeFiles, ReaderCodesForDamagedAndForeignFiles) {
    auto data = [](size_t frames) { return pcmData(1, 16, 1, frames, [](size_t) { return 0.25; }); };
    std::string fmt = chunk("fmt ", fmtBody(1, 1, 1000, 16));
    struct Case {
        const char* what;
        std::string bytes;
        int32_t code;
        int32_t length;
    };
    std::string cutData = riff(fmt + "data" + le(4000, 4) + data(100));  // claims 2000 frames, holds 100
    const Case cases[] = {
        {"text", "hello, this is not a wave file", recorders::TAKE_NOT_A_WAV, 0},
        {"short", "RIFF", recorders::TAKE_NOT_A_WAV, 0},
        {"header only", riff(""), recorders::TAKE_EMPTY, 0},
        {"no fmt", riff(chunk("data", data(10))), recorders::TAKE_UNSUPPORTED, 0},
        {"no chunks", riff(chunk("LIST", "abc")), recorders::TAKE_EMPTY, 0},
        {"empty data", riff(fmt + chunk("data", "")), recorders::TAKE_EMPTY, 0},
        {"adpcm", riff(chunk("fmt ", fmtBody(2, 1, 1000, 4)) + chunk("data", data(10))),
         recorders::TAKE_UNSUPPORTED, 0},
        {"12 bits", riff(chunk("fmt ", fmtBody(1, 1, 1000, 12)) + chunk("data", data(10))),
         recorders::TAKE_UNSUPPORTED, 0},
        {"odd chunk before", riff(chunk("junk", "abc") + fmt + chunk("data", data(30))),
         recorders::TAKE_READ_OK, 30},
        {"cut data", cutData, recorders::TAKE_READ_OK, 100},
    };
    for (const Case& c : cases) {
        recorders::Take t;
        t.length = 77;
        recorders::TakeReadResult r = recorders::readTakeWav(write("case.wav", c.bytes), t);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(t.length, c.code == recorders::TAKE_READ_OK ? c.length : 77) << c.what;
    }
    recorders::Take t;
    EXPECT_EQ(recorders::readTakeWav((dir / "missing.wav").string(), t).code, recorders::TAKE_CANT_OPEN);
}

TEST(TakeMeta, NumbersAndParsing) {
    EXPECT_EQ(recorders::fmtDouble(2.0), "2.0");
    EXPECT_EQ(recorders::fmtDouble(0.1), "0.1");
    EXPECT_EQ(recorders::fmtDouble(1e20), "1e+20");
    // A locale with a decimal comma changes neither the written nor the read form.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(recorders::fmtDouble(2.5), "2.5");
        double v = 0;
        EXPECT_TRUE(recorders::findNumber(R"({"bpm": 97.5})", "bpm", v));
        EXPECT_DOUBLE_EQ(v, 97.5);
        std::setlocale(LC_NUMERIC, "C");
    }
    struct Case {
        const char* text;
        bool ok;
        int32_t mode;
        double bars, seconds, bpm;
    };
    const Case cases[] = {
        {R"({"version":1,"mode":"sync","bars":2.0,"bpm":60.0})", true, recorders::TAKE_SYNC, 2.0, 8.0, 60.0},
        {R"({"version":1,"mode":"sync","bars":3,"bpm":120})", true, recorders::TAKE_SYNC, 1.0, 2.0, 120.0},
        {R"({"version":2,"mode":"free","seconds":5000,"bpm":2000})", true, recorders::TAKE_FREE, 1.0, 3840.0,
         1000.0},
        {R"({"version":0,"mode":"sync","bars":1,"bpm":120})", false, 0, 0, 0, 0},
        {R"({"version":1,"mode":sync,"bars":1,"bpm":120})", false, 0, 0, 0, 0},
        {R"({"version":1,"mode":"loop","bars":1,"bpm":120})", false, 0, 0, 0, 0},
        {R"({"version":1,"mode":"free","seconds":0,"bpm":120})", false, 0, 0, 0, 0},
        {R"({"version":1,"mode":"sync","bars":1,"bpm":-4})", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        recorders::Take t;
        t.bars = 9;
        EXPECT_EQ(recorders::parseTakeMeta(c.text, t), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(t.bars, 9) << c.text;
            continue;
        }
        EXPECT_EQ(t.mode, c.mode) << c.text;
        if (c.mode == recorders::TAKE_SYNC) {
            EXPECT_DOUBLE_EQ(t.bars, c.bars) << c.text;
        }
        EXPECT_DOUBLE_EQ(t.seconds, c.seconds) << c.text;
        EXPECT_DOUBLE_EQ(t.bpm, c.bpm) << c.text;
    }
}

TEST(TakePacking, SixteenBitPatchCopy) {
    recorders::Take t;
    t.length = 4;
    t.samples[0] = 10.f;
    t.samples[1] = -10.f;
    t.samples[2] = NAN;
    t.samples[3] = 1.f;
    std::vector<uint8_t> bytes = recorders::packSamples16(t);
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 32767);
    EXPECT_EQ(static_cast<int16_t>(bytes[2] | (bytes[3] << 8)), -32767);
    recorders::Take back;
    int32_t generation = back.generation;
    ASSERT_TRUE(recorders::unpackSamples16(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.length, 4);
    EXPECT_NE(back.generation.load(), generation);
    EXPECT_FLOAT_EQ(back.samples[0], 10.f);
    EXPECT_FLOAT_EQ(back.samples[1], -10.f);
    EXPECT_FLOAT_EQ(back.samples[2], 0.f);
    EXPECT_NEAR(back.samples[3], 1.f, 2e-4);
    uint8_t minimum[2] = {0x00, 0x80};  // -32768
    ASSERT_TRUE(recorders::unpackSamples16(minimum, 2, back));
    EXPECT_FLOAT_EQ(back.samples[0], -10.f);
    EXPECT_TRUE(recorders::unpackSamples16(nullptr, 0, back));
    EXPECT_EQ(back.length, 0);
    EXPECT_FALSE(recorders::unpackSamples16(bytes.data(), 3, back));
    EXPECT_FALSE(recorders::unpackSamples16(nullptr, 2, back));
}

TEST(TakeNames, ListingStepsAndNextName) {
    EXPECT_EQ(recorders::sortedWavNames({"b.wav", "take.WAV", "notes.txt", "A.wav", "a.wav", ".wav"}),
              (std::vector<std::string>{".wav", "A.wav", "a.wav", "b.wav", "take.WAV"}));
    std::vector<std::string> names = {"a.wav", "b.wav", "c.wav"};
    EXPECT_EQ(recorders::stepName(names, "c.wav", 1), 0);
    EXPECT_EQ(recorders::stepName(names, "a.wav", -1), 2);
    EXPECT_EQ(recorders::stepName(names, "a.wav", 5), 2);
    EXPECT_EQ(recorders::stepName(names, "zzz", -1), 2);
    EXPECT_EQ(recorders::stepName(names, "zzz", 3), 0);
    EXPECT_EQ(recorders::stepName({}, "a.wav", 1), -1);
    EXPECT_EQ(recorders::nextTakeName({}), "QUILLOW-001.wav");
    EXPECT_EQ(recorders::nextTakeName({"QUILLOW-7.WAV", "QUILLOW-.wav", "QUILLOW-1234567.wav", "x.wav"}),
              "QUILLOW-008.wav");
    EXPECT_EQ(recorders::nextTakeName({"quillow-999.wav"}), "QUILLOW-1000.wav");
}
