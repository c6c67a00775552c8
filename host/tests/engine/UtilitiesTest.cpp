#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <rack.hpp>
#include <unistd.h>

TEST(Random, SeededDrawsRepeatAndFloatsUseTheTop32Bits) {
    rack::random::seed(1234);
    uint64_t first = rack::random::u64();
    rack::random::seed(1234);
    EXPECT_EQ(rack::random::u64(), first);

    rack::random::seed(99);
    rack::random::Xoroshiro128Plus copy = rack::random::local();
    uint64_t raw = copy();
    EXPECT_FLOAT_EQ(rack::random::uniform(), float(uint32_t(raw >> 32)) * 2.32830629e-10f);
    for (int i = 0; i < 10000; i++) {
        float u = rack::random::uniform();
        ASSERT_GE(u, 0.f);
        ASSERT_LE(u, 1.f);
    }
}

TEST(String, FormattingCaseAndBase64) {
    EXPECT_EQ(rack::string::f("%d-%s", 7, "x"), "7-x");
    EXPECT_EQ(rack::string::f("%s", std::string(300, 'a').c_str()).size(), 300u);
    EXPECT_EQ(rack::string::lowercase("AbC"), "abc");
    EXPECT_EQ(rack::string::uppercase("AbC"), "ABC");
    for (std::string s : {"", "a", "ab", "abc", "abcd", "any carnal pleas"}) {
        std::vector<uint8_t> bytes(s.begin(), s.end());
        std::string encoded = rack::string::toBase64(bytes);
        EXPECT_EQ(encoded.size() % 4, 0u);
        EXPECT_EQ(rack::string::fromBase64(encoded), bytes) << s;
    }
    EXPECT_EQ(rack::string::toBase64(std::vector<uint8_t>{'M', 'a'}), "TWE=");
    std::vector<uint8_t> binary(256);
    for (int i = 0; i < 256; i++) binary[size_t(i)] = uint8_t(i);
    EXPECT_EQ(rack::string::fromBase64(rack::string::toBase64(binary)), binary);
}

TEST(System, FileNamePartsAndFolders) {
    EXPECT_EQ(rack::system::join("a", "b", "c.wav"), "a/b/c.wav");
    EXPECT_EQ(rack::system::getDirectory("a/b/c.wav"), "a/b");
    EXPECT_EQ(rack::system::getFilename("a/b/c.wav"), "c.wav");
    EXPECT_EQ(rack::system::getStem("a/b/c.tar.wav"), "c.tar");
    EXPECT_EQ(rack::system::getExtension("a/b/c.wav"), ".wav");
    EXPECT_EQ(rack::system::getExtension("a/b/c"), "");

    const std::string top = ::testing::TempDir() + "zazivi-system-test-" + std::to_string(::getpid());
    std::string dir = top + "/x/y";
    EXPECT_TRUE(rack::system::createDirectories(dir));
    EXPECT_TRUE(rack::system::isDirectory(dir));
    std::string file = rack::system::join(dir, "f.bin");
    rack::system::writeFile(file, {1, 2, 3});
    EXPECT_EQ(rack::system::getFileSize(file), 3u);
    EXPECT_EQ(rack::system::readFile(file), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(rack::system::remove(file));
    EXPECT_FALSE(rack::system::exists(file));
    EXPECT_GT(rack::system::removeRecursively(top), 0);
    EXPECT_FALSE(rack::system::readFile(file).size());
}

TEST(Logger, LinesCarryLevelFileLineAndFunction) {
    std::vector<std::string> lines;
    rack::logger::setSink([&](rack::logger::Level, const std::string& line) { lines.push_back(line); });
    WARN("hello %d", 5);
    rack::logger::resetSink();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("warn"), std::string::npos);
    EXPECT_NE(lines[0].find("UtilitiesTest.cpp"), std::string::npos);
    EXPECT_NE(lines[0].find("hello 5"), std::string::npos);
}

TEST(Logger, InformationGoesToTheLogFileAndWarningsToTheTerminalToo) {
    const std::string file = ::testing::TempDir() + "zazivi-logger-test.txt";
    ASSERT_TRUE(rack::logger::openFile(file));
    rack::logger::setTerminalLevel(rack::logger::WARN_LEVEL);
    ::testing::internal::CaptureStderr();
    INFO("quiet %d", 1);
    WARN("loud %d", 2);
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    rack::logger::setTerminalLevel(rack::logger::DEBUG_LEVEL);
    ASSERT_TRUE(rack::logger::openFile(""));
    EXPECT_EQ(terminal.find("quiet 1"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("loud 2"), std::string::npos) << terminal;
    const std::vector<uint8_t> bytes = rack::system::readFile(file);
    const std::string logged(bytes.begin(), bytes.end());
    EXPECT_NE(logged.find("quiet 1"), std::string::npos) << logged;
    EXPECT_NE(logged.find("loud 2"), std::string::npos) << logged;
    std::string error;
    EXPECT_FALSE(rack::logger::openFile(::testing::TempDir() + "no-such-folder/log.txt", &error));
    EXPECT_NE(error.find("no-such-folder/log.txt"), std::string::npos) << error;
    rack::system::remove(file);
}

// A user reads a warning as a sentence after the command's name; the log file keeps where it came from.
TEST(Logger, TheTerminalMayShowTheMessageAloneWhileTheFileKeepsItsSource) {
    const std::string file = ::testing::TempDir() + "zazivi-logger-form-test.txt";
    ASSERT_TRUE(rack::logger::openFile(file));
    rack::logger::setTerminalLevel(rack::logger::WARN_LEVEL);
    rack::logger::setTerminalForm(rack::logger::TerminalForm::Message, "zazivi run: ");
    ::testing::internal::CaptureStderr();
    INFO("quiet %d", 1);
    WARN("the patch plays %d", 2);
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    rack::logger::setTerminalForm(rack::logger::TerminalForm::Tagged);
    ::testing::internal::CaptureStderr();
    WARN("tagged %d", 3);
    const std::string tagged = ::testing::internal::GetCapturedStderr();
    rack::logger::setTerminalLevel(rack::logger::DEBUG_LEVEL);
    ASSERT_TRUE(rack::logger::openFile(""));
    EXPECT_EQ(terminal, "zazivi run: the patch plays 2\n");
    EXPECT_EQ(tagged.rfind("[warn UtilitiesTest.cpp:", 0), 0u) << tagged;
    const std::vector<uint8_t> bytes = rack::system::readFile(file);
    const std::string logged(bytes.begin(), bytes.end());
    EXPECT_NE(logged.find("[warn UtilitiesTest.cpp:"), std::string::npos) << logged;
    EXPECT_NE(logged.find("] the patch plays 2\n"), std::string::npos) << logged;
    rack::system::remove(file);
}

TEST(Asset, PluginFilesLiveInThePluginFolder) {
    rack::plugin::Plugin p;
    p.path = "/plugins/X";
    EXPECT_EQ(rack::asset::plugin(&p, "res/a.svg"), "/plugins/X/res/a.svg");
    std::string old = rack::asset::userDir();
    rack::asset::setUserDir("/tmp/u");
    EXPECT_EQ(rack::asset::user("s.json"), "/tmp/u/s.json");
    rack::asset::setUserDir(old);
}

// The clamp gives fmax(fmin(x, b), a), bit for bit, and the same bits on every target. Where x ties
// a bound at zero with the other sign, the libraries differ (x86-64's returns the bound, armhf's
// x), so there the clamp is held to the bound, which is what every recorded output was made with.
TEST(Math, ClampIsFminFmaxToTheBitOnEveryTarget) {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {-inf, -2.5f, -1.f, -0.f, 0.f, 0.25f, 1.f, 3.f, inf, std::nanf("")};
    auto bits = [](float v) {
        uint32_t w;
        std::memcpy(&w, &v, sizeof w);
        return w;
    };
    for (float x : values) {
        for (float a : values) {
            for (float b : values) {
                const float got = rack::math::clamp(x, a, b);
                const float upper = x == 0.f && b == 0.f ? b : std::fmin(x, b);
                const float want = upper == 0.f && a == 0.f ? a : std::fmax(upper, a);
                EXPECT_EQ(bits(got), bits(want)) << x << " in [" << a << ", " << b << "]";
            }
        }
    }
}

TEST(Math, ClampRescaleAndRect) {
    EXPECT_FLOAT_EQ(rack::math::clamp(5.f, 0.f, 1.f), 1.f);
    EXPECT_FLOAT_EQ(rack::math::rescale(5.f, 0.f, 10.f, -1.f, 1.f), 0.f);
    EXPECT_EQ(rack::math::eucMod(-1, 4), 3);
    EXPECT_EQ(rack::math::eucDiv(-1, 4), -1);
    rack::math::Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(rack::math::Vec(5, 5)));
    EXPECT_FALSE(r.contains(rack::math::Vec(10, 5)));
    EXPECT_EQ(r.getCenter(), rack::math::Vec(5, 5));
}
