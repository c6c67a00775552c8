#include "common/FileReplace.hpp"
#include "common/PresetFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(PresetNames, RecognisedNames) {
    EXPECT_FALSE(shapes::isPresetFileName(".json"));
    EXPECT_TRUE(shapes::isPresetFileName("a.json"));
    EXPECT_TRUE(shapes::isPresetFileName("A.JSON"));
    EXPECT_FALSE(shapes::isPresetFileName(".hidden.json"));
    EXPECT_FALSE(shapes::isPresetFileName("x.jsonx"));
}

TEST(PresetNames, SortedCaseInsensitivelyThenByBytes) {
    auto sorted = shapes::sortedPresetNames(
        {"preset 001.json", "B.json", ".x.json", "Preset 001.json", "a.json", "notes.txt"});
    std::vector<std::string> expected = {"a.json", "B.json", "Preset 001.json", "preset 001.json"};
    EXPECT_EQ(sorted, expected);
}

TEST(PresetNames, NextNameCountsOnlyNumberedPresets) {
    EXPECT_EQ(shapes::nextPresetName({}), "Preset 001.json");
    EXPECT_EQ(shapes::nextPresetName(
                  {"Preset 004.json", "preset 010.JSON", "Preset 7.json", "Preset 12a.json", "My.json"}),
              "Preset 011.json");
    EXPECT_EQ(shapes::nextPresetName({"Preset 1234567.json"}), "Preset 001.json");
    EXPECT_EQ(shapes::nextPresetName({"Preset 1233.json"}), "Preset 1234.json");
}

// A temporary host root as the working folder, with the volumes a test asks for.
class HostRoot : public ::testing::Test {
  protected:
    fs::path previous = fs::current_path();
    fs::path root;
    void SetUp() override {
        char pattern[] = "/tmp/copperlad-root-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::current_path(root);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(root);
    }
    static void write(const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    }
};

TEST_F(HostRoot, DefaultFolderFollowsThePresentVolumes) {
    EXPECT_EQ(shapes::defaultPresetFolder(), "");
    fs::create_directory("usb:");
    EXPECT_EQ(shapes::defaultPresetFolder(), "usb:/Copperlad/Grendl");
    fs::create_directory("sdc:");
    EXPECT_EQ(shapes::defaultPresetFolder(), "sdc:/Copperlad/Grendl");
}

TEST_F(HostRoot, ReadsListsAndMakesFolders) {
    std::string text = "stale";
    EXPECT_FALSE(shapes::readText("missing.json", text));
    write("empty", "");
    EXPECT_TRUE(shapes::readText("empty", text));
    EXPECT_EQ(text, "");
    write("big", std::string(200000, 'x'));
    EXPECT_TRUE(shapes::readText("big", text));
    EXPECT_EQ(text.size(), 65536u);

    EXPECT_TRUE(shapes::fileNames("nowhere").empty());
    EXPECT_TRUE(shapes::ensureDirectory("sdc:/Copperlad/Grendl"));
    write("sdc:/Copperlad/Grendl/a.json", "{}");
    auto names = shapes::fileNames("sdc:/Copperlad/Grendl");
    EXPECT_NE(std::find(names.begin(), names.end(), "a.json"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "."), names.end());  // nothing is filtered
    write("file", "x");
    EXPECT_FALSE(shapes::ensureDirectory("file/sub"));
}

TEST_F(HostRoot, ReplacingAFileIsWholeOrNothing) {
    write("preset.json", "old");
    EXPECT_TRUE(copperlad::writeFileReplacing("preset.json", "new text"));
    std::string text;
    ASSERT_TRUE(shapes::readText("preset.json", text));
    EXPECT_EQ(text, "new text");
    EXPECT_FALSE(copperlad::writeFileReplacing("missing/preset.json", "x"));
    // A replacement that cannot land leaves the target as it was and no temporary file behind.
    fs::create_directory("taken");
    EXPECT_FALSE(copperlad::writeFileReplacing("taken", "x"));
    EXPECT_TRUE(fs::is_directory("taken"));
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2);
}

}  // namespace
