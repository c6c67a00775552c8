#include "Filesystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include "BrevoDataIndex.h"
#include "StorageTestSupport.h"

namespace fs = ghc::filesystem;

namespace {

TEST(FilesystemPath, NormalisesSlashesAndKeepsANetworkRoot) {
    EXPECT_EQ(fs::path("a//b///c").string(), "a/b/c");
    EXPECT_EQ(fs::path("//host//x").string(), "//host/x");
    EXPECT_EQ(fs::path("sdc:/x//y").string(), "sdc:/x/y");
    EXPECT_TRUE(fs::path("sdc:/x").is_relative());
}

TEST(FilesystemPath, RefusesInvalidUtf8) {
    try {
        fs::path p(
            std::string("a\xff"
                        "b"));
        FAIL() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code().value(), EILSEQ);
        EXPECT_EQ(std::string(e.what()).rfind("Illegal byte sequence for unicode character.", 0), 0u);
    }
}

TEST(FilesystemPath, ElementOperations) {
    EXPECT_EQ((fs::path("a") / fs::path("b")).string(), "a/b");
    EXPECT_EQ((fs::path("a/") / fs::path("b")).string(), "a/b");
    EXPECT_EQ((fs::path("a") / fs::path("/b")).string(), "/b");
    EXPECT_EQ((fs::path("a") / fs::path()).string(), "a/");
    EXPECT_EQ((fs::path() / fs::path("b")).string(), "b");
    EXPECT_EQ(fs::path("Delay/a.brvfx").parent_path().string(), "Delay");
    EXPECT_EQ(fs::path("a.brvfx").parent_path().string(), "");
    EXPECT_EQ(fs::path("x/Table.One.wt").extension().string(), ".wt");
    EXPECT_EQ(fs::path("x/.hidden").extension().string(), "");
    EXPECT_EQ(fs::path("x/y/").filename().string(), "");
    EXPECT_EQ(fs::path("/r/fx/Delay/Mine/x.brvfx").lexically_relative(fs::path("/r/fx")).string(),
              "Delay/Mine/x.brvfx");
    EXPECT_EQ(fs::path("/a/b").lexically_relative(fs::path("/a/b")).string(), ".");
    EXPECT_EQ(fs::path("/a/x").lexically_relative(fs::path("/a/b/c")).string(), "../../x");
    EXPECT_TRUE(fs::path("a").lexically_relative(fs::path("/a")).empty());
    std::vector<std::string> elements;
    for (const auto& e : fs::path("/a/b/")) elements.push_back(e.string());
    EXPECT_EQ(elements, (std::vector<std::string>{"/", "a", "b", ""}));
}

TEST(FilesystemPath, SeparatorSortsBeforeEveryOtherByte) {
    EXPECT_LT(fs::path("a/b"), fs::path("a-b"));
    EXPECT_LT(fs::path("a"), fs::path("a b"));
    EXPECT_LT(fs::path(""), fs::path("Delay"));
    EXPECT_LT(fs::path("a"), fs::path("/a"));
    EXPECT_EQ(fs::path("x/y"), fs::path("x//y"));
}

TEST(NaturalOrder, Cases) {
    struct Case {
        const char *a, *b;
        int expected;
    };
    for (const Case& c :
         {Case{"Sine", "sine", 0}, Case{"Wave 9", "Wave 10", -1}, Case{"Saw 2", "saw 10", -1},
          Case{"x02", "x1", -1}, Case{"007", "7", -1}, Case{"007", "08", -1}, Case{"012", "12", -1},
          Case{"a b", "ab", 0}, Case{"", "a", -1}, Case{"", "   ", 0}, Case{"Basic/10", "Basic/2", 1}}) {
        EXPECT_EQ(strnatcasecmp(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(strnatcasecmp(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

struct FilesystemIndexTest : ::testing::Test {
    void SetUp() override { Brevo::DataIndex::setRoot(brevotest::dataDir()); }
};

TEST_F(FilesystemIndexTest, DataFolderAnswersFromTheIndex) {
    const fs::path root(brevotest::dataDir());
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_TRUE(fs::is_directory(root / fs::path("fx_presets")));
    std::error_code ec;
    EXPECT_EQ(fs::file_size(root / fs::path("windows.wt"), ec), 12u + 9u * 1024u * 2u);
    EXPECT_FALSE(ec);
    EXPECT_EQ(fs::file_size(root / fs::path("wavetables"), ec), 0u);
    EXPECT_FALSE(ec);
    EXPECT_EQ(fs::status(root / fs::path("configuration.xml")).permissions(), static_cast<fs::perms>(0444));

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().string());
    EXPECT_EQ(names,
              (std::vector<std::string>{root.string() + "/configuration.xml", root.string() + "/fx_presets",
                                        root.string() + "/wavetables", root.string() + "/windows.wt"}));
}

TEST_F(FilesystemIndexTest, TheIndexIsAskedFirstEvenWhenTheHostDisagrees) {
    // The index is pointed at a folder that does not exist on disk: its rows still answer.
    brevotest::ScratchDir scratch;
    const std::string ghost = scratch.path() + "/ghost-data";
    Brevo::DataIndex::setRoot(ghost);
    EXPECT_TRUE(fs::is_directory(fs::path(ghost)));
    EXPECT_TRUE(fs::exists(fs::path(ghost + "/fx_presets/Delay/Slapback.brvfx")));
    // A path inside the folder that the index does not list falls through to the host.
    EXPECT_FALSE(fs::exists(fs::path(ghost + "/not-there.txt")));
    scratch.write("ghost-data/not-there.txt", "x");
    EXPECT_TRUE(fs::exists(fs::path(ghost + "/not-there.txt")));
}

TEST(FilesystemHost, HostFoldersAndMissingPaths) {
    brevotest::ScratchDir scratch;
    scratch.write("a.txt", "hello");
    scratch.mkdir("sub");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(scratch.path())))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(fs::file_size(fs::path(scratch.file("a.txt"))), 5u);

    const fs::path missing(scratch.file("missing"));
    std::error_code ec;
    EXPECT_EQ(fs::status(missing, ec).type(), fs::file_type::not_found);
    EXPECT_EQ(ec.value(), ENOENT);
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(fs::file_size(missing, ec), static_cast<uintmax_t>(-1));
    EXPECT_EQ(ec.value(), ENOENT);
    try {
        fs::last_write_time(missing);
        FAIL() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(std::string(e.what()), "No such file or directory: '" + missing.string() + "'");
    }
    EXPECT_THROW(fs::directory_iterator{missing}, fs::filesystem_error);
}

TEST(FilesystemHost, ListedNamesThatAreNotUtf8DoNotEndTheListing) {
    brevotest::ScratchDir scratch;
    scratch.write("good.wt", "x");
    scratch.write("bad\xff\xfe.wt", "x");
    std::vector<std::string> names;
    EXPECT_NO_THROW({
        for (const auto& e : fs::directory_iterator(fs::path(scratch.path())))
            names.push_back(e.path().filename().string());
    });
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bad\xff\xfe.wt", "good.wt"}));
}

TEST(FilesystemHost, FolderCreationIsNotOfferedByThisHost) {
    brevotest::ScratchDir scratch;
    scratch.mkdir("x/y");
    EXPECT_FALSE(fs::create_directories(fs::path(scratch.file("x/y"))));
    const fs::path wanted(scratch.file("x/y/z/w"));
    try {
        fs::create_directories(wanted);
        FAIL() << "no error";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.code().value(), ENOSYS);
        EXPECT_EQ(std::string(e.what()), "Function not implemented: '" + wanted.string() + "'");
    }
    std::error_code ec;
    EXPECT_FALSE(fs::create_directory(fs::path(scratch.file("x")), ec));
    EXPECT_FALSE(ec);
}

TEST(FilesystemHost, FileSizesAboveFourGigabytesAreNotTruncated) {
    brevotest::ScratchDir scratch;
    const std::string file = scratch.file("sparse.bin");
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A sparse file of 5 GiB + 3 bytes costs no disk space.
    ASSERT_EQ(truncate64(file.c_str(), (5LL << 30) + 3), 0);
    std::error_code ec;
    EXPECT_EQ(fs::file_size(fs::path(file), ec), (uintmax_t(5) << 30) + 3);
    EXPECT_FALSE(ec);
}

}  // namespace
