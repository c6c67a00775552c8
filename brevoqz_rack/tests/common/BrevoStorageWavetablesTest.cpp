#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "BrevoDataIndex.h"
#include "BrevoPatch.h"
#include "BrevoStorage.h"
#include "StorageTestSupport.h"

namespace {

std::vector<uint8_t> floats(size_t n, float v) {
    std::vector<uint8_t> b(n * 4);
    for (size_t i = 0; i < n; ++i) std::memcpy(b.data() + 4 * i, &v, 4);
    return b;
}

struct WavetableFilesTest : ::testing::Test {
    brevotest::ScratchDir dir;
    BrevoStorage s{brevotest::testConfig()};
    brevotest::ErrorRecorder errors;
    Wavetable wt;
    void SetUp() override { s.errorListeners.insert(&errors); }
};

TEST_F(WavetableFilesTest, WtFilesLoadAndShortDataIsSilence) {
    dir.write("a.wt", brevotest::wtFile(64, 4, 0, floats(64 * 2, 0.5f)));  // two of four frames present
    ASSERT_TRUE(s.load_wt_wt(dir.file("a.wt"), &wt));
    EXPECT_EQ(wt.n_tables, 4);
    EXPECT_EQ(wt.float_tables[0][1][10], 0.5f);
    EXPECT_EQ(wt.float_tables[0][3][10], 0.f);
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_FALSE(s.wavetableLock.held());
}

TEST_F(WavetableFilesTest, WtLimitsAreReported) {
    struct Case {
        int samples, tables;
        bool ok;
    };
    // Each limit is probed on its own axis, so the accepted cases stay small (a full 512 x 4096 table
    // costs seconds of mip filtering under emulation and checks nothing more).
    for (const Case& c : {Case{8192, 1, false}, Case{4097, 1, false}, Case{2, 513, false},
                          Case{4096, 1, true}, Case{2, 512, true}}) {
        errors.reports.clear();
        dir.write("l.wt", brevotest::wtFile(c.samples, static_cast<int16_t>(c.tables), wtf_int16, {}));
        EXPECT_EQ(s.load_wt_wt(dir.file("l.wt"), &wt), c.ok);
        EXPECT_EQ(errors.reports.size(), c.ok ? 0u : 1u);
        if (!c.ok) {
            EXPECT_EQ(errors.reports[0].title, "Wavetable Loading Error");
            EXPECT_NE(errors.reports[0].message.find("You have provided " + std::to_string(c.tables) +
                                                     " frames with " + std::to_string(c.samples) +
                                                     " samples per frame"),
                      std::string::npos);
        }
    }
}

TEST_F(WavetableFilesTest, OtherTagsOrMissingFilesFailQuietly) {
    dir.write("x.wt", brevotest::wtFile(64, 1, 0, floats(64, 0.1f), "abcd"));
    EXPECT_FALSE(s.load_wt_wt(dir.file("x.wt"), &wt));
    EXPECT_FALSE(s.load_wt_wt(dir.file("missing.wt"), &wt));
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_FALSE(wt.has_been_built);
}

TEST_F(WavetableFilesTest, LoadByPathNamesTheOscillatorOnlyOnSuccess) {
    dir.write("y/Table.One.wt", brevotest::wtFile(64, 1, 0, floats(64, 0.1f)));
    wt.queued_path = "queued";
    s.load_wt(dir.file("y/Table.One.wt"), &wt, nullptr);
    EXPECT_TRUE(wt.has_been_built);
    EXPECT_EQ(wt.current_path, "queued");
    EXPECT_TRUE(wt.queued_path.empty());
    s.load_wt(dir.file("y/table.mp3"), &wt, nullptr);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(
        errors.reports[0].message,
        "Unable to load file with extension .mp3! Brevo QZ only supports .wav and .wt wavetable files!");
}

TEST_F(WavetableFilesTest, BrokenWavIsRefusedWithAReportAndLoadsNothing) {
    dir.write("bad.wav", std::vector<uint8_t>{'R', 'I', 'F', 'F', 4,   0,    0,    0,    'W',  'A', 'V',
                                              'E', 'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0x7F, 1,   2});
    EXPECT_FALSE(s.load_wt_wav_portable(dir.file("bad.wav"), &wt));
    EXPECT_FALSE(wt.has_been_built);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].title, "Wavetable Import Error");
    EXPECT_FALSE(s.load_wt_wav_portable(dir.file("none.wav"), &wt));
    EXPECT_EQ(errors.reports.back().message, "Unable to open file '" + dir.file("none.wav") + "'!");
}

// A mono 16-bit WAV of `samples` samples of 16384 (1.0 as a sample reads), with a "brvo" frame
// size when given.
std::vector<uint8_t> monoWav(size_t samples, int brvo = 0) {
    std::vector<uint8_t> body;
    brevotest::appendTag(body, "WAVE");
    brevotest::appendTag(body, "fmt ");
    brevotest::appendU32(body, 16);
    for (uint16_t v : {1, 1}) brevotest::appendU16(body, v);
    brevotest::appendU32(body, 48000);
    brevotest::appendU32(body, 96000);
    for (uint16_t v : {2, 16}) brevotest::appendU16(body, v);
    if (brvo) {
        brevotest::appendTag(body, "brvo");
        brevotest::appendU32(body, 8);
        brevotest::appendU32(body, 0);
        brevotest::appendU32(body, static_cast<uint32_t>(brvo));
    }
    brevotest::appendTag(body, "data");
    brevotest::appendU32(body, static_cast<uint32_t>(2 * samples));
    for (size_t i = 0; i < samples; ++i) brevotest::appendU16(body, 16384);
    std::vector<uint8_t> file;
    brevotest::appendTag(file, "RIFF");
    brevotest::appendU32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// A sound too short for one frame builds as the three silent frames alone; a "brvo" frame size that
// is no power of two builds as it is.
TEST_F(WavetableFilesTest, WavSamplesShortOrOfAnyFrameSizeBuild) {
    dir.write("short.wav", monoWav(5));
    ASSERT_TRUE(s.load_wt_wav_portable(dir.file("short.wav"), &wt));
    EXPECT_EQ(wt.n_samples, 8);
    EXPECT_EQ(wt.n_tables, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 8; ++i) ASSERT_EQ(wt.float_tables[0][j][i], 0.f) << j << " " << i;

    dir.write("odd.wav", monoWav(4096, 1000));
    ASSERT_TRUE(s.load_wt_wav_portable(dir.file("odd.wav"), &wt));
    EXPECT_EQ(wt.n_samples, 1000);
    EXPECT_EQ(wt.n_tables, 4 + 3);
    EXPECT_EQ(wt.float_tables[0][3][999], 1.f);
    EXPECT_TRUE(errors.reports.empty());

    // A "brvo" size below one reaches the builder, which refuses it, naming the size the file gave.
    dir.write("zero.wav", monoWav(4096, INT32_MIN));
    EXPECT_FALSE(s.load_wt_wav_portable(dir.file("zero.wav"), &wt));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].title, "Wavetable Loading Error");
    EXPECT_EQ(errors.reports[0].message,
              "Wavetable could not be built, which means it has too many frames or samples per frame.\n You "
              "have provided 0 frames with -2147483648 samples per frame, while the limit is 512 frames and "
              "4096 samples per frame.\n");
}

// A WAV that builds no table (its data chunk cut short) is a failed load: the table that plays and
// its name stay, and the user is told.
TEST_F(WavetableFilesTest, WavWithoutSampleDataIsAFailedLoad) {
    std::vector<uint8_t> cut = monoWav(64);
    cut.resize(cut.size() - 1);
    dir.write("w/Cut.wav", cut);
    dir.write("w/Good.wav", monoWav(4096, 1024));
    BrevoStorage listed(brevotest::testConfig());
    listed.errorListeners.insert(&errors);
    listed.extraUserWavetablePaths = {ghc::filesystem::path(dir.file("w"))};
    listed.refresh_wtlist();
    ASSERT_EQ(listed.wavetableList.size(), 2u);
    const int good = listed.wavetableList[0].name == "Good" ? 0 : 1;
    OscillatorStorage& osc = listed.getPatch().scenes[0].oscillators[0];
    const std::string message = "'" + dir.file("w/Cut.wav") +
                                "' holds no sample data: its data chunk is missing or cut short, so it "
                                "cannot be read.";

    const struct {
        const char* what;
        bool byIndex;
    } cases[] = {{"by path", false}, {"by index", true}};
    for (const auto& c : cases) {
        errors.reports.clear();
        listed.load_wt(good, &wt, &osc);
        ASSERT_EQ(wt.n_tables, 4 + 3) << c.what;
        ASSERT_EQ(osc.wavetable_display_name, "Good") << c.what;
        if (c.byIndex)
            listed.load_wt(1 - good, &wt, &osc);
        else
            listed.load_wt(dir.file("w/Cut.wav"), &wt, &osc);
        EXPECT_EQ(osc.wavetable_display_name, "Good") << c.what;
        EXPECT_EQ(wt.n_samples, 1024) << c.what;
        EXPECT_EQ(wt.n_tables, 4 + 3) << c.what;
        EXPECT_EQ(wt.float_tables[0][0][0], 1.f) << c.what;
        ASSERT_EQ(errors.reports.size(), 1u) << c.what;
        EXPECT_EQ(errors.reports[0].title, "Wavetable Import Error") << c.what;
        EXPECT_EQ(errors.reports[0].message, message) << c.what;
    }
}

TEST_F(WavetableFilesTest, FactoryWavetablesAllLoad) {
    Brevo::DataIndex::setRoot(brevotest::dataDir());
    BrevoStorage data(brevotest::testConfig(brevotest::dataDir()));
    data.errorListeners.insert(&errors);
    ASSERT_EQ(data.wavetableList.size(), 7u);
    for (size_t i = 0; i < data.wavetableList.size(); ++i) {
        Wavetable t;
        data.load_wt(static_cast<int>(i), &t, nullptr);
        EXPECT_TRUE(t.has_been_built) << data.wavetableList[i].path.string();
        EXPECT_EQ(t.current_index, static_cast<int>(i));
    }
    EXPECT_TRUE(errors.reports.empty());
}

struct WavetableListTest : ::testing::Test {
    brevotest::ScratchDir dir;
};

TEST_F(WavetableListTest, FactoryCategoriesSkipTheRootUserOnesKeepIt) {
    for (const char* root : {"factory/wavetables", "user"}) {
        dir.write(std::string(root) + "/a.wt", "x");
        dir.write(std::string(root) + "/Pads/x.wav", "x");
    }
    dir.write("factory/wavetables/Pads/FOO.WAV", "x");
    dir.write("factory/wavetables/Pads/bar.Wt", "x");
    dir.write("factory/wavetables/Pads/baz.wavx", "x");
    BrevoStorage s(brevotest::testConfig(dir.file("factory")));
    s.extraUserWavetablePaths = {ghc::filesystem::path(dir.file("user"))};
    s.refresh_wtlist();
    ASSERT_EQ(s.wavetableCategories.size(), 3u);
    EXPECT_EQ(s.wavetableCategories[0].name, "Pads");
    EXPECT_TRUE(s.wavetableCategories[0].is_factory);
    EXPECT_EQ(s.wavetableCategories[0].patch_count, 3);
    EXPECT_EQ(s.firstUserWavetableCategory, 1);
    std::vector<std::string> userNames{s.wavetableCategories[1].name, s.wavetableCategories[2].name};
    std::sort(userNames.begin(), userNames.end());
    EXPECT_EQ(userNames, (std::vector<std::string>{"Pads", "_Unsorted"}));
    EXPECT_EQ(s.wavetableList.size(), 5u);
}

// With no data or user folder the list folders are bare names, found in the working folder.
TEST_F(WavetableListTest, EmptyFoldersListTheWorkingFolder) {
    dir.write("Wavetables/a.wt", brevotest::wtFile(32, 1, 0, floats(32, 0.1f)));
    dir.write("Wavetables/Pads/x.wt", "x");
    dir.write("wavetables/Basic/f.wt", "x");
    dir.write("Patches/p.fxp", "x");
    dir.write("Patches/Leads/q.fxp", "x");
    dir.write("patches_factory/Keys/k.fxp", "x");
    brevotest::WorkingFolder here(dir.path());
    BrevoStorage s(brevotest::testConfig());
    ASSERT_TRUE(s.dataPath.empty());
    ASSERT_TRUE(s.userDataPath.empty());
    s.refresh_wtlist();
    s.refresh_patchlist();

    auto categories = [](const std::vector<PatchCategory>& list) {
        std::vector<std::pair<std::string, bool>> out;
        for (const auto& c : list) out.emplace_back(c.name, c.is_factory);
        std::sort(out.begin(), out.end());
        return out;
    };
    using Names = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(categories(s.wavetableCategories),
              (Names{{"Basic", true}, {"Pads", false}, {"_Unsorted", false}}));
    EXPECT_EQ(categories(s.patchCategories), (Names{{"Keys", true}, {"Leads", false}, {"_Unsorted", false}}));
    EXPECT_EQ(s.patchList.size(), 3u);

    int a = -1;
    for (int i = 0; i < static_cast<int>(s.wavetableList.size()); ++i)
        if (s.wavetableList[i].name == "a") a = i;
    ASSERT_GE(a, 0);
    EXPECT_EQ(s.wavetableList[a].path.generic_string(), "Wavetables/a.wt");
    Wavetable wt;
    s.load_wt(a, &wt, nullptr);
    EXPECT_TRUE(wt.has_been_built);
}

TEST_F(WavetableListTest, DuplicateUserFilesAppearOnce) {
    dir.write("u1/Bass/one.wt", "x");
    dir.write("u2/Bass/one.wt", "x");
    BrevoStorage s(brevotest::testConfig());
    s.extraUserWavetablePaths = {ghc::filesystem::path(dir.file("u1")),
                                 ghc::filesystem::path(dir.file("u2"))};
    s.refresh_wtlist();
    EXPECT_EQ(s.wavetableList.size(), 1u);
    EXPECT_EQ(s.wavetableList[0].path.string(), dir.file("u1/Bass/one.wt"));
}

TEST_F(WavetableListTest, FilesNamedOutsideUtf8AreListedAndLoad) {
    dir.write("w/Set/ok.wt", brevotest::wtFile(32, 1, 0, floats(32, 0.1f)));
    dir.write("w/Set\xff/t\xfe.wt", brevotest::wtFile(32, 1, 0, floats(32, 0.2f)));
    BrevoStorage s(brevotest::testConfig());
    brevotest::ErrorRecorder errors;
    s.errorListeners.insert(&errors);
    s.extraUserWavetablePaths = {ghc::filesystem::path(dir.file("w"))};
    s.refresh_wtlist();
    ASSERT_EQ(s.wavetableList.size(), 2u);
    EXPECT_TRUE(errors.reports.empty());
    for (int i = 0; i < 2; ++i) {
        Wavetable wt;
        s.load_wt(i, &wt, nullptr);
        EXPECT_TRUE(wt.has_been_built) << s.wavetableList[i].name;
    }
}

TEST_F(WavetableListTest, NaturalOrderAndAdjacentTables) {
    for (const char* f : {"Basic/Saw 10.wt", "Basic/Saw 2.wt", "Basic/2/b.wt", "Basic/10/c.wt"})
        dir.write(std::string("w/") + f, "x");
    BrevoStorage s(brevotest::testConfig());
    s.extraUserWavetablePaths = {ghc::filesystem::path(dir.file("w"))};
    s.refresh_wtlist();
    std::vector<std::string> order;
    for (int c : s.wavetableCategoryOrdering) order.push_back(s.wavetableCategories[c].name);
    EXPECT_EQ(order, (std::vector<std::string>{"Basic", "Basic/2", "Basic/10", "_Unsorted"}));
    const int first = s.wavetableOrdering[0];
    EXPECT_EQ(s.wavetableList[first].name, "Saw 2");
    const int last = s.wavetableOrdering.back();
    EXPECT_EQ(s.getAdjacentWaveTable(last, true), first);
    EXPECT_EQ(s.getAdjacentWaveTable(first, false), last);
    EXPECT_EQ(s.getAdjacentWaveTable(-5, true), first);
    // The Basic category counts its sub-folders' tables.
    for (const auto& c : s.wavetableCategories) {
        if (c.name == "Basic") {
            EXPECT_EQ(c.patch_count_with_children, 4);
        }
    }
    BrevoStorage empty(brevotest::testConfig());
    EXPECT_EQ(empty.getAdjacentWaveTable(0, true), -1);
}

TEST_F(WavetableListTest, FailedLoadByIndexKeepsTheIndexButLoadsNothing) {
    dir.write("w/Broken/bad.wt", brevotest::wtFile(9000, 1, 0, {}));
    BrevoStorage s(brevotest::testConfig());
    s.extraUserWavetablePaths = {ghc::filesystem::path(dir.file("w"))};
    s.refresh_wtlist();
    Wavetable wt;
    wt.queued_index = 0;
    s.load_wt(0, &wt, nullptr);
    EXPECT_EQ(wt.current_index, 0);
    EXPECT_EQ(wt.queued_index, -1);
    EXPECT_FALSE(wt.has_been_built);
    s.load_wt(99, &wt, nullptr);
    EXPECT_EQ(wt.current_index, 99);
}

}  // namespace
