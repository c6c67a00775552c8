#include "BrevoDataIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StorageTestSupport.h"

namespace {

struct DataIndexTest : ::testing::Test {
    void SetUp() override { Brevo::DataIndex::setRoot(brevotest::dataDir()); }
    std::string root() const { return brevotest::dataDir(); }

    std::vector<std::pair<std::string, int>> list(void* handle) {
        std::vector<std::pair<std::string, int>> out;
        while (true) {
            const char* name = nullptr;
            int isDir = -1;
            void* buffer = nullptr;
            EXPECT_EQ(brevo_mm_asset_readdir(handle, &name, &isDir, &buffer), 1);
            if (!name) break;
            out.emplace_back(name, isDir);
        }
        return out;
    }
};

TEST_F(DataIndexTest, DataFolderItselfIsAFolderHoweverItIsWritten) {
    for (const std::string& p : {root(), root() + "/", root() + "//", std::string("/").append(root())}) {
        int isDir = -1;
        uint32_t size = 99;
        ASSERT_EQ(brevo_mm_asset_stat(p.c_str(), &isDir, &size), 1) << p;
        EXPECT_EQ(isDir, 1);
        EXPECT_EQ(size, 0u);
    }
}

TEST_F(DataIndexTest, TopLevelListingIsTheIndexInByteOrder) {
    void* h = brevo_mm_asset_opendir(root().c_str(), 258);
    ASSERT_NE(h, nullptr);
    auto entries = list(h);
    std::vector<std::pair<std::string, int>> expected{
        {"configuration.xml", 0}, {"fx_presets", 1}, {"wavetables", 1}, {"windows.wt", 0}};
    EXPECT_EQ(entries, expected);
    // Past the end the listing keeps answering with the end marker.
    const char* name = "x";
    int isDir = 0;
    void* buffer = nullptr;
    EXPECT_EQ(brevo_mm_asset_readdir(h, &name, &isDir, &buffer), 1);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(brevo_mm_asset_closedir(h), 1);
    EXPECT_EQ(brevo_mm_asset_closedir(h), 0);
    EXPECT_EQ(brevo_mm_asset_readdir(h, &name, &isDir, &buffer), 0);
}

TEST_F(DataIndexTest, ChildFoldersAreListedOnceWithoutTheirDescendants) {
    void* h = brevo_mm_asset_opendir((root() + "//fx_presets///").c_str(), 10);
    ASSERT_NE(h, nullptr);
    auto entries = list(h);
    std::vector<std::pair<std::string, int>> expected{
        {"Chorus", 1}, {"Delay", 1}, {"Reverb 1", 1}, {"Ventoria", 1}};
    EXPECT_EQ(entries, expected);
    brevo_mm_asset_closedir(h);
}

TEST_F(DataIndexTest, TwoListingsOfOneFolderKeepTheirOwnPositions) {
    void* a = brevo_mm_asset_opendir(root().c_str(), 258);
    void* b = brevo_mm_asset_opendir(root().c_str(), 258);
    const char* na = nullptr;
    const char* nb = nullptr;
    int d = 0;
    void* buf = nullptr;
    brevo_mm_asset_readdir(a, &na, &d, &buf);
    EXPECT_STREQ(na, "configuration.xml");
    brevo_mm_asset_readdir(a, &na, &d, &buf);
    EXPECT_STREQ(na, "fx_presets");
    brevo_mm_asset_readdir(b, &nb, &d, &buf);
    EXPECT_STREQ(nb, "configuration.xml");
    brevo_mm_asset_readdir(a, &na, &d, &buf);
    EXPECT_STREQ(na, "wavetables");
    brevo_mm_asset_closedir(a);
    brevo_mm_asset_closedir(b);
}

TEST_F(DataIndexTest, FilesAnswerStatWithTheirSizeButDoNotOpen) {
    const std::string file = root() + "/windows.wt";
    int isDir = -1;
    uint32_t size = 0;
    ASSERT_EQ(brevo_mm_asset_stat(file.c_str(), &isDir, &size), 1);
    EXPECT_EQ(isDir, 0);
    EXPECT_EQ(size, 12u + 9u * 1024u * 2u);
    EXPECT_EQ(brevo_mm_asset_opendir(file.c_str(), 258), nullptr);
}

TEST_F(DataIndexTest, PathsOutsideOrNotListedAreLeftToTheHost) {
    int isDir = 0;
    uint32_t size = 0;
    for (const std::string& p : {root() + "2", root() + "x/windows.wt", root() + "/./windows.wt",
                                 root() + "/fx_presets/../windows.wt", root() + "/WINDOWS.WT",
                                 root() + "/windows", std::string("/somewhere/else")}) {
        EXPECT_EQ(brevo_mm_asset_stat(p.c_str(), &isDir, &size), 0) << p;
        EXPECT_EQ(brevo_mm_asset_opendir(p.c_str(), 258), nullptr) << p;
    }
    int foreign = 0;
    EXPECT_EQ(brevo_mm_asset_closedir(&foreign), 0);
    EXPECT_EQ(brevo_mm_asset_closedir(nullptr), 0);
}

}  // namespace
